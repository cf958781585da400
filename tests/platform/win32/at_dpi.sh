#!/usr/bin/env bash
# at_dpi.sh DPI SYSTEM PROGRAM [ARGS...]: runs a Windows test program under Wine with the
# screen at DPI (96 at 100 %, 120 at 125 %, 144 at 150 %) as the SYSTEM named sets it up:
#   english          Wine's own Western UI font (Tahoma 8 pt, 13 px lines at 100 %);
#   chinese LOCALES  a Chinese Windows: ANSI code page 936, taken by Wine from a zh_CN
#                    locale made with localedef into the folder LOCALES (of the test's own,
#                    named by LOCPATH), and the UI font of a Chinese Windows, Microsoft
#                    YaHei UI 9 pt, which the registry's FontSubstitutes gives to the CJK
#                    font installed here (Noto Sans CJK SC, 17 px lines at 100 %).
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
    locales="$1"
    shift
    if [ ! -d "$locales/zh_CN.UTF-8" ]; then
      mkdir -p "$locales"
      if ! localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8" >/dev/null 2>&1; then
        rm -rf "$locales/zh_CN.UTF-8"
        echo "skipped: localedef cannot make zh_CN.UTF-8 (Debian: locales, libc-bin)"
        exit 77
      fi
    fi
    if ! fc-list : family 2>/dev/null | grep -c "Noto Sans CJK SC" >/dev/null; then
      echo "skipped: no CJK font for the Chinese UI font (Debian: fonts-noto-cjk)"
      exit 77
    fi
    # Wine maps the locale's language to the Windows code pages and its character set to
    # the names it gives Linux: zh_CN.UTF-8 makes code page 936 inside.
    export LOCPATH="$locales" LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8
    export WINEPREFIX="$base-dpi$dpi-zh"
    export PANELCFG_TEST_UI_FONT=cjk
    ;;
  *)
    echo "at_dpi.sh: SYSTEM is english or chinese, not $system" >&2
    exit 2
    ;;
esac
"$run" --prefix >/dev/null
"$run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
if [ "$system" = chinese ]; then
  # What a Chinese Windows has: its UI fonts are Microsoft YaHei UI 9 pt, the dialog
  # font's old name stands for 宋体, and both are the CJK font installed here.
  cjk="Noto Sans CJK SC"
  substitutes='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
  for face in "Microsoft YaHei UI" "Microsoft YaHei" "SimSun" "宋体"; do
    "$run" reg add "$substitutes" /v "$face" /t REG_SZ /d "$cjk" /f >/dev/null
  done
  "$run" reg add "$substitutes" /v "MS Shell Dlg" /t REG_SZ /d "SimSun" /f >/dev/null
  # LOGFONTW: height -12 (9 pt at 100 %), weight 400, GB2312_CHARSET, "Microsoft YaHei UI".
  yahei=f4ffffff000000000000000000000000900100000000008600000000
  yahei+=4d006900630072006f0073006f00660074002000590061004800650069002000550049000000
  yahei+=0000000000000000000000000000000000000000000000000000
  metrics='HKCU\Control Panel\Desktop\WindowMetrics'
  for font in MessageFont CaptionFont SmCaptionFont MenuFont StatusFont IconFont; do
    "$run" reg add "$metrics" /v "$font" /t REG_BINARY /d "$yahei" /f >/dev/null
  done
fi
export PANELCFG_TEST_DPI=$dpi
exec "$run" "$@"
