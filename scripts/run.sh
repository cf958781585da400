#!/usr/bin/env bash
# Sets everything up, builds the tool and starts it. Without a display it runs the
# headless demo instead: a simulated panel on loopback UDP receives all parameters.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

workdir="${PANELCFG_WORKDIR:-$root/work}"
mkdir -p "$workdir"
cd "$workdir"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "${QT_QPA_PLATFORM:-}" = offscreen ]; then
  exec "$root/build/src/app/panelcfg"
fi

echo "No display found: running the headless demo (set DISPLAY, or run under xvfb-run, for the window)."
exec bash "$root/scripts/demo.sh" "$root/build"
