#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config python3 clang-format
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qcoro-qt6-dev nlohmann-json3-dev
  qt6-httpserver-dev qt6-websockets-dev libgl-dev
  fonts-noto-cjk fonts-noto-color-emoji qt6-translations-l10n xvfb xauth xdotool x11-utils openssl
  libx11-dev libxi-dev libxtst-dev libxext-dev libxfixes-dev libxrandr-dev libxdamage-dev
  libsodium-dev libcairo2-dev libpango1.0-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libsimdjson-dev
  g++-mingw-w64-x86-64-posix wine64 wine
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
