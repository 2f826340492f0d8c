#!/usr/bin/env bash
# The static Qt 6.4.2 for 64-bit Windows (mingw-w64) that the "windows" preset builds
# against, in /opt/nimbrel/qt6-win64-6.4.2 (the preset's toolchain file points there).
#   bash tools/qt-windows.sh          unpacks the prebuilt copy when the folder is missing;
#                                     exits 2, saying so, when no prebuilt copy is found
#   bash tools/qt-windows.sh --build  builds it from sources instead (never part of the
#                                     test command)
# The prebuilt copy is NIMBREL_QT_WIN64_TARBALL when set, else
# ../shared/toolchains/qt6-win64-6.4.2.tar.xz beside the repository; its .sha256 must match.
#
# --build needs:
# - network access to deb.debian.org: Debian's qt6-base 6.4.2+dfsg-10 source (46 MB) comes
#   through apt with a private deb-src list (the system's sources stay as they are), checked
#   by apt against bookworm's signed index and here against its SHA-256;
# - NIMBREL_QT_SOURCES (default ../shared/deps) holding qcoro-0.12.0.tar.gz and
#   qtsvg-6.4.2.tar.xz (without the latter, Debian's qt6-svg source is fetched the same way),
#   each checked against the SHA-256 below;
# - Debian's qt6-base-dev-tools and g++-mingw-w64-x86-64-posix (tools/deps.sh);
# - disk: about 1.5 GB in NIMBREL_QT_WORK (default build/qt-windows; 0.4 GB of it sources),
#   120 MB installed;
# - time: about 4,300 CPU-seconds (a measured run: 3,360 s user and 890 s system, 13 min 22 s
#   on six cores; qtbase is some 1,200 build steps), spread over NIMBREL_QT_JOBS jobs
#   (default: every core).
# NIMBREL_QT_PREFIX installs elsewhere than /opt/nimbrel/qt6-win64-6.4.2; a prefix that
# already holds a Qt is refused. Root or sudo is needed for a prefix under /opt.
set -euo pipefail
cd "$(dirname "$0")/.."

PREFIX=${NIMBREL_QT_PREFIX:-/opt/nimbrel/qt6-win64-6.4.2}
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
  echo "Unpacking $tarball into $PREFIX"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo mkdir -p "$PREFIX"
  $sudo tar -C "$PREFIX" --strip-components=1 -xJf "$tarball"
  installed
}

# The sources --build checks before use: Debian's qtbase tarball (fetched through apt,
# which checks it against the archive's signed index as well), qtsvg and QCoro.
QTBASE_ORIG=qt6-base_6.4.2+dfsg.orig.tar.xz
QTBASE_SHA256=4f14b89a9463a540fd84a6718b8519a2297119b454ef547721015a9e9019ae9e
QTSVG_SHA256=59837c38d53789f5d3fb62a25018af2bef339e06def760a63d7f358dee026c28
DEBIAN_QTSVG_ORIG=qt6-svg_6.4.2.orig.tar.xz
DEBIAN_QTSVG_SHA256=b746af3cb1793621d8ed7eae38d9ad5a15541dc2742031069f2ae3fe87590314
QCORO_SHA256=809afafab61593f994c005ca6e242300e1e3e7f4db8b5d41f8c642aab9450fbc

check_sum() {  # file, expected SHA-256
  local have
  have=$(sha256sum "$1" | awk '{print $1}')
  [ "$have" = "$2" ] && return 0
  echo "Checksum mismatch for $1 (expected $2, got $have)" >&2
  return 1
}

# Downloads a Debian source package of bookworm into the current folder without touching
# the system's apt set-up (which has no deb-src lines): a private sources list, package
# lists and cache, the system's archive keyring. apt verifies the signed Release file and
# checks every downloaded file against the Sources index's hashes.
debian_source() {  # package=version
  local apt=$PWD/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    > "$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1
              -o APT::Sandbox::User=root)
  [ -f "$apt/lists/deb.debian.org_debian_dists_bookworm_InRelease" ] || apt-get -q "${opts[@]}" update
  apt-get -q "${opts[@]}" source --download-only "$1"
}

