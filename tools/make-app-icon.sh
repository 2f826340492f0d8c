#!/usr/bin/env bash
# Makes app/assets/nimbrel.ico, the icon the Windows program carries, from
# app/assets/app_icon.svg with the build host's Qt. Run it again after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -fPIC tools/make_app_icon.cpp -o "$work/make_app_icon" \
  $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
"$work/make_app_icon" app/assets/app_icon.svg app/assets/nimbrel.ico
echo "app/assets/nimbrel.ico"
