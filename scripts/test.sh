#!/usr/bin/env bash
# Installs what is missing, builds with sanitizers and runs every test; a failing test's
# output is shown. Usage: scripts/test.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh test

preset=${VORNIC_TEST_PRESET:-asan}
cmake --preset "$preset" -DVORNIC_WERROR=ON >/dev/null
cmake --build --preset "$preset"

# Leak reports from the system's own libraries (fontconfig, Qt's plugins) are not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --preset "$preset" -j "$(nproc)" --timeout 300 "$@"
