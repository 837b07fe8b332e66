#!/usr/bin/env bash
# The memo's and the list's append cost as they grow, on Qt's offscreen platform, for the
# bare views (memo, list) and through vcl's controls and the backend (vcl-memo, vcl-list):
#  1. callgrind counts the instructions of N and of 2N data events (the event loop runs after
#     each); appending that costs the same however much is held gives a ratio near 2, and
#     the target is at most 2.2;
#  2. the timing benchmark compares the last 10,000 events with the first 10,000 of one run,
#     the memo up to 10 MB of text and the list up to 100,000 rows; the target is at most 1.3.
# Exits non-zero when a ratio misses its target.
#
# Usage: bench/run_memo_bench.sh [build directory]      (default: build/release)
# Environment: MEMO_EVENTS (N for the memo, default 3000), LIST_ROWS (N for the list,
# default 5000), TIMING_REPETITIONS (runs of the timing benchmark whose median ratio counts,
# default 3, against the noise of a busy machine), SKIP_TIMING=1 to count instructions only.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
memo_events=${MEMO_EVENTS:-3000}
list_rows=${LIST_ROWS:-5000}
repetitions=${TIMING_REPETITIONS:-3}
export QT_QPA_PLATFORM=offscreen

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  if [[ "$build" == build/release ]]; then
    cmake --preset release >/dev/null
  else
    echo "run_memo_bench.sh: $build is not a configured build directory" >&2
    exit 2
  fi
fi
cmake --build "$build" --target vornic-bench-memo-count vornic-bench-memo-list >/dev/null
command -v valgrind >/dev/null || { echo "run_memo_bench.sh: valgrind is not installed" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts one counted run in the background: kind, events.
count() {
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$work/$1.$2.out" \
    "$build/bin/vornic-bench-memo-count" "$1" "$2" >"$work/$1.$2.log" 2>&1 &
  pids+=($!)
}

instructions() {
  local summary
  summary=$(grep -E '^summary:' "$work/$1.$2.out" | awk '{print $2}')
  [[ -n "$summary" ]] || { echo "run_memo_bench.sh: no count for $1 $2" >&2; cat "$work/$1.$2.log" >&2; exit 1; }
  echo "$summary"
}

for kind in memo vcl-memo; do
  count "$kind" "$memo_events"
  count "$kind" $((2 * memo_events))
done
for kind in list vcl-list; do
  count "$kind" "$list_rows"
  count "$kind" $((2 * list_rows))
done
for pid in "${pids[@]}"; do
  if ! wait "$pid"; then
    echo "run_memo_bench.sh: a counted run failed" >&2
    cat "$work"/*.log >&2
    exit 1
  fi
done
pids=()

failed=0
report() {  # kind, N, what
  local one two
  one=$(instructions "$1" "$2")
  two=$(instructions "$1" $((2 * $2)))
  python3 - "$1" "$2" "$one" "$two" "$3" <<'PY' || failed=1
import sys
kind, n, one, two, what = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
ratio = two / one
verdict = "ok" if ratio <= 2.2 else "TOO HIGH"
print(f"{kind}: {n} {what}: {one:,} instructions; {2 * n}: {two:,}; ratio {ratio:.3f} (target <= 2.2) {verdict}")
sys.exit(0 if ratio <= 2.2 else 1)
PY
}
report memo "$memo_events" "events"
report vcl-memo "$memo_events" "events"
report list "$list_rows" "rows"
report vcl-list "$list_rows" "rows"

if [[ "${SKIP_TIMING:-0}" != 1 ]]; then
  "$build/bin/vornic-bench-memo-list" --benchmark_repetitions="$repetitions" \
    --benchmark_out="$work/timing.json" --benchmark_out_format=json \
    >"$work/timing.log" 2>&1 || { cat "$work/timing.log" >&2; exit 1; }
  python3 - "$work/timing.json" "$repetitions" <<'PY' || failed=1
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
repetitions = int(sys.argv[2])
# With repetitions the median aggregate counts; a single run stands for itself.
wanted = [r for r in runs if r.get("aggregate_name") == "median"] if repetitions > 1 else runs
ok = bool(wanted)
for run in wanted:
    ratio = run["last_over_first"]
    verdict = "ok" if ratio <= 1.3 else "TOO HIGH"
    ok = ok and ratio <= 1.3
    print(f"{run['name'].split('/')[0]}: {int(run['steps']):,} events; first 10,000 "
          f"{run['first_10k_s']:.2f} s, last 10,000 {run['last_10k_s']:.2f} s; "
          f"ratio {ratio:.3f} (target <= 1.3, median of {repetitions}) {verdict}")
sys.exit(0 if ok else 1)
PY
fi
exit "$failed"
