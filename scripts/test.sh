#!/usr/bin/env bash
# Sets everything up, builds the project twice (plain, and with AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs the test suite in both builds, then builds for
# Windows and runs those tests under Wine (scripts/test-windows.sh). Each configuration is
# built once. Every test runs in both. Prints how long each part took.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
# Most tests wait far more than they compute (on the simulated panel's answers, on the
# command line they start, on a window): on two cores the plain suite used 26 s of CPU in
# 93 s run two at a time. Four a core keep the cores busy; the slowest start first (COST).
test_jobs=$((jobs * 4))
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

times=()
timed() {
  local what="$1" from=$SECONDS
  shift
  "$@"
  times+=("$what $((SECONDS - from)) s")
}

echo "== plain build =="
# The configuration scripts/run.sh and scripts/test-windows.sh use too, so that neither
# builds again what is built here. It builds the benchmarks as well, so that they keep
# compiling; no test needs them.
cmake --preset plain >/dev/null
timed "plain build" cmake --build build -j "$jobs"
# The tests labelled wine need the Windows build: scripts/test-windows.sh runs them.
timed "plain suite" bash -c "cd build && ctest --output-on-failure -j $test_jobs -LE wine"

# The sanitized build uses clang so that the libFuzzer targets build in it too; they run
# for a bounded time over their seed corpus as part of its test suite.
echo "== sanitized build (ASan + UBSan, fuzz targets) =="
cmake --preset sanitized >/dev/null
timed "sanitized build" cmake --build build-asan -j "$jobs"
# Two a core: the sanitizers make every step slower, and the real-time tests that talk to a
# child process need the cores to answer in time.
timed "sanitized suite" bash -c "cd build-asan && ctest --output-on-failure -j $((jobs * 2)) -LE wine"

echo "== Windows build (MinGW-w64) and its tests under Wine =="
timed "Windows" bash scripts/test-windows.sh

summary=$(printf '%s, ' "${times[@]}")
echo "test: ${summary%, }"
