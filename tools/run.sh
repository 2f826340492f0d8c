#!/usr/bin/env bash
# Builds the application and runs it on the user's display; without one, on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target nimbrel
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running Nimbrel on a virtual display (Xvfb)."
  source tools/xvfb.sh
  start_xvfb
fi
./build/default/bin/nimbrel "$@"
