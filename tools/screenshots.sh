#!/usr/bin/env bash
# Renders every screen that exists from a fixture data folder (120 days of varied records)
# in classic light, classic dark, green light and green dark, the shell also with its
# sidebar collapsed, and at 150 % and 200 % scale, into build/screenshots/*.png, and prints
# their paths. These are for a person to look at, not golden comparisons.
#   bash tools/screenshots.sh            every screen
#   bash tools/screenshots.sh shell      only the named screens (see --list)
# Screens are registered in tests/ui/screenshots/ (one NIMBREL_SCREEN per screen).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake --preset default >/dev/null
cmake --build --preset default -j 4 --target nimbrel_screenshots >/dev/null
out=build/screenshots
mkdir -p "$out"
rm -f "$out"/*.png
program=./build/default/tests/ui/screenshots/nimbrel_screenshots
export QT_QPA_PLATFORM=offscreen TZ=Asia/Shanghai LANG=zh_CN.UTF-8
"$program" --out "$out" "$@" 2>/dev/null
# The shell again at the two larger scales, in one colour set, to see that nothing clips.
for scale in 1.5 2; do
  if [ $# -eq 0 ] || printf '%s\n' "$@" | grep -qx shell; then
    QT_SCALE_FACTOR=$scale "$program" --out "$out/scale-$scale" --only-first shell 2>/dev/null
  fi
done
