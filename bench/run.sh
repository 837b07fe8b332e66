#!/usr/bin/env bash
# Builds the release preset and runs every benchmark. Each figure is a ratio against a
# baseline measured in the same run, printed as "name: value (target)"; the script exits
# non-zero when any target is missed.
#
# Usage: bench/run.sh [benchmark...]     (listen latency window paced memo capture keystrokes; default: all)
# Environment: VORNIC_BENCH_REPETITIONS (alternated pairs per figure, at least 5, default 7).
set -uo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null || exit 2
cmake --build --preset release >/dev/null || exit 2

benchmarks=("$@")
[[ ${#benchmarks[@]} -gt 0 ]] || benchmarks=(listen latency window paced memo capture keystrokes)
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
failed=0
for name in "${benchmarks[@]}"; do
  case "$name" in
    memo) bench/run_memo_bench.sh build/release || failed=1 ;;
    listen | latency | window | paced | capture | keystrokes) "build/release/bin/vornic-bench-$name" || failed=1 ;;
    *) echo "bench/run.sh: no benchmark named $name" >&2; exit 2 ;;
  esac
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$failed"
