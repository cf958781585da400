#!/usr/bin/env bash
# Cross-builds the Windows programs, their zip and the suites that build for Windows into
# build-win with MinGW-w64, runs the suites under Wine in a fresh prefix of their own on a
# virtual display, then runs the Windows command line under Wine against the simulated
# panel of the Linux build in build/ (only the simulated panel is built there if it is
# missing) and checks the zip and the installer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --windows

jobs=$(nproc)
# The suites under Wine spend most of their time waiting on Wine's server and the display,
# not computing: two at a time per core keep the cores busy.
test_jobs=$((jobs * 2))
build=build-win
started=$SECONDS
cmake --preset windows >/dev/null
cmake --build "$build" -j "$jobs"
# The download packages, the zip and the installer, which tests of the wine label unpack,
# install and check.
cmake --build "$build" --target windows_zip windows_installer >/dev/null
built=$SECONDS

# A throw-away prefix per run.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"

# A display of the run's own, so that tests which make windows have one and never reach a
# desktop's. -displayfd picks a free display number and says which. A window manager runs
# on it, as on every Windows desktop: Wine waits for the manager to take each window it
# shows or hides, and on a display without one gives up only after two seconds a window
# (three minutes of the Win32 backend's suite alone).
xvfb_pid=""
wm_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
if [ ! -s "$display_file" ]; then
  echo "test-windows: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(cat "$display_file")"
rm -f "$display_file"
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 150); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  echo "test-windows: openbox did not take the display" >&2
  exit 1
fi

# The prefix is made, and everything wineboot started has ended, before any test starts:
# tests that met a prefix still being made would fail at random.
"$(command -v wine64 || command -v wine)" wineboot --init >/dev/null 2>&1 || true
wineserver -w
prepared=$SECONDS

status=0
(cd "$build" && ctest -j "$test_jobs" --output-on-failure) || status=$?
# How soon the editors appear under Wine, alone, so that the other suites do not slow it,
# in the Chinese prefix the fit tests made. A measurement, printed as one with its goals:
# on a loaded or small machine its figures say how it went, and a slow run fails nothing.
timing=0
bash tests/platform/win32/at_dpi.sh 96 chinese "$PWD/$build/tests/platform/win32/locales" \
  "$PWD/$build/bench/win32/editor_timing.exe" || timing=$?
case $timing in
  0) ;;
  77) echo "test-windows: the editors' timing was not measured (no Chinese system here)" ;;
  *) echo "test-windows: an editor did not open under Wine (timing above)"; status=$timing ;;
esac
suites=$SECONDS

# The Windows command line against the simulated panel, which only builds for Linux.
cmake --preset plain >/dev/null
cmake --build build -j "$jobs" --target panelsim
(cd build && ctest -j "$test_jobs" -L wine --output-on-failure) || status=$?

echo "test-windows: cross-build $((built - started)) s, Wine prefix $((prepared - built)) s," \
  "Windows suites $((suites - prepared)) s, command line under Wine $((SECONDS - suites)) s"
exit $status