build() {
  local sources=${NIMBREL_QT_SOURCES:-../shared/deps}
  [ -d "$sources" ] && sources=$(cd "$sources" && pwd)
  local work=${NIMBREL_QT_WORK:-$PWD/build/qt-windows}
  local jobs=${NIMBREL_QT_JOBS:-$(nproc)}
  if installed; then
    echo "$PREFIX already holds a Qt for Windows: remove it first, or choose another NIMBREL_QT_PREFIX" >&2
    return 1
  fi
  mkdir -p "$work"
  cd "$work"

  if [ ! -d qtbase ]; then
    [ -f "$QTBASE_ORIG" ] || debian_source qt6-base=6.4.2+dfsg-10
    check_sum "$QTBASE_ORIG" "$QTBASE_SHA256"
    mkdir qtbase.part && tar -C qtbase.part --strip-components=1 -xJf "$QTBASE_ORIG" && mv qtbase.part qtbase
  fi
  if [ ! -d qtsvg ]; then
    local svg=$sources/qtsvg-6.4.2.tar.xz
    if [ -f "$svg" ]; then
      check_sum "$svg" "$QTSVG_SHA256"
    else
      svg=$DEBIAN_QTSVG_ORIG
      [ -f "$svg" ] || debian_source qt6-svg=6.4.2-2
      check_sum "$svg" "$DEBIAN_QTSVG_SHA256"
    fi
    mkdir qtsvg.part && tar -C qtsvg.part --strip-components=1 -xJf "$svg" && mv qtsvg.part qtsvg
  fi
  if [ ! -d qcoro ]; then
    local coro=$sources/qcoro-0.12.0.tar.gz
    if [ ! -f "$coro" ]; then
      echo "No $coro (QCoro 0.12.0's source release; set NIMBREL_QT_SOURCES to its folder)" >&2
      return 1
    fi
    check_sum "$coro" "$QCORO_SHA256"
    mkdir qcoro.part && tar -C qcoro.part --strip-components=1 -xzf "$coro" && mv qcoro.part qcoro
  fi

  # Two faults of 6.4.2 for this build: Debian's tarball lacks wintab.h (so no tablet
  # events, below), and with Direct2D off the Gui library leaves out the DirectWrite font
  # database that the windows plugin still uses; its CMake and two sources tie DirectWrite
  # to Direct2D, which is undone here.
  sed -i 's/QT_FEATURE_direct2d AND QT_FEATURE_directwrite/QT_FEATURE_directwrite/' \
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
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo mkdir -p "$PREFIX"
  $sudo cp mingw-toolchain.cmake "$PREFIX/"

  mkdir -p qtbase-build
  (cd qtbase-build && ../qtbase/configure -prefix "$PREFIX" -xplatform win32-g++ \
    -device-option CROSS_COMPILE=x86_64-w64-mingw32- -qt-host-path /usr \
    -release -static -static-runtime -schannel -no-openssl -no-opengl -no-dbus \
    -no-feature-sql -no-feature-printsupport -no-feature-tabletevent -no-feature-direct2d \
    -nomake examples -nomake tests \
    -- -DCMAKE_TOOLCHAIN_FILE="$PREFIX/mingw-toolchain.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    && cmake --build . --parallel "$jobs" && $sudo cmake --install .)

  mkdir -p qtsvg-build
  (cd qtsvg-build && "$PREFIX/bin/qt-configure-module" ../qtsvg \
    && cmake --build . --parallel "$jobs" && $sudo cmake --install .)

  mkdir -p qcoro-build
  (cd qcoro-build && "$PREFIX/bin/qt-cmake" ../qcoro -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=OFF \
    -DQCORO_BUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DQCORO_WITH_QML=OFF \
    -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF -DQCORO_WITH_QTQUICK=OFF \
    && cmake --build . --parallel "$jobs" && $sudo cmake --install .)
  installed
  echo "Built Qt for Windows into $PREFIX"
}

# Each branch exits, so that an edit of this file during a long build is never read.
case "${1:-}" in
  --build) build; exit ;;
  "") unpack; exit ;;
  *) echo "usage: bash tools/qt-windows.sh [--build]" >&2; exit 64 ;;
esac
