#!/usr/bin/env bash
# The Windows command line under Wine as a Chinese Windows runs it: ANSI and OEM code page
# 936, which Wine takes from a zh_CN locale (made here with localedef into a folder of this
# test's own, named by LOCPATH). Folders and files named in Chinese everywhere a user puts
# them: --dir 三号楼, a write with its trace and dump there, verify-dump of a path typed
# with backslashes, export into such a folder, import-zones of a Chinese-named file, diff
# of two Chinese-named sites and of a side that is missing, the program itself in a folder
# like the README's D:\配置工具. The output goes to pipes and files, so it must be UTF-8
# bytes; the paths it prints use the system's separator only. Last, the window's site
# tests (打开站点, 另存站点为 into Chinese folders) run under the same code page.
# Usage: cli_wine_chinese.sh PANELSIM PANELCFG_CLI_EXE APP_TESTS_EXE WINE_RUN LOCALE_DIR
# Exit 77 (skipped) with a sentence when the Windows build, Wine or the locale cannot be had.
set -uo pipefail

sim="${1:?usage: cli_wine_chinese.sh PANELSIM PANELCFG_CLI_EXE APP_TESTS_EXE WINE_RUN LOCALE_DIR}"
cli="${2:?}"
app_tests="${3:?}"
wine_run="${4:?}"
locales="${5:?}"
if [ ! -f "$cli" ]; then
  echo "skipped: $cli is not built; scripts/test-windows.sh builds the Windows programs"
  exit 77
fi
if ! command -v wine >/dev/null 2>&1 && ! command -v wine64 >/dev/null 2>&1; then
  echo "skipped: Wine is not installed; scripts/setup.sh --windows installs it"
  exit 77
fi
# Wine maps the locale's language to the Windows code pages and its character set to the
# names it gives Linux: zh_CN.UTF-8 makes code page 936 inside and leaves names UTF-8 here.
if [ ! -d "$locales/zh_CN.UTF-8" ]; then
  mkdir -p "$locales"
  if ! localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8" >/dev/null 2>&1; then
    rm -rf "$locales/zh_CN.UTF-8"
    echo "skipped: localedef cannot make zh_CN.UTF-8 (Debian: locales, libc-bin)"
    exit 77
  fi
fi

scratch="$(mktemp -d)"
cleanup() {
  stop_panel
  rm -rf "$scratch"
}
trap cleanup EXIT
unset PANEL_COM1 PANEL_ACCESS_CODE
source "$(dirname "$0")/wine_lib.sh"
cli_env=(LOCPATH="$locales" LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8)

# printed_paths NAME: the output names paths with the system's separator only, never a
# Windows path with a / in it (Z:\tmp\site/PanelCfgV20.pel).
printed_paths() {
  if grep -aE '[A-Za-z]:\\[^ ]*/' "$scratch/$1.out" "$scratch/$1.err"; then
    fail "$1 printed a path with mixed separators"
  fi
}
# utf8_only NAME: every byte the program wrote is UTF-8 (GBK bytes are not valid UTF-8).
utf8_only() {
  iconv -f UTF-8 -t UTF-8 "$scratch/$1.out" >/dev/null 2>&1 &&
    iconv -f UTF-8 -t UTF-8 "$scratch/$1.err" >/dev/null 2>&1 ||
    fail "$1 wrote bytes that are not UTF-8: $(head -c 300 "$scratch/$1.err" | od -c | head -n 3)"
}

echo "== the code page is Chinese"
# cmd's echo writes to a pipe in the code page a Chinese Windows has: 三号楼 in GBK, where
# any other code page gives ???.
echoed="$(cd "$scratch" && env "${cli_env[@]}" bash "$wine_run" cmd.exe /c echo 三号楼 2>/dev/null |
  od -An -tx1 | tr -d ' \n')"
[ "$echoed" = "c8fdbac5c2a50d0a" ] ||
  fail "Wine did not take code page 936 from the zh_CN locale: cmd echoed $echoed"

echo "== --dir 三号楼 defaults"
mkdir -p "$scratch/三号楼" "$scratch/四号楼"
cli defaults "$scratch" --dir 三号楼 defaults --yes
expect_status defaults 0
[ -s "$scratch/三号楼/PanelCfgV20.pel" ] || fail "no image in 三号楼"
utf8_only defaults

