#!/usr/bin/env bash
# Builds the application and runs it on the user's display; without one, on a virtual display.
# The data folder is NIMBREL_DATA when set, else odrix_data beside the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target nimbrel odrix_engine
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running Nimbrel on a virtual display (Xvfb)."
  source tools/xvfb.sh
  start_xvfb
fi
echo "Data folder: ${NIMBREL_DATA:-$PWD/build/default/bin/odrix_data} (today's distance goes to daily/YYYY-MM.json)"
./build/default/bin/nimbrel "$@"
