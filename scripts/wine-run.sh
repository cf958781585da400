#!/usr/bin/env bash
# Runs one Windows program under Wine, for CTest (CMAKE_CROSSCOMPILING_EMULATOR) and the
# end-to-end test of the Windows command line.
# WINEPREFIX: the prefix scripts/test-windows.sh made for this test run; without one, a
# private prefix under the temporary directory, made on first use. Wine's own chatter is
# switched off.
# PANELCFG_WINE_LOCALES=DIR: the prefix is a Chinese Windows's. ANSI code page 936, which
#   Wine takes from a zh_CN locale (made here with localedef into DIR, named by LOCPATH),
#   and the UI font of a Chinese Windows, Microsoft YaHei UI 9 pt, which the registry's
#   FontSubstitutes gives to the CJK font installed here (Noto Sans CJK SC). Exit 77 with
#   a sentence when that cannot be had.
# wine-run.sh --prefix: makes the prefix when it is missing and prints its path.
set -euo pipefail
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="${TMPDIR:-/tmp}/panelcfg-wine-$(id -u)"
fi
wine=$(command -v wine64 || command -v wine)
launcher=()
locales="${PANELCFG_WINE_LOCALES:-}"
if [ -n "$locales" ]; then
  mkdir -p "$locales"
  # Runs that start together make the locale once.
  exec 8>"$locales.lock"
  flock 8
  if [ ! -d "$locales/zh_CN.UTF-8" ] &&
    ! localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8" >/dev/null 2>&1; then
    rm -rf "$locales/zh_CN.UTF-8"
    echo "skipped: localedef cannot make zh_CN.UTF-8 (Debian: locales, libc-bin)"
    exit 77
  fi
  flock -u 8
  exec 8>&-
  if ! fc-list : family 2>/dev/null | grep -c "Noto Sans CJK SC" >/dev/null; then
    echo "skipped: no CJK font for the Chinese UI font (Debian: fonts-noto-cjk)"
    exit 77
  fi
  # Wine maps the locale's language to the Windows code pages and its character set to
  # the names it gives Linux: zh_CN.UTF-8 makes code page 936 inside. Given to Wine
  # only: this shell has no such locale of its own.
  launcher=(env LOCPATH="$locales" LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8)
fi
if [ ! -f "$WINEPREFIX/system.reg" ] || { [ -n "$locales" ] && [ ! -f "$WINEPREFIX/chinese" ]; }; then
  # Two tests starting at once must not both build the prefix.
  mkdir -p "$WINEPREFIX"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  [ -f "$WINEPREFIX/system.reg" ] || "${launcher[@]}" "$wine" wineboot --init >/dev/null 2>&1 || true
  if [ -n "$locales" ] && [ ! -f "$WINEPREFIX/chinese" ]; then
    reg() { "${launcher[@]}" "$wine" reg add "$@" /f >/dev/null 2>&1; }
    # What a Chinese Windows has: its UI fonts are Microsoft YaHei UI 9 pt, the dialog
    # font's old name stands for 宋体, and all of them are the CJK font installed here.
    substitutes='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
    for face in "Microsoft YaHei UI" "Microsoft YaHei" SimSun NSimSun "宋体"; do
      reg "$substitutes" /v "$face" /t REG_SZ /d "Noto Sans CJK SC"
    done
    reg "$substitutes" /v "MS Shell Dlg" /t REG_SZ /d SimSun
    # LOGFONTW: height -12 (9 pt at 100 %), weight 400, GB2312_CHARSET, "Microsoft YaHei UI".
    yahei=f4ffffff000000000000000000000000900100000000008600000000
    yahei+=4d006900630072006f0073006f00660074002000590061004800650069002000550049000000
    yahei+=0000000000000000000000000000000000000000000000000000
    metrics='HKCU\Control Panel\Desktop\WindowMetrics'
    for font in MessageFont CaptionFont SmCaptionFont MenuFont StatusFont IconFont; do
      reg "$metrics" /v "$font" /t REG_BINARY /d "$yahei"
    done
    wineserver -w
    touch "$WINEPREFIX/chinese"
  fi
  flock -u 9
  exec 9>&-
fi
if [ "${1:-}" = "--prefix" ]; then
  echo "$WINEPREFIX"
  exit 0
fi
exec "${launcher[@]}" "$wine" "$@"
