#!/usr/bin/env bash
# The Windows installer as an IT department runs it, in a throw-away Wine prefix of its own:
# a silent install (/S) puts exactly the zip's files and the uninstaller into the user's own
# programs folder, the Start-menu folder 配置工具 with the tool and its uninstaller, the
# uninstall entry under HKCU, and .pel opened by the tool; the installed programs start; a
# silent uninstall takes every one of those away again and leaves a site kept in the
# program's folder and the one the window made. /NOASSOC installs without the association.
# Usage: windows_installer_check.sh SETUP.EXE WINE_RUN VERSION PUBLISHER
# Exit 77 (skipped) with a sentence when the installer is not made or Wine is missing.
set -uo pipefail

setup="${1:?usage: windows_installer_check.sh SETUP.EXE WINE_RUN VERSION PUBLISHER}"
wine_run="${2:?}"
version="${3:?}"
publisher="${4:?}"
if [ ! -f "$setup" ]; then
  echo "skipped: $setup is not made; scripts/test-windows.sh builds the windows_installer target"
  exit 77
fi
if ! command -v wine >/dev/null 2>&1 && ! command -v wine64 >/dev/null 2>&1; then
  echo "skipped: Wine is not installed; scripts/setup.sh --windows installs it"
  exit 77
fi

scratch="$(mktemp -d)"
export WINEPREFIX="$scratch/prefix"
# Wine links the prefix's Documents to the user's home: a home of the test's own keeps
# the first site the installed window makes (and its lease) out of the real one.
export HOME="$scratch/home"
mkdir -p "$HOME"
export WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# win ARGS...: a Windows program in the test's prefix; returns once every process it
# started has ended (the uninstaller runs on as a copy of itself, and ends later).
win() {
  local status=0
  (cd "$scratch" && timeout 300 bash "$wine_run" "$@") || status=$?
  timeout 120 wineserver -w
  return $status
}
bash "$wine_run" --prefix >/dev/null || { echo "FAIL: the Wine prefix could not be made"; exit 1; }

# unix_folder VARIABLE: the Unix path of a folder Windows names in %VARIABLE%.
unix_folder() {
  local windows
  windows="$(cd "$scratch" && bash "$wine_run" cmd /c echo "%$1%" | tr -d '\r\n')"
  winepath -u "$windows" 2>/dev/null | tr -d '\n'
}
local_app_data="$(unix_folder LOCALAPPDATA)"
app_data="$(unix_folder APPDATA)"
[ -d "$local_app_data" ] || { echo "FAIL: no %LOCALAPPDATA% in the prefix ($local_app_data)"; exit 1; }
install_dir="$local_app_data/Programs/panelcfg"
start_folder="$app_data/Microsoft/Windows/Start Menu/Programs/配置工具"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\panelcfg'

