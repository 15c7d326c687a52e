#!/usr/bin/env bash
# `vekvoxa-cli check DIR` against `vekvoxa-cli list DIR` on the 200-file / 100,000-model directory of
# bench_catalogue, with the X-files absent (vekvoxa-bench-game) and present (vekvoxa-bench-game-xfiles:
# 100,000 small .x files, half of their textures); prints the ratio for each. hyperfine where installed
# (median of 5 runs after one warm-up), else the median of 5 runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root="${TMPDIR:-/tmp}"
cli="$PWD/build/release/bin/vekvoxa-cli"
# bench_catalogue writes both directories on its first use (the X-files take a while once).
[ -d "$root/vekvoxa-bench-game-xfiles/scenes/xfiles" ] && [ -d "$root/vekvoxa-bench-game" ] ||
  build/release/bin/bench_catalogue --benchmark_filter='BM_WcWords/0|BM_WriteXFiles' \
    --benchmark_min_time=0.01 >/dev/null 2>&1 ||
  { echo "bench_catalogue could not write the directories" >&2; exit 1; }

ms() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null || true; t1=$(date +%s%N); echo $(((t1 - t0) / 1000)); }
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

for xfiles in absent present; do
  dir="$root/vekvoxa-bench-game"
  [ "$xfiles" = present ] && dir="$root/vekvoxa-bench-game-xfiles"
  if command -v hyperfine >/dev/null; then
    csv=$(mktemp)
    # check exits 1 when it has findings: -i keeps hyperfine going.
    hyperfine -N -i --style none --warmup 1 --runs 5 --export-csv "$csv" \
      "$(printf '%q ' "$cli" check "$dir")" "$(printf '%q ' "$cli" list "$dir")" >/dev/null
    check_us=$(awk -F, 'NR == 2 {printf "%d", $4 * 1e6}' "$csv")
    list_us=$(awk -F, 'NR == 3 {printf "%d", $4 * 1e6}' "$csv")
    rm -f "$csv"
  else
    check_us=$(for _ in 1 2 3 4 5; do ms "$cli" check "$dir"; done | median)
    list_us=$(for _ in 1 2 3 4 5; do ms "$cli" list "$dir"; done | median)
  fi
  echo "check (X-files $xfiles) ${check_us} us, list ${list_us} us, ratio" \
    "$(awk -v a="$check_us" -v b="$list_us" 'BEGIN {printf "%.2f", a / b}')"
done
