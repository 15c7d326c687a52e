#!/usr/bin/env bash
# `vekvoxa-cli list DIR --json` end to end against `wc -w` over the same files, on the two 200-file /
# 100,000-model directories of bench_catalogue: plain (short ASCII names) and varied (long names with
# Windows-1252 letters, every type word, numbers spread wide). Prints the ratio for each. Measured with
# hyperfine (median of 20 runs after 3 warm-ups) where it is installed, else as the median of 11 runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root="${TMPDIR:-/tmp}"
cli="$PWD/build/release/bin/vekvoxa-cli"
# bench_catalogue writes both directories on its first use.
build/release/bin/bench_catalogue --benchmark_filter=BM_WcWords --benchmark_min_time=0.01 >/dev/null 2>&1 ||
  { echo "bench_catalogue could not write the directories" >&2; exit 1; }

ms() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N); echo $(((t1 - t0) / 1000)); }
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

for shape in plain varied; do
  dir="$root/vekvoxa-bench-game"
  [ "$shape" = varied ] && dir="$root/vekvoxa-bench-game-varied"
  files=("$dir"/*.xli)
  if command -v hyperfine >/dev/null; then
    csv=$(mktemp)
    # -N runs without a shell; the file names are quoted for hyperfine's own splitting.
    hyperfine -N --style none --warmup 3 --runs 20 --export-csv "$csv" \
      "$(printf '%q ' "$cli" list "$dir" --json)" "$(printf '%q ' wc -w "${files[@]}")" >/dev/null
    # Columns: command, mean, stddev, median, user, system, min, max (seconds).
    cli_us=$(awk -F, 'NR == 2 {printf "%d", $4 * 1e6}' "$csv")
    wc_us=$(awk -F, 'NR == 3 {printf "%d", $4 * 1e6}' "$csv")
    rm -f "$csv"
  else
    cli_us=$(for _ in $(seq 11); do ms "$cli" list "$dir" --json; done | median)
    wc_us=$(for _ in $(seq 11); do ms wc -w "${files[@]}"; done | median)
  fi
  echo "list --json ($shape) ${cli_us} us, wc -w ${wc_us} us, ratio" \
    "$(awk -v a="$cli_us" -v b="$wc_us" 'BEGIN {printf "%.2f", a / b}')"
done
