#!/usr/bin/env bash
# Changed-only writes and resumes of the Windows command line under Wine send what the
# Linux command line sends, counted in the frames the simulated panel receives: after a
# whole write, a changed-only write sends nothing new (at most one frame the panel holds,
# to learn that it answers); after one zone name changed, the frames of that name; after a
# line that went dead part-way, --resume sends the frames the panel never took; and the
# batch (--changed --sites) sends one changed name's frames as the site's own write does.
# Each step runs once with the Linux program and once with the Windows one, each with its
# own site and panel, and the counts must agree.
# Usage: cli_wine_changed.sh PANELSIM PANELCFG_CLI PANELCFG_CLI_EXE WINE_RUN
# Exit 77 (skipped) with a sentence when the Windows program or Wine is not there.
set -uo pipefail

sim="${1:?usage: cli_wine_changed.sh PANELSIM PANELCFG_CLI PANELCFG_CLI_EXE WINE_RUN}"
linux_cli="${2:?}"
cli="${3:?}"
wine_run="${4:?}"
if [ ! -f "$cli" ]; then
  echo "skipped: $cli is not built; scripts/test-windows.sh builds the Windows programs"
  exit 77
fi
if ! command -v wine >/dev/null 2>&1 && ! command -v wine64 >/dev/null 2>&1; then
  echo "skipped: Wine is not installed; scripts/setup.sh --windows installs it"
  exit 77
fi

scratch="$(mktemp -d)"
cleanup() {
  stop_panel
  rm -rf "$scratch"
}
trap cleanup EXIT
unset PANEL_COM1 PANEL_ACCESS_CODE

source "$(dirname "$0")/wine_lib.sh"

# The frames of a write that falls on a dead line: the panel takes these, then falls silent.
dead_after=20

# tool SYSTEM NAME DIR ARGS...: the Linux program or, for windows, the Windows one under
# Wine; as cli in wine_lib.sh.
tool() {
  local system="$1"
  shift
  if [ "$system" = windows ]; then
    cli "$@"
    return
  fi
  local name="$1" dir="$2"
  shift 2
  (cd "$dir" && timeout 300 "$linux_cli" "$@") >"$scratch/$name.out" 2>"$scratch/$name.err"
  status=$?
  echo "  panelcfg-cli $* -> exit $status"
}

# Frames the panel whose log is $1 has received so far, reply frames and frames sent again
# included: every one the line carried to it.
received() { grep -c '^rx ' "$1"; }

# expect_written NAME: the last run ended 0 with 写完成!, or its output is shown.
expect_written() {
  expect_status "$1" 0
  grep -q "写完成!" "$scratch/$1.out" "$scratch/$1.err" || fail "$1 did not say 写完成!"
}

# rename_zone SYSTEM NAME DIR ZONE_NAME: the first zone of the export's table is renamed (its
# fourth column: device, device name, zone, zone name, ...),
# by import-zones of a table of that one row.
rename_zone() {
  local system="$1" name="$2" dir="$3" zone_name="$4"
  tool "$system" "$name.export" "$dir" export --format csv
  expect_status "$name.export" 0
  head -n 2 "$scratch/$name.export.out" |
    sed "2s/^\([^,]*\),\([^,]*\),\([^,]*\),[^,]*,/\1,\2,\3,$zone_name,/" >"$dir/one-zone.csv"
  tool "$system" "$name.import" "$dir" import-zones one-zone.csv
  expect_status "$name.import" 0
}

# Counts per step, for each system: all, unchanged, one_name, batch, failed_run, resume.
declare -A count