# value KEY NAME: the value NAME ("" for the key's default) of the registry key KEY, as
# UTF-8 without quotes; empty with status 1 when the key is missing. reg export writes
# UTF-16, so Chinese values come through whatever the prefix's code page.
value() {
  local key="$1" name="$2" file="$scratch/export.reg" line header
  header="[${key/#HKCU\\/HKEY_CURRENT_USER\\}]"
  rm -f "$file"
  (cd "$scratch" && bash "$wine_run" reg export "$key" 'Z:'"$(echo "$file" | tr / '\\')" /y) \
    >/dev/null 2>&1 || return 1
  [ -f "$file" ] || return 1
  if [ -z "$name" ]; then
    line="$(iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' |
      K="$header" awk 'toupper($0) == toupper(ENVIRON["K"]) {inkey = 1; next} /^\[/ {inkey = 0}
        inkey && /^@=/ {print; exit}')"
    line="${line#@=}"
  else
    line="$(iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' |
      K="$header" N="\"$name\"=" awk '
        BEGIN {n = ENVIRON["N"]} toupper($0) == toupper(ENVIRON["K"]) {inkey = 1; next}
        /^\[/ {inkey = 0} inkey && index($0, n) == 1 {print substr($0, length(n) + 1); exit}')"
  fi
  line="${line#\"}"
  line="${line%\"}"
  # .reg escapes a backslash and a quote with a backslash.
  printf '%s' "$line" | sed -e 's/\\\(.\)/\1/g'
}

# key_exists KEY: reg query finds KEY.
key_exists() {
  (cd "$scratch" && bash "$wine_run" reg query "$1") >/dev/null 2>&1
}

# expect_value KEY NAME WANTED
expect_value() {
  local got
  got="$(value "$1" "$2")"
  [ "$got" = "$3" ] || fail "$1 ${2:-(default)} is \"$got\", not \"$3\""
}

echo "installing silently: $(basename "$setup"), $(stat -c %s "$setup") bytes"
win "$setup" /S || fail "the silent install ended with an error"

# The files: exactly the zip's and the uninstaller.
listed="$(cd "$install_dir" 2>/dev/null && find . -type f | sort)"
expected="$(printf '%s\n' ./LICENSE.txt ./README.txt ./panelcfg-cli.exe ./panelcfg.exe \
  ./uninstall.exe | sort)"
[ "$listed" = "$expected" ] || fail "$install_dir holds:
$listed
instead of:
$expected"

# Both programs say what they are in Explorer's Details: the one version, the maker, the
# copyright line, their own file name; and their icon has the 256 px image (a PNG) that
# large icon views and the Start menu show.
if command -v strings >/dev/null 2>&1; then
  for exe in panelcfg.exe panelcfg-cli.exe; do
    [ -f "$install_dir/$exe" ] || continue
    info="$(strings -el -n 3 "$install_dir/$exe")"
    for pair in "FileVersion=$version" "ProductVersion=$version" "CompanyName=$publisher" \
      "OriginalFilename=$exe" "LegalCopyright=Copyright (c) * $publisher"; do
      name="${pair%%=*}" wanted="${pair#*=}"
      got="$(echo "$info" | grep -A1 -x "$name" | sed -n 2p)"
      # shellcheck disable=SC2053 # wanted is a pattern
      [[ "$got" == $wanted ]] || fail "$exe's $name is \"$got\", not \"$wanted\""
    done
    LC_ALL=C grep -qaUP 'IHDR\x00\x00\x01\x00\x00\x00\x01\x00' "$install_dir/$exe" ||
      fail "$exe's icon has no 256 x 256 image"
  done
else
  echo "  the version information is not read: strings (Debian: binutils) is missing"
fi

# The Start-menu folder: the tool and its uninstaller, each pointing at the installed
# program (a link keeps its target's path as text).
links="$(cd "$start_folder" 2>/dev/null && find . -name '*.lnk' | sort)"
[ "$(echo "$links" | grep -c .)" -eq 2 ] || fail "the Start-menu folder holds: $links"
windows_install_dir='\Programs\panelcfg\'
link_target() { tr -d '\0' <"$1" | grep -aoF "$windows_install_dir$2" | head -n 1; }
[ -n "$(link_target "$start_folder/配置工具.lnk" panelcfg.exe)" ] ||
  fail "配置工具.lnk does not start the installed panelcfg.exe"
uninstall_link="$(value "$uninstall_key" StartMenuUninstallLink)"
[ -n "$uninstall_link" ] && [ -n "$(link_target "$start_folder/$uninstall_link" uninstall.exe)" ] ||
  fail "no link \"$uninstall_link\" to the uninstaller in the Start-menu folder"

# The uninstall entry, for this user only.
windows_dir="$(value "$uninstall_key" InstallLocation)"
[[ "$windows_dir" == *'\AppData\Local\Programs\panelcfg' ]] ||
  fail "InstallLocation is \"$windows_dir\""
expect_value "$uninstall_key" DisplayName "配置工具"
expect_value "$uninstall_key" DisplayVersion "$version"
expect_value "$uninstall_key" Publisher "$publisher"
expect_value "$uninstall_key" DisplayIcon "$windows_dir\\panelcfg.exe,0"
expect_value "$uninstall_key" UninstallString "\"$windows_dir\\uninstall.exe\""
expect_value "$uninstall_key" QuietUninstallString "\"$windows_dir\\uninstall.exe\" /S"
size_kib=$(( 16#$(value "$uninstall_key" EstimatedSize | sed 's/^dword://') ))
installed_kib=$(find "$install_dir" -type f -printf '%s\n' | awk '{s += $1} END {print int(s / 1024)}')
[ "$size_kib" -gt 0 ] && [ $(( size_kib - installed_kib )) -le 1 ] &&
  [ $(( installed_kib - size_kib )) -le 1 ] ||
  fail "EstimatedSize is $size_kib KiB for $installed_kib KiB installed"
echo "  installed: $installed_kib KiB (EstimatedSize $size_kib KiB)"
if (cd "$scratch" && bash "$wine_run" reg query \
  'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\panelcfg') >/dev/null 2>&1; then
  fail "the installer wrote an uninstall entry for all users"
fi

# .pel opens the installed window with the file.
expect_value 'HKCU\Software\Classes\.pel' "" panelcfg.site
expect_value 'HKCU\Software\Classes\panelcfg.site\shell\open\command' "" \
  "\"$windows_dir\\panelcfg.exe\" \"%1\""
expect_value 'HKCU\Software\Classes\panelcfg.site\DefaultIcon' "" "$windows_dir\\panelcfg.exe,0"

# The installed programs start: the command line says its version, and the window opens
# (when there is a display to open it on).
cli_version="$(cd "$scratch" && timeout 120 bash "$wine_run" "$install_dir/panelcfg-cli.exe" \
  --version | tr -d '\r')"
[ "$cli_version" = "panelcfg-cli $version" ] ||
  fail "the installed panelcfg-cli.exe --version says \"$cli_version\""
if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null 2>&1; then
  (cd "$scratch" && exec bash "$wine_run" "$install_dir/panelcfg.exe") \
    >"$scratch/window.out" 2>&1 &
  window_pid=$!
  if timeout 120 xdotool search --sync --onlyvisible --name "^配置工具 $version" >/dev/null; then
    echo "  the installed window opened"
  else
    fail "the installed panelcfg.exe showed no window titled 配置工具 $version"
  fi
  wineserver -k 2>/dev/null
  wait "$window_pid" 2>/dev/null
  wineserver -w
else
  echo "  the window is not started: no display (DISPLAY) or no xdotool"
fi

# A site kept in the program's folder is the user's, and outlives the uninstall.
mkdir -p "$install_dir/三号楼"
echo site >"$install_dir/三号楼/PanelCfgV20.pel"

echo "uninstalling silently"
win "$install_dir/uninstall.exe" /S || fail "the silent uninstall ended with an error"
left="$(cd "$install_dir" 2>/dev/null && find . | sort)"
[ "$left" = "$(printf '%s\n' . ./三号楼 ./三号楼/PanelCfgV20.pel)" ] ||
  fail "after the uninstall $install_dir holds:
$left"
[ ! -e "$start_folder" ] || fail "the Start-menu folder is still there: $(ls "$start_folder")"
for key in "$uninstall_key" 'HKCU\Software\Classes\.pel' 'HKCU\Software\Classes\panelcfg.site'; do
  key_exists "$key" && fail "$key is still in the registry"
done
# Nothing else of the tool's in the user's registry either.
remaining="$(grep -ai 'panelcfg' "$WINEPREFIX/user.reg")"
[ -z "$remaining" ] || fail "the user's registry still names the tool:
$remaining"
rm -rf "$install_dir"

# /NOASSOC: the tool without the association (the components page's choice, unticked).
echo "installing silently without the association"
win "$setup" /S /NOASSOC || fail "the silent install with /NOASSOC ended with an error"
[ -f "$install_dir/panelcfg.exe" ] || fail "/NOASSOC installed no panelcfg.exe"
key_exists 'HKCU\Software\Classes\.pel' && fail "/NOASSOC associated .pel all the same"
key_exists 'HKCU\Software\Classes\panelcfg.site' && fail "/NOASSOC registered panelcfg.site"
key_exists "$uninstall_key" || fail "/NOASSOC made no uninstall entry"
win "$install_dir/uninstall.exe" /S || fail "the second silent uninstall ended with an error"
[ ! -e "$install_dir" ] || fail "the second uninstall left $(ls -A "$install_dir")"
key_exists "$uninstall_key" && fail "the second uninstall left its entry"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
