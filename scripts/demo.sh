#!/usr/bin/env bash
# The headless demonstration, for machines without a display: a simulated panel on
# loopback UDP receives all parameters of the image in the current directory through the
# command line, and its memory is then compared with the image.
# Usage: bash scripts/demo.sh BUILD_DIR   (run from the directory that holds the image)
set -euo pipefail

build="${1:?usage: demo.sh BUILD_DIR}"
build="$(cd "$build" && pwd)"
sim="$build/tools/panelsim/panelsim"
cli="$build/src/cli/panelcfg-cli"
for tool in "$sim" "$cli"; do
  if [ ! -x "$tool" ]; then
    echo "demo: $tool is missing; build the project first" >&2
    exit 1
  fi
done

scratch="$(mktemp -d)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "== Starting the simulated panel on loopback UDP (a free port)"
"$sim" --udp 127.0.0.1:0 --dump "$scratch/panel.bin" >"$scratch/sim.out" 2>"$scratch/sim.err" &
sim_pid=$!
port=""
for _ in $(seq 200); do
  port="$(sed -n 's/^udp 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$scratch/sim.out")"
  [ -n "$port" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    cat "$scratch/sim.err" >&2
    echo "demo: panelsim did not start" >&2
    sim_pid=""
    exit 1
  fi
  sleep 0.05
done
if [ -z "$port" ]; then
  echo "demo: panelsim did not say where it listens" >&2
  exit 1
fi
echo "panelsim listens on 127.0.0.1:$port"

if [ ! -e PanelCfgV20.pel ]; then
  echo "No image in $(pwd) yet: the tool creates PanelCfgV20.pel with the factory values."
fi
echo "== Writing all parameters with panelcfg-cli"
"$cli" --timeout 600 write --all --udp 127.0.0.1 --dport "$port" --sport 0

echo "== Stopping the panel and taking its memory"
kill -TERM "$sim_pid"
wait "$sim_pid"
sim_pid=""
cat "$scratch/sim.err"

echo "== Comparing the panel memory with the image"
"$cli" verify-dump "$scratch/panel.bin"
echo "Demo done. With a display (or under xvfb-run), scripts/run.sh opens the window instead."