steps() {
  local system="$1"
  local site="$scratch/$system/site"
  mkdir -p "$site"
  echo "== $system: a whole write, then changed-only writes into the same panel"
  start_panel "$system.panel" --udp 127.0.0.1:0 --log "$scratch/$system.panel.log" || return
  local port="${where##*:}" log="$scratch/$system.panel.log"
  local udp=(--udp 127.0.0.1 --dport "$port" --sport 0)
  local before

  tool "$system" "$system.all" "$site" --timeout 240 write --all "${udp[@]}"
  expect_written "$system.all"
  count[$system.all]=$(received "$log")

  before=$(received "$log")
  tool "$system" "$system.unchanged" "$site" --timeout 240 write --changed --all "${udp[@]}"
  expect_status "$system.unchanged" 0
  count[$system.unchanged]=$(($(received "$log") - before))

  rename_zone "$system" "$system.rename1" "$site" 大门
  before=$(received "$log")
  tool "$system" "$system.one_name" "$site" --timeout 240 write --changed --all "${udp[@]}"
  expect_written "$system.one_name"
  count[$system.one_name]=$(($(received "$log") - before))

  # The batch writes the site from the panel its record names, in a process of its own.
  rename_zone "$system" "$system.rename2" "$site" 后门
  before=$(received "$log")
  tool "$system" "$system.batch" "$scratch/$system" write --changed --sites site
  expect_status "$system.batch" 0
  count[$system.batch]=$(($(received "$log") - before))
  stop_panel
  tool "$system" "$system.verify" "$site" verify-dump "$scratch/$system.panel.bin"
  expect_status "$system.verify" 0

  echo "== $system: a line that goes dead part-way, then --resume on the same panel's address"
  local resumed="$scratch/$system/resumed"
  mkdir -p "$resumed"
  start_panel "$system.dead" --udp 127.0.0.1:0 --silent-after "$dead_after" \
    --log "$scratch/$system.dead.log" || return
  port="${where##*:}"
  udp=(--udp 127.0.0.1 --dport "$port" --sport 0)
  tool "$system" "$system.failed" "$resumed" --timeout 240 write --all "${udp[@]}"
  [ "$status" -ne 0 ] || fail "$system.failed: a write into a panel gone silent ended 0"
  count[$system.failed_run]=$(received "$scratch/$system.dead.log")
  stop_panel
  # The same address again, now answering: to the record it is the same panel.
  start_panel "$system.alive" --udp "127.0.0.1:$port" --log "$scratch/$system.alive.log" ||
    return
  tool "$system" "$system.resume" "$resumed" --timeout 240 write --resume "${udp[@]}"
  expect_written "$system.resume"
  count[$system.resume]=$(received "$scratch/$system.alive.log")
  stop_panel
}

steps linux
steps windows

echo "== frames the panel received, Linux / Windows"
for step in all unchanged one_name batch failed_run resume; do
  echo "  $step: ${count[linux.$step]:-?} / ${count[windows.$step]:-?}"
  [ "${count[linux.$step]:-x}" = "${count[windows.$step]:-y}" ] ||
    fail "$step: Windows sent ${count[windows.$step]:-?} frames where Linux sent ${count[linux.$step]:-?}"
done

# What each count must be, whichever system sent it: nothing new after a whole write (one
# frame the panel holds, as a probe, at most), one frame for a 16-byte name, and on resume
# every frame of the whole write but those the dead panel took.
all=${count[linux.all]:-0}
[ "$all" -gt 1 ] || fail "the whole write reached the panel with $all frames"
for system in linux windows; do
  [ "${count[$system.unchanged]:-9}" -le 1 ] ||
    fail "$system: a changed-only write after a whole write sent ${count[$system.unchanged]:-?} frames"
  [ "${count[$system.one_name]:-0}" -eq 1 ] ||
    fail "$system: one changed zone name took ${count[$system.one_name]:-?} frames"
  [ "${count[$system.batch]:-0}" -eq 1 ] ||
    fail "$system: the batch sent ${count[$system.batch]:-?} frames for one changed name"
  [ "${count[$system.resume]:-0}" -eq $((all - dead_after)) ] ||
    fail "$system: --resume sent ${count[$system.resume]:-?} frames, not $all - $dead_after"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
