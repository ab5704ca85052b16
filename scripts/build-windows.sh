#!/usr/bin/env bash
# Cross-builds the viewer for 64-bit Windows with mingw-w64: build-win/kvarel.exe,
# linked statically, its tests that run under wine, and build-win/kvarel-windows.zip
# with the viewer, data/ and a README. OpenGL and GLU are Windows' own; libjpeg-turbo,
# which Debian has no mingw package of, is built from Debian's source package and
# GoogleTest from Debian's googletest sources, both once, into build-win/deps.
# As root it installs what is missing with apt-get; any other user gets the exact
# command to run and a failure. JOBS sets the build parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-win
deps=$build/deps
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${JOBS:-$(nproc)}

# apt-get source needs source records: a copy of the machine's own Debian sources with
# the type deb-src, in a file of its own.
enable_source_packages() {
  apt-cache showsrc libjpeg-turbo >/dev/null 2>&1 && return 0
  local sources=/etc/apt/sources.list.d/debian.sources
  local copy=/etc/apt/sources.list.d/debian-src.sources
  if [ "$(id -u)" -ne 0 ]; then
    echo "No Debian source packages. Enable them with:" >&2
    echo "  sed 's/^Types: deb\$/Types: deb-src/' $sources | sudo tee $copy && sudo apt-get update" >&2
    exit 1
  fi
  sed 's/^Types: deb$/Types: deb-src/' "$sources" >"$copy"
  apt-get update -qq
}

# libjpeg-turbo as a static library with the libjpeg 6b interface, as Debian's
# libjpeg62-turbo; its SIMD code needs nasm and is left out without it.
build_libjpeg() {
  [ -f "$deps/lib/libjpeg.a" ] && return 0
  enable_source_packages
  rm -rf "$deps/libjpeg-turbo-source" && mkdir -p "$deps/libjpeg-turbo-source"
  (cd "$deps/libjpeg-turbo-source" && apt-get source -qq libjpeg-turbo >/dev/null)
  local source
  source=$(find "$deps/libjpeg-turbo-source" -mindepth 1 -maxdepth 1 -type d -name 'libjpeg-turbo-*')
  cmake -S "$source" -B "$deps/libjpeg-turbo-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF >/dev/null
  cmake --build "$deps/libjpeg-turbo-build" -j "$jobs" --target install >/dev/null
}

build_googletest() {
  [ -f "$deps/lib/libgtest.a" ] && return 0
  cmake -S /usr/src/googletest -B "$deps/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$deps/googletest-build" -j "$jobs" --target install >/dev/null
}

build_viewer() {
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKVAREL_BENCH=OFF -DKVAREL_TOOLS=OFF \
    -DJPEG_INCLUDE_DIR="$deps/include" -DJPEG_LIBRARY="$deps/lib/libjpeg.a" \
    -DGTest_DIR="$deps/lib/cmake/GTest" >/dev/null
  cmake --build "$build" -j "$jobs"
}

# The zip unpacks into one folder that the viewer runs from: kvarel.exe beside data/.
pack_zip() {
  local stage=$build/package/kvarel
  rm -rf "$build/package" "$build/kvarel-windows.zip"
  mkdir -p "$stage"
  cp "$build/kvarel.exe" "$stage/"
  cp -r data "$stage/data"
  rm -f "$stage/data/kvarel.oct" "$stage/data/kvarel.oct.tmp"
  cat >"$stage/README.txt" <<'EOF'
Kvarel, a real-time terrain viewer (64-bit Windows, OpenGL 1.1)

Run kvarel.exe from this folder: it reads everything from data\ beside it and
writes its octree cache data\kvarel.oct on the first start and screenshots
screenNN.tga here. data\init.txt sets the window size, colour depth, full
screen (y, n, or m to ask) and language (0 English, 1 Slovak).

Keys: hold H for the help page. F1 switches between full screen and a window,
S writes a screenshot, Escape quits.
EOF
  sed -i 's/$/\r/' "$stage/README.txt"
  (cd "$build/package" && zip -qr "$build/kvarel-windows.zip" kvarel)
}

bash scripts/setup.sh --windows
mkdir -p "$deps"
started=$SECONDS
build_libjpeg
build_googletest
echo "dependencies ready in $((SECONDS - started)) s"
started=$SECONDS
build_viewer
pack_zip
echo "kvarel.exe and kvarel-windows.zip built in $((SECONDS - started)) s"
