#!/usr/bin/env bash
# The duplicate check (1,000,000 models) against std::sort of the same IDs, and the ID export (100,000 models)
# against writing the same bytes three ways: one write (open O_TRUNC, write, close: nothing synced), one write
# with fsync, and the durable replace that WriteFileAtomic does (temporary file, write, fsync, close, rename,
# fsync of the directory) done by hand. VV_BENCH_DIR chooses where the files are written.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp)
build/release/bin/bench_xli --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=console | tee "$out"
median() { awk -v n="$1" '$1 == n "/real_time_median" || $1 == n "_median" {print $2}' "$out"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
check=$(median BM_DuplicateCheck) sort=$(median BM_SortIds)
export=$(median BM_WriteIDsToFile) once=$(median BM_WriteBytesOnce) synced=$(median BM_WriteBytesOnceSynced)
format=$(median BM_FormatIDsFile) replace=$(median BM_ReplaceBytesDurably)
echo "duplicate check ${check} ms, std::sort ${sort} ms, ratio $(ratio "$check" "$sort")"
echo "WriteIDsToFile ${export} ms (building the bytes alone ${format} ms) against the same bytes written"
echo "  with one write, no fsync:            ${once} ms, ratio $(ratio "$export" "$once")"
echo "  with one write and fsync:            ${synced} ms, ratio $(ratio "$export" "$synced")"
echo "  durably replaced by hand (2 fsyncs): ${replace} ms, ratio $(ratio "$export" "$replace")"
rm -f "$out"
