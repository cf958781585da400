#!/usr/bin/env bash
# at_dpi.sh DPI PROGRAM [ARGS...]: runs a Windows test program under Wine with the screen
# at DPI (96 at 100 %, 120 at 125 %, 144 at 150 %). The setting (LogPixels) belongs to a
# prefix, and the other suites run at 96 meanwhile: each DPI has a prefix of its own
# beside the run's, made on first use. The program learns the DPI it was meant to get from
# PANELCFG_TEST_DPI, so that a setting Wine did not take fails rather than passes unseen.
set -euo pipefail
dpi=$1
shift
run="$(cd "$(dirname "$0")/../../../scripts" && pwd)/wine-run.sh"
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/panelcfg-wine-$(id -u)}-dpi$dpi"
"$run" --prefix >/dev/null
"$run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
export PANELCFG_TEST_DPI=$dpi
exec "$run" "$@"
