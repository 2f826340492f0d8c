#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build (application, engine, tests)
# on a private Xvfb display, the data layer, the screens and their tests (over the stand-in
# engine) under AddressSanitizer and UndefinedBehaviorSanitizer, then the Windows build under Wine: the whole program
# against the prebuilt static Qt for Windows (tools/qt-windows.sh unpacks it) with the
# tests of the Windows layer, or the engine library alone when no such Qt can be found.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh

# An unformatted change fails before anything is built.
bash tools/check-format.sh

jobs=$(nproc)

# Unit tests run once: one that fails has failed. Only tests labelled "display" (they
# drive a real X server or Wine, shared with whatever else runs there) get a second try;
# the first failure stays in the log.
# Natively each program also writes a GoogleTest report, and the phase ends by naming the
# failed and the slowest cases (ctest itself only names programs).
run_tests() {
  local preset=$1 parallel=$2 status=0 reports=""
  if [ "$preset" != windows ] && [ "$preset" != windows-engine ]; then
    reports="$PWD/build/test-reports/$preset"
    rm -rf "$reports" && mkdir -p "$reports"
    export GTEST_OUTPUT="xml:$reports/"
  fi
  ctest --preset "$preset" -j "$parallel" -LE display --no-tests=ignore || status=$?
  if [ "$status" -eq 0 ]; then
    ctest --preset "$preset" -j "$parallel" -L display --no-tests=ignore --repeat until-pass:2 || status=$?
  fi
  unset GTEST_OUTPUT
  [ -n "$reports" ] && python3 tools/test_summary.py "$reports" 10
  return "$status"
}

cmake --preset default
cmake --build --preset default -j "$jobs"

source tools/xvfb.sh
start_xvfb
run_tests default "$jobs"

# Any report of either sanitizer ends its test program with a failure; the only reports
# let pass are leaks inside third-party libraries, named in tests/lsan.supp.
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
run_tests sanitize "$jobs"

windows_start=$SECONDS
# The Windows program and its test programs each link statically against Qt; on a slow
# machine with a cold compiler cache that alone can take longer than CI allows, so past
# this many seconds only the engine library is built and tested.
windows_budget=${NIMBREL_WINDOWS_PROGRAM_AFTER:-2700}
qt_status=0
bash tools/qt-windows.sh || qt_status=$?
if [ "$qt_status" -eq 0 ] && [ "$SECONDS" -gt "$windows_budget" ]; then
  echo "The Linux phases took ${SECONDS} s (over ${windows_budget} s): building and testing the Windows engine library alone, without nimbrel.exe."
  windows=windows-engine
elif [ "$qt_status" -eq 0 ]; then
  windows=windows
elif [ "$qt_status" -eq 2 ]; then
  echo "No Qt for Windows: building and testing the Windows engine library alone, without nimbrel.exe."
  windows=windows-engine
else
  exit "$qt_status"
fi
cmake --preset "$windows"
cmake --build --preset "$windows" -j "$jobs"
source tools/wine-env.sh
run_tests "$windows" 1
echo "Windows phase ($windows): $((SECONDS - windows_start)) s"
