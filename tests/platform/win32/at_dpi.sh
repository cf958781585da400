#!/usr/bin/env bash
# at_dpi.sh DPI SYSTEM PROGRAM [ARGS...]: runs a Windows test program under Wine with the
# screen at DPI (96 at 100 %, 120 at 125 %, 144 at 150 %) as the SYSTEM named sets it up:
#   english          Wine's own Western UI font (Tahoma 8 pt, 13 px lines at 100 %);
#   chinese LOCALES  a Chinese Windows (scripts/wine-run.sh, PANELCFG_WINE_LOCALES): code
#                    page 936 and the UI font Microsoft YaHei UI 9 pt, which is the CJK
#                    font installed here (17 px lines at 100 %); its locale is made into
#                    the folder LOCALES.
# The settings belong to a prefix, and the other suites run at 96 in English meanwhile:
# each DPI and system has a prefix of its own beside the run's, made on first use. The
# program learns what it was meant to get from PANELCFG_TEST_DPI and PANELCFG_TEST_UI_FONT,
# so that a setting Wine did not take fails rather than passes unseen.
# Exit 77 (skipped) with a sentence when the Chinese system cannot be had here.
set -euo pipefail
dpi=$1
system=$2
shift 2
run="$(cd "$(dirname "$0")/../../../scripts" && pwd)/wine-run.sh"
base="${WINEPREFIX:-${TMPDIR:-/tmp}/panelcfg-wine-$(id -u)}"
case "$system" in
  english)
    export WINEPREFIX="$base-dpi$dpi"
    export PANELCFG_TEST_UI_FONT=western
    ;;
  chinese)
    export PANELCFG_WINE_LOCALES="$1"
    shift
    export WINEPREFIX="$base-dpi$dpi-zh"
    export PANELCFG_TEST_UI_FONT=cjk
    ;;
  *)
    echo "at_dpi.sh: SYSTEM is english or chinese, not $system" >&2
    exit 2
    ;;
esac
status=0
said=$("$run" --prefix) || status=$?
if [ $status -ne 0 ]; then
  echo "$said"
  exit $status
fi
"$run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
export PANELCFG_TEST_DPI=$dpi
exec "$run" "$@"
