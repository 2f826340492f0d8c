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
ctest --preset default -j "$jobs"

cmake --preset windows
cmake --build --preset windows -j "$jobs"
source tools/wine-env.sh
ctest --preset windows -j 1
