#!/usr/bin/env bash
# The duplicate check (1,000,000 models) against std::sort of the same IDs, and the ID export (100,000 models)
# against one write of the same bytes; prints both ratios. VV_BENCH_DIR chooses where the export is written.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp)
build/release/bin/bench_xli --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=console | tee "$out"
median() { awk -v n="$1" '$1 == n "/real_time_median" || $1 == n "_median" {print $2}' "$out"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
check=$(median BM_DuplicateCheck) sort=$(median BM_SortIds)
export=$(median BM_WriteIDsToFile) once=$(median BM_WriteBytesOnce) synced=$(median BM_WriteBytesOnceSynced)
format=$(median BM_FormatIDsFile)
echo "duplicate check ${check} ms, std::sort ${sort} ms, ratio $(ratio "$check" "$sort")"
echo "WriteIDsToFile ${export} ms, one write ${once} ms, ratio $(ratio "$export" "$once");" \
  "one write with fsync ${synced} ms, ratio $(ratio "$export" "$synced"); building the bytes ${format} ms"
rm -f "$out"
