#!/usr/bin/env bash
# The Windows zip as a user unpacks it: exactly the two programs, the README and the
# licence, in one folder; the text files with CRLF line ends (Notepad before Windows 10
# 1809 shows a file of LF ends as one line); the licence under the name the window's About
# box gives it, with the text of the sources' LICENSE.
# Usage: windows_zip_check.sh ZIP LICENSE
# Exit 77 (skipped) with a sentence when the zip is not made or unzip is missing.
set -uo pipefail

zip="${1:?usage: windows_zip_check.sh ZIP LICENSE}"
licence_source="${2:?}"
if [ ! -f "$zip" ]; then
  echo "skipped: $zip is not made; scripts/test-windows.sh builds the windows_zip target"
  exit 77
fi
if ! command -v unzip >/dev/null 2>&1; then
  echo "skipped: unzip is not installed; scripts/setup.sh --windows installs it"
  exit 77
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

folder="$(basename "$zip" .zip)"
listed="$(unzip -Z1 "$zip" | grep -v '/$' | sort)"
expected="$(printf '%s\n' "$folder/LICENSE.txt" "$folder/README.txt" "$folder/panelcfg-cli.exe" \
  "$folder/panelcfg.exe" | sort)"
[ "$listed" = "$expected" ] || fail "the zip holds:
$listed
instead of:
$expected"
unzip -q "$zip" -d "$scratch" || fail "unzip could not unpack $zip"
dir="$scratch/$folder"

# crlf_only FILE: every line ends in CR LF (none in a bare LF or a bare CR), the last too.
crlf_only() {
  local file="$1" lines bare_lf bare_cr
  lines=$(tr -cd '\n' <"$file" | wc -c)
  bare_lf=$(grep -c $'[^\r]$\|^$' "$file")
  bare_cr=$(tr '\n' ' ' <"$file" | tr -cd '\r' | wc -c)
  [ "$lines" -gt 10 ] || { fail "$(basename "$file") has only $lines lines"; return; }
  [ "$bare_lf" -eq 0 ] || fail "$(basename "$file"): $bare_lf of $lines lines end in a bare LF"
  [ "$bare_cr" -eq "$lines" ] || fail "$(basename "$file"): $bare_cr CRs for $lines lines"
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = "0d0a" ] ||
    fail "$(basename "$file") does not end with CR LF"
}
for text in README.txt LICENSE.txt; do
  [ -f "$dir/$text" ] && crlf_only "$dir/$text"
done

# The licence is the sources' text, line for line.
if [ -f "$dir/LICENSE.txt" ]; then
  cmp -s <(tr -d '\r' <"$dir/LICENSE.txt") "$licence_source" ||
    fail "LICENSE.txt is not the text of $licence_source"
fi

# The About box of the program in the zip names the licence file the zip holds: the
# program carries that name as a string of its own (the box puts it into its sentence), and
# the sentence of a build that named another file is not in it. The README names it too.
grep -qaP 'LICENSE\.txt\x00' "$dir/panelcfg.exe" ||
  fail "panelcfg.exe does not carry the name LICENSE.txt for its About box"
if grep -qa '见 LICENSE 文件' "$dir/panelcfg.exe"; then
  fail "panelcfg.exe's About box names a LICENSE file the zip does not hold"
fi
grep -q "LICENSE.txt" "$dir/README.txt" || fail "README.txt does not name LICENSE.txt"

# The programs are Windows programs.
for exe in panelcfg.exe panelcfg-cli.exe; do
  [ "$(head -c 2 "$dir/$exe")" = "MZ" ] || fail "$exe is not a Windows program"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