echo "== a write from 三号楼, its trace and the panel's dump there, verify-dump of the dump"
dump="$scratch/三号楼/主机内存.dump"
if start_panel udp --udp 127.0.0.1:0; then
  port="${where##*:}"
  cli write "$scratch" --dir 三号楼 --trace '三号楼\通讯记录.txt' --timeout 240 \
    write --all --udp 127.0.0.1 --dport "$port" --sport 0
  stop_panel
  expect_status write 0
  grep -q "写完成!" "$scratch/write.out" "$scratch/write.err" ||
    fail "the write did not say 写完成! in UTF-8: $(tail -c 200 "$scratch/write.err" | od -c | head -n 4)"
  utf8_only write
  grep -q " send FF FF" "$scratch/三号楼/通讯记录.txt" 2>/dev/null ||
    fail "no trace in 三号楼\\通讯记录.txt"
  [ -s "$scratch/三号楼/PanelCfgV20.panel" ] || fail "no panel record in 三号楼"
  cli verify "$scratch" --dir 三号楼 verify-dump '三号楼\主机内存.dump'
  expect_status verify 0
  utf8_only verify
fi
unset dump

echo "== --help in Chinese, naming COMn and nothing of Linux"
cli help "$scratch" --help
expect_status help 0
utf8_only help
grep -q "^用法：panelcfg-cli" "$scratch/help.out" || fail "--help is not in Chinese: $(head -n 2 "$scratch/help.out")"
grep -q "COM12" "$scratch/help.out" || fail "--help names no COM port"
if grep -E "/dev/|panelsim|kill %1" "$scratch/help.out"; then
  fail "--help speaks of Linux's devices or shell"
fi

echo "== a report written on Windows has CRLF line ends"
# -o names the file from where the command was started, as every path it is given.
cli report "$scratch" --dir 三号楼 export --format text -o 报告.txt
expect_status report 0
report="$scratch/报告.txt"
[ -s "$report" ] || fail "no 报告.txt"
lines=$(tr -cd '\n' <"$report" | wc -c)
crlf=$(grep -c $'\r$' "$report")
[ "$lines" -gt 10 ] && [ "$crlf" -eq "$lines" ] ||
  fail "报告.txt has $lines lines, $crlf of them ending with CRLF"

echo "== export into 三号楼, import-zones of a Chinese-named file into 四号楼"
cli export "$scratch" --dir 三号楼 export --format csv
expect_status export 0
tr -d '\r' <"$scratch/export.out" >"$scratch/三号楼/防区表.csv"
head -n 1 "$scratch/三号楼/防区表.csv" | grep -q "设备号,设备名称,防区号,防区名称," ||
  fail "the export is no zone table: $(head -n 2 "$scratch/export.out")"
# Zone 1 of device 000 is renamed 前门 (the fourth column) in the copy that goes into 四号楼.
awk -F, 'BEGIN { OFS = "," } NR == 2 { $4 = "前门" } { print }' "$scratch/三号楼/防区表.csv" \
  >"$scratch/四号楼/改名.csv"
cli defaults4 "$scratch" --dir 四号楼 defaults --yes
expect_status defaults4 0
cli import "$scratch" --dir 四号楼 import-zones '四号楼\改名.csv'
expect_status import 0
utf8_only import

echo "== diff of the two sites, and of a site that is not there"
cli diff "$scratch" diff 三号楼 四号楼
expect_status diff 1
grep -q "防区 1 名称: .* → 前门" "$scratch/diff.out" ||
  fail "diff did not show the new name in UTF-8: $(head -c 300 "$scratch/diff.out" | od -c | head -n 4)"
utf8_only diff
cli missing "$scratch/四号楼" diff PanelCfgV20.pel '..\五号楼'
expect_status missing 2
grep -q "五号楼" "$scratch/missing.err" ||
  fail "the missing side was not named in UTF-8: $(od -c "$scratch/missing.err" | head -n 4)"
utf8_only missing
for run in defaults write verify export import diff missing; do printed_paths "$run"; done

echo "== the program in a folder named like the README's D:\\配置工具"
mkdir -p "$scratch/配置工具"
cp "$cli" "$scratch/配置工具/panelcfg-cli.exe"
(cli="$scratch/配置工具/panelcfg-cli.exe" && cli tool "$scratch/配置工具" defaults --yes)
grep -q . "$scratch/tool.err" && fail "defaults in 配置工具 complained: $(head -n 3 "$scratch/tool.err")"
[ -s "$scratch/配置工具/PanelCfgV20.pel" ] || fail "no image beside the program in 配置工具"

echo "== the window's sites in Chinese folders under code page 936"
if [ -f "$app_tests" ]; then
  (cd "$scratch" && timeout 300 env "${cli_env[@]}" bash "$wine_run" "$app_tests" \
    --gtest_filter='SiteTest.*') >"$scratch/sites.out" 2>&1 ||
    { tail -n 30 "$scratch/sites.out"; fail "the site tests failed under code page 936"; }
  grep -q "PASSED" "$scratch/sites.out" || fail "the site tests did not run"
else
  fail "$app_tests is not built"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
