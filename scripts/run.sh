#!/usr/bin/env bash
# Sets everything up, builds the tool and starts it. Without a display it runs the
# headless demo instead: a simulated panel on loopback UDP receives all parameters.
# Only what it starts is built (the window, the command line and the simulated panel);
# scripts/test.sh builds the tests and the rest in the same build folder later.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
# The configuration scripts/test.sh and scripts/test-windows.sh use too (CMakePresets.json),
# so that neither builds again what this built.
cmake --preset plain >/dev/null
cmake --build build -j "$(nproc)" --target panelcfg panelcfg-cli panelsim

workdir="${PANELCFG_WORKDIR:-$root/work}"
mkdir -p "$workdir"
cd "$workdir"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "${QT_QPA_PLATFORM:-}" = offscreen ]; then
  # Given as its site: the window would otherwise open the last site used.
  exec "$root/build/src/app/panelcfg" "$workdir"
fi

echo "No display found: running the headless demo (set DISPLAY, or run under xvfb-run, for the window)."
exec bash "$root/scripts/demo.sh" "$root/build"
