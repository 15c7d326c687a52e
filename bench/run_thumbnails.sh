#!/usr/bin/env bash
# vekvoxa-cli thumbnails on 5,000 models over 500 X-files (2,000 to 20,000 triangles, DDS textures) at --size 128,
# against one `render --thumbnail` process per model (timed on 50 of the models, scaled to all of them); prints
# the ratio (the target is at least 40) and the largest resident set of the run for 5,000 and 20,000 models.
# The game directories are generated once into $THUMBS_BENCH_DIR (default /tmp/vv-bench-thumbs).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BENCH_BIN:-build/release/bin}/vekvoxa-cli
root=${THUMBS_BENCH_DIR:-/tmp/vv-bench-thumbs}
game=$root/game5000
big=$root/game20000
if [ ! -f "$root/.made" ]; then
  rm -rf "$root"
  echo "generating $game (500 X-files, 5,000 models) ..." >&2
  python3 bench/make_thumbnail_game.py "$game" --models 5000 --xfiles 500
  python3 bench/make_thumbnail_game.py "$big" --models 20000 --xfiles 500 --xli-only
  ln -s "$game/scenes" "$big/scenes"
  touch "$root/.made"
fi
out=$root/out
models=$(cat "$game"/*.xli | grep -c _TYPE)

# One process per model: the first 50 models of the catalogue (50 different X-files).
rm -rf "$out" && mkdir -p "$out/single"
mapfile -t sample < <(cat "$game"/bench_000.xli | awk -F'\t' '/_TYPE/ {print $3}' | head -50)
start=$(date +%s.%N)
for x in "${sample[@]}"; do
  "$bin" render "$game/scenes/xfiles/$x" -o "$out/single/$x.png" --thumbnail --size 128
done
end=$(date +%s.%N)
per=$(awk -v a="$start" -v b="$end" -v n="${#sample[@]}" 'BEGIN {printf "%.4f", (b - a) / n}')

# The whole catalogue in one run.
runs=()
for dir in "$game" "$big"; do
  rm -rf "$out/batch"
  log=$(mktemp)
  /usr/bin/time -v "$bin" thumbnails "$dir" -o "$out/batch" --size 128 2>"$log" || { cat "$log"; exit 1; }
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i]; print s}' "$log")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  n=$(cat "$dir"/*.xli | grep -c _TYPE)
  grep '^thumbnails:' "$log"
  runs+=("$n models: ${wall} s, max RSS ${rss} KiB")
  [ "$dir" = "$game" ] && batch=$wall
  rm -f "$log"
done
# The same pixels from both ways of drawing.
for x in "${sample[@]:0:5}"; do
  cmp -s "$out/single/$x.png" "$out/batch/${x%.x}.png" || { echo "render --thumbnail and thumbnails differ on $x" >&2; exit 1; }
done

total=$(awk -v p="$per" -v n="$models" 'BEGIN {printf "%.1f", p * n}')
echo "render --thumbnail per process: ${per} s (50 models); for ${models} models: ${total} s"
for r in "${runs[@]}"; do echo "thumbnails, $r"; done
echo "ratio (processes / thumbnails, ${models} models): $(awk -v a="$total" -v b="$batch" 'BEGIN {printf "%.1f", a / b}') (target >= 40)"
