#!/usr/bin/env bash
# Runs one Windows program under Wine, for CTest (CMAKE_CROSSCOMPILING_EMULATOR) and the
# end-to-end test of the Windows command line.
# WINEPREFIX: the prefix scripts/test-windows.sh made for this test run; without one, a
# private prefix under the temporary directory, made on first use. Wine's own chatter is
# switched off.
# wine-run.sh --prefix: makes the prefix when it is missing and prints its path.
set -euo pipefail
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="${TMPDIR:-/tmp}/panelcfg-wine-$(id -u)"
fi
wine=$(command -v wine64 || command -v wine)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # Two tests starting at once must not both build the prefix.
  mkdir -p "$WINEPREFIX"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init >/dev/null 2>&1 || true
  flock -u 9
fi
if [ "${1:-}" = "--prefix" ]; then
  echo "$WINEPREFIX"
  exit 0
fi
exec "$wine" "$@"
