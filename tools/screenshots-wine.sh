#!/usr/bin/env bash
# Renders screens with the Windows build under Wine, through Qt's own Windows platform (the
# fonts Wine offers, the fallbacks the program names), in the four colour sets into
# build/screenshots/wine/*.png, with the capsule (light and dark) and the tray menu as the
# engine library draws them, and prints their paths. For a person to look at beside
# tools/screenshots.sh's Linux ones.
#   bash tools/screenshots-wine.sh            every page, the shell, the capsule, the tray menu
#   bash tools/screenshots-wine.sh about      only the named screens (capsule and tray too)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/qt-windows.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake --preset windows >/dev/null
cmake --build --preset windows -j 4 --target nimbrel_screenshots engine_capsule_shots >/dev/null
out=build/screenshots/wine
mkdir -p "$out"
rm -f "$out"/*.png
source tools/xvfb.sh
start_xvfb
source tools/wine-env.sh
screens=("$@")
[ ${#screens[@]} -gt 0 ] || screens=(shell overview journey history weekly hours input-stats
  leaderboard friends-list settings calibration-before about account-profile account-sessions
  notifications privacy-policy)
# Wine does not hand QT_* variables to the program, so the platform goes as an argument.
# UTC+8 in the POSIX form: the Windows C runtime reads a name such as Asia/Shanghai as UTC.
TZ=CST-8 wine build/windows/tests/ui/screenshots/nimbrel_screenshots.exe \
  -platform windows --out "$out" "${screens[@]}" >/dev/null 2>&1
wineserver -w

# The capsule and the tray menu are the engine's own windows: shown by a small program,
# photographed on Wine's desktop with 12 pixels around them.
shots=build/windows/tests/engine/overlay/engine_capsule_shots.exe
shoot() {
  local name=$1
  shift
  local marker rect desktop
  marker=$(mktemp -u /tmp/nimbrel-shot.XXXXXX)
  rect=$(mktemp)
  wine "$shots" "$@" "Z:$marker" >"$rect" 2>/dev/null &
  local pid=$!
  for _ in $(seq 1 300); do
    [ -s "$rect" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  # The Windows C runtime ends the line with a carriage return.
  if read -r x y w h < <(tr -d '\r' <"$rect"); then
    desktop=$(xdotool search --name "Wine desktop" | head -1)
    import -window "$desktop" "$rect.png"
    convert "$rect.png" -crop "$((w + 24))x$((h + 24))+$((x - 12))+$((y - 12))" +repage \
      "$out/$name.png"
    rm -f "$rect.png"
  else
    echo "the $name did not show" >&2
  fi
  touch "$marker"
  wait "$pid" || true
  rm -f "$marker" "$rect"
}
shoot capsule-light capsule light
shoot capsule-dark capsule dark
shoot tray-menu tray
wineserver -w
ls -1 "$PWD/$out"/*.png
