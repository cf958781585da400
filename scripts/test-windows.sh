#!/usr/bin/env bash
# Cross-builds the Windows programs and the suites that build for Windows into build-win
# with MinGW-w64, then runs the suites under Wine in a fresh prefix of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --windows

build=build-win
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPANELCFG_GUI=OFF -DPANELCFG_BENCH=OFF >/dev/null
cmake --build "$build" -j2

# A throw-away prefix per run, made before the tests start so they do not race to make it.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" "$(command -v wine64 || command -v wine)" \
  wineboot --init >/dev/null 2>&1 || true
status=0
(cd "$build" && ctest -j2 --output-on-failure) || status=$?
wineserver -k 2>/dev/null || true
exit $status
