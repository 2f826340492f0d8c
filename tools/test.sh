#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build (application, engine, tests)
# on a private Xvfb display, then the Windows engine build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh

jobs=$(nproc)
cmake --preset default
cmake --build --preset default -j "$jobs"

source tools/xvfb.sh
start_xvfb
# The X11 and Wine tests drive real windows on shared servers; a test that fails is run
# once more before the run counts as failed, and its first failure stays in the log.
ctest --preset default -j "$jobs" --repeat until-pass:2

cmake --preset windows
cmake --build --preset windows -j "$jobs"
source tools/wine-env.sh
ctest --preset windows -j 1 --repeat until-pass:2
