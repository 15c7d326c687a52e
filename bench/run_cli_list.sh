#!/usr/bin/env bash
# `vekvoxa-cli list DIR --json` end to end on the 200-file / 100,000-model directory of bench_catalogue, against
# `wc -w` over the same files; medians of 7 runs, and the ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${TMPDIR:-/tmp}/vekvoxa-bench-game"
# bench_catalogue writes the directory on its first use.
build/release/bin/bench_catalogue --benchmark_filter=BM_WcWords --benchmark_min_time=0.01 >/dev/null
ms() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N); echo $(((t1 - t0) / 1000)); }
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
cli=$(for _ in 1 2 3 4 5 6 7; do ms build/release/bin/vekvoxa-cli list "$dir" --json; done | median)
wc=$(for _ in 1 2 3 4 5 6 7; do ms wc -w "$dir"/*.xli; done | median)
echo "list --json ${cli} us, wc -w ${wc} us, ratio $(awk -v a="$cli" -v b="$wc" 'BEGIN {printf "%.2f", a / b}')"
