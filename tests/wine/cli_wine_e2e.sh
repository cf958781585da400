#!/usr/bin/env bash
# The Windows command line under Wine against the simulated panel of this (Linux) build:
# all parameters over UDP on loopback, and over a serial port that Wine maps to the
# pseudo-terminal the panel opens; after each run the panel's memory must equal the image,
# as verify-dump of the Windows program reads both. A panel that got nothing must not
# pass that check, and a COM port without a device must fail under its Windows name.
# Usage: cli_wine_e2e.sh PANELSIM PANELCFG_CLI_EXE WINE_RUN
# Exit 77 (skipped) with a sentence when the Windows program or Wine is not there.
set -uo pipefail

sim="${1:?usage: cli_wine_e2e.sh PANELSIM PANELCFG_CLI_EXE WINE_RUN}"
cli="${2:?}"
wine_run="${3:?}"
if [ ! -f "$cli" ]; then
  echo "skipped: $cli is not built; scripts/test-windows.sh builds the Windows programs"
  exit 77
fi
if ! command -v wine >/dev/null 2>&1 && ! command -v wine64 >/dev/null 2>&1; then
  echo "skipped: Wine is not installed; scripts/setup.sh --windows installs it"
  exit 77
fi

# The COM number the serial run maps; Wine itself maps only COM ports of real devices.
com=5
scratch="$(mktemp -d)"
prefix="$(bash "$wine_run" --prefix)" || { echo "FAIL: no Wine prefix"; exit 1; }
com_link="$prefix/dosdevices/com$com"
cleanup() {
  stop_panel
  rm -f "$com_link"
  rm -rf "$scratch"
}
trap cleanup EXIT
unset PANEL_COM1 PANEL_COM5 PANEL_COM7 PANEL_ACCESS_CODE

source "$(dirname "$0")/wine_lib.sh"

# write_and_verify NAME ARGS...: writes all parameters of a fresh image with ARGS as the
# transport, then checks the panel's dump against the image.
write_and_verify() {
  local name="$1"
  shift
  local dir="$scratch/$name"
  mkdir -p "$dir"
  cli "$name.write" "$dir" --timeout 240 write --all "$@"
  stop_panel
  if [ "$status" -ne 0 ] || ! grep -q "写完成!" "$scratch/$name.write.out" "$scratch/$name.write.err"; then
    tail -n 5 "$scratch/$name.write.out" "$scratch/$name.write.err"
    fail "$name: the write did not end with 写完成! (exit $status)"
    return
  fi
  cli "$name.verify" "$dir" verify-dump "$scratch/$name.bin"
  if [ "$status" -ne 0 ]; then
    cat "$scratch/$name.verify.out" "$scratch/$name.verify.err"
    fail "$name: the panel memory is not the image"
  fi
}

echo "== all parameters over UDP into panelsim on 127.0.0.1"
if start_panel udp --udp 127.0.0.1:0; then
  port="${where##*:}"
  write_and_verify udp --udp 127.0.0.1 --dport "$port" --sport 0
fi

echo "== all parameters over COM$com, mapped by Wine to panelsim's pseudo-terminal"
if start_panel serial --pty; then
  ln -sfn "${where#pty }" "$com_link"
  write_and_verify serial --com "$com"
  rm -f "$com_link"
  grep -q "over COM$com (COM$com)" "$scratch/serial.write.out" ||
    fail "COM$com was not opened under its Windows name: $(head -n 1 "$scratch/serial.write.out")"
fi

echo "== a panel that received nothing fails the check"
if start_panel untouched --udp 127.0.0.1:0; then
  stop_panel
  cli untouched "$scratch/udp" verify-dump "$scratch/untouched.bin"
  [ "$status" -eq 1 ] || fail "verify-dump of an erased panel ended with $status, not 1"
fi

echo "== COM7 without a device is reported under its Windows name"
mkdir -p "$scratch/nocom"
rm -f "$prefix/dosdevices/com7"
cli nocom "$scratch/nocom" --timeout 20 write --items passwords --com 7
grep -q "串口设备不存在: COM7" "$scratch/nocom.out" "$scratch/nocom.err" ||
  fail "the missing COM7 was not named COM7: $(cat "$scratch/nocom.out" "$scratch/nocom.err")"
[ "$status" -eq 1 ] || fail "a write to a missing COM7 ended with $status, not 1"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
