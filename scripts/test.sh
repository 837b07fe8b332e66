#!/usr/bin/env bash
# Installs what is missing, then builds and runs each test job; a failing test's output is
# shown. Usage: scripts/test.sh [ctest arguments...]; the arguments go to every job's ctest.
# VORNIC_TEST_PRESETS picks the jobs (default: all of them, in this order):
#   asan  the whole program and every test, with address, undefined-behaviour and leak checks
#   tsan  the component model, the connector and their tests with ThreadSanitizer (no Qt)
#   fuzz  the libFuzzer targets (clang): each one's corpus once, then VORNIC_FUZZ_SECONDS
#         (20) of fuzzing each; a crash, leak, hang or wrong result fails it
#   demo  scripts/demo.sh's build, then `cmake --install build/demo` staged and its programs
#         run (tests/install/after_demo_build.sh)
# Each job's sanitizer options (and the suppression files in tests/sanitizers) come with its
# test preset in CMakePresets.json, so `ctest --preset NAME` alone runs it the same way.
# Every job runs, also after one has failed; the output ends with a summary.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh test

# Every job runs, also after one failed; the output ends with what each job found: its
# totals and the tests that failed, so they need no search through the lines above.
failed_jobs=()
summary=()
for preset in ${VORNIC_TEST_PRESETS:-asan tsan fuzz demo}; do
  echo "=== $preset"
  if [ "$preset" = demo ]; then
    if bash tests/install/after_demo_build.sh; then
      summary+=("demo: the installation after scripts/demo.sh works")
    else
      failed_jobs+=(demo)
      summary+=("demo: FAILED (see the output above)")
    fi
    continue
  fi
  cmake --preset "$preset" -DVORNIC_WERROR=ON >/dev/null
  cmake --build --preset "$preset"
  log=build/$preset/ctest-output.log
  if ! ctest --preset "$preset" -j "$(nproc)" --timeout 300 "$@" 2>&1 | tee "$log"; then
    failed_jobs+=("$preset")
  fi
  if [ "$preset" = fuzz ]; then
    # How much each target fuzzed, for the log.
    awk '/ Testing: fuzz\..*\.run$/ { name = $3 }
         /^Done [0-9]+ runs/ && name { print name ": " $0; name = "" }' \
      build/fuzz/Testing/Temporary/LastTest.log
  fi
  totals=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
  summary+=("$preset: ${totals:-no tests ran (see $log)}")
  while IFS= read -r line; do
    summary+=("  FAILED $line")
  done < <(sed -n '/^The following tests FAILED:/,/^Errors while running CTest/{s/^[[:space:]]*[0-9]* - //p}' "$log")
done

echo
echo "=== Summary"
printf '%s\n' "${summary[@]}"
if [ ${#failed_jobs[@]} -ne 0 ]; then
  echo "Failed: ${failed_jobs[*]} (each job's whole output: build/<job>/ctest-output.log)"
  exit 1
fi
echo "All passed."
