#!/usr/bin/env bash
# The static Qt 6.4.2 for 64-bit Windows (mingw-w64) that the "windows" preset builds
# against, in /opt/nimbrel/qt6-win64-6.4.2 (its CMake files expect that place).
#   bash tools/qt-windows.sh          unpacks the prebuilt copy when the folder is missing;
#                                     exits 2, saying so, when no prebuilt copy is found
#   bash tools/qt-windows.sh --build  builds it from sources instead (5,000-9,000
#                                     CPU-seconds; never part of the test command)
# The prebuilt copy is NIMBREL_QT_WIN64_TARBALL when set, else
# ../shared/toolchains/qt6-win64-6.4.2.tar.xz beside the repository; its .sha256 must match.
# Sources for --build: NIMBREL_QT_SOURCES (a folder holding qtsvg-6.4.2.tar.xz and
# qcoro-0.12.0.tar.gz, default ../shared/deps) and Debian's qt6-base source package.
set -euo pipefail
cd "$(dirname "$0")/.."

PREFIX=/opt/nimbrel/qt6-win64-6.4.2
NAME=qt6-win64-6.4.2.tar.xz

installed() { [ -f "$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" ] && [ -f "$PREFIX/lib/libQCoro6Core.a" ]; }

unpack() {
  installed && return 0
  local tarball=${NIMBREL_QT_WIN64_TARBALL:-../shared/toolchains/$NAME}
  if [ ! -f "$tarball" ]; then
    echo "No prebuilt Qt for Windows at $tarball (set NIMBREL_QT_WIN64_TARBALL, or build it with: bash tools/qt-windows.sh --build)"
    return 2
  fi
  local sum=$tarball.sha256
  if [ ! -f "$sum" ]; then
    echo "No checksum $sum beside $tarball: not unpacked" >&2
    return 1
  fi
  local want have
  want=$(awk '{print $1; exit}' "$sum")
  have=$(sha256sum "$tarball" | awk '{print $1}')
  if [ "$want" != "$have" ]; then
    echo "Checksum mismatch for $tarball (expected $want, got $have): not unpacked" >&2
    return 1
  fi
  echo "Unpacking $tarball into $(dirname "$PREFIX")"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo mkdir -p "$(dirname "$PREFIX")"
  $sudo tar -C "$(dirname "$PREFIX")" -xJf "$tarball"
  installed
}

build() {
  local sources=${NIMBREL_QT_SOURCES:-../shared/deps}
  sources=$(cd "$sources" && pwd)
  local work=${NIMBREL_QT_WORK:-$PWD/build/qt-windows}
  local jobs=${NIMBREL_QT_JOBS:-$(nproc)}
  mkdir -p "$work"
  cd "$work"

  # qtbase from Debian's source package (needs a deb-src line in the apt sources).
  if [ ! -d qtbase ]; then
    apt-get source --download-only qt6-base=6.4.2+dfsg-10
    mkdir qtbase && tar -C qtbase --strip-components=1 -xf qt6-base_6.4.2+dfsg.orig.tar.xz
  fi
  [ -d qtsvg ] || { mkdir qtsvg && tar -C qtsvg --strip-components=1 -xJf "$sources/qtsvg-6.4.2.tar.xz"; }
  [ -d qcoro ] || { mkdir qcoro && tar -C qcoro --strip-components=1 -xzf "$sources/qcoro-0.12.0.tar.gz"; }

  # Two faults of 6.4.2 for this build: Debian's tarball lacks wintab.h (so no tablet
  # events, below), and with Direct2D off the Gui library leaves out the DirectWrite font
  # database that the windows plugin still uses; its CMake and two sources tie DirectWrite
  # to Direct2D, which is undone here.
  sed -i 's/QT_FEATURE_directwrite AND QT_FEATURE_direct2d/QT_FEATURE_directwrite/' \
    qtbase/src/gui/CMakeLists.txt
  sed -i 's/QT_CONFIG(directwrite) && QT_CONFIG(direct2d)/QT_CONFIG(directwrite)/' \
    qtbase/src/gui/text/windows/qwindowsfontdatabase.cpp \
    qtbase/src/gui/text/windows/qwindowsfontdatabasebase.cpp

  cat > mingw-toolchain.cmake <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER   x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER  x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN
  mkdir -p "$PREFIX"
  cp mingw-toolchain.cmake "$PREFIX/"

  mkdir -p qtbase-build
  (cd qtbase-build && ../qtbase/configure -prefix "$PREFIX" -xplatform win32-g++ \
    -device-option CROSS_COMPILE=x86_64-w64-mingw32- -qt-host-path /usr \
    -release -static -static-runtime -schannel -no-openssl -no-opengl -no-dbus \
    -no-feature-sql -no-feature-printsupport -no-feature-tabletevent -no-feature-direct2d \
    -nomake examples -nomake tests \
    -- -DCMAKE_TOOLCHAIN_FILE="$PREFIX/mingw-toolchain.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    && cmake --build . --parallel "$jobs" && cmake --install .)

  mkdir -p qtsvg-build
  (cd qtsvg-build && "$PREFIX/bin/qt-configure-module" ../qtsvg \
    && cmake --build . --parallel "$jobs" && cmake --install .)

  mkdir -p qcoro-build
  (cd qcoro-build && "$PREFIX/bin/qt-cmake" ../qcoro -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=OFF \
    -DQCORO_BUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DQCORO_WITH_QML=OFF \
    -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF -DQCORO_WITH_QTQUICK=OFF \
    && cmake --build . --parallel "$jobs" && cmake --install .)
  installed
}

case "${1:-}" in
  --build) build ;;
  "") unpack ;;
  *) echo "usage: bash tools/qt-windows.sh [--build]" >&2; exit 64 ;;
esac
