#!/usr/bin/env bash
# Renders the shell and the overview with the Windows build under Wine, through Qt's own
# Windows platform (the fonts Wine offers, the fallbacks the program names), in the four
# colour sets into build/screenshots/wine/*.png, and prints their paths. For a person to
# look at beside tools/screenshots.sh's Linux ones.
#   bash tools/screenshots-wine.sh            the shell and the overview
#   bash tools/screenshots-wine.sh about      only the named screens
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/qt-windows.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake --preset windows >/dev/null
cmake --build --preset windows -j 4 --target nimbrel_screenshots >/dev/null
out=build/screenshots/wine
mkdir -p "$out"
rm -f "$out"/*.png
source tools/xvfb.sh
start_xvfb
source tools/wine-env.sh
screens=("$@")
[ ${#screens[@]} -gt 0 ] || screens=(shell overview)
# Wine does not hand QT_* variables to the program, so the platform goes as an argument.
# UTC+8 in the POSIX form: the Windows C runtime reads a name such as Asia/Shanghai as UTC.
TZ=CST-8 wine build/windows/tests/ui/screenshots/nimbrel_screenshots.exe \
  -platform windows --out "$out" "${screens[@]}" >/dev/null 2>&1
wineserver -w
ls -1 "$PWD/$out"/*.png
