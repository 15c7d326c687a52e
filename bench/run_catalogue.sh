#!/usr/bin/env bash
# Catalogue loading against `wc -w` over the same 200 XLI files (100,000 models), for both directory shapes of
# bench_catalogue (0 plain, 1 varied); prints the ratio of each.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp)
build/release/bin/bench_catalogue --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=console | tee "$out"
for shape in 0 1; do
  load=$(awk -v s="$shape" '$1 ~ "^BM_LoadCatalogue/" s "/.*_median$" {print $2}' "$out")
  wc=$(awk -v s="$shape" '$1 ~ "^BM_WcWords/" s "/.*_median$" {print $2}' "$out")
  echo "catalogue load (shape $shape) ${load} ms, wc -w ${wc} ms, ratio" \
    "$(awk -v a="$load" -v b="$wc" 'BEGIN {printf "%.2f", a / b}')"
done
rm -f "$out"
