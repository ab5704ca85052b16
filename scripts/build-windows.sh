#!/usr/bin/env bash
# Cross-builds the viewer for 64-bit Windows with mingw-w64: build-win/kvarel.exe,
# linked statically, its tests that run under wine, and build-win/kvarel-VERSION-windows.zip
# with the viewer, data/, a README and the licences. OpenGL and GLU are Windows' own; zlib is Debian's
# mingw package; libjpeg-turbo, libvpx and FFmpeg's libraries, which Debian has no mingw
# packages of, are built from Debian's source packages and GoogleTest from Debian's
# googletest sources, each once, into build-win/deps.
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

# fetch_source <package>: Debian's source of the package, unpacked afresh into
# build-win/deps/<package>-source; prints the unpacked folder.
fetch_source() {
  enable_source_packages
  rm -rf "$deps/$1-source" && mkdir -p "$deps/$1-source"
  (cd "$deps/$1-source" && apt-get source -qq "$1" >/dev/null 2>&1)
  find "$deps/$1-source" -mindepth 1 -maxdepth 1 -type d -name "$1-*"
}

# libjpeg-turbo as a static library with the libjpeg 6b interface, as Debian's
# libjpeg62-turbo; its SIMD code needs nasm and is left out without it.
build_libjpeg() {
  [ -f "$deps/lib/libjpeg.a" ] && return 0
  local source
  source=$(fetch_source libjpeg-turbo)
  cmake -S "$source" -B "$deps/libjpeg-turbo-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF >/dev/null
  cmake --build "$deps/libjpeg-turbo-build" -j "$jobs" --target install >/dev/null
}

# built <name> <options...>: whether the deps hold <name> built with these options; a
# build of other options is made again.
built() {
  local stamp=$deps/$1.options
  shift
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ]
}

# configure_and_make <name> <source> <options...>: configures the source in a build
# folder of its own, builds and installs it into the deps and stamps the options. Its
# output goes to <name>.log there, shown when it fails.
configure_and_make() {
  local name=$1 source=$2
  shift 2
  local folder=$deps/$name-build
  rm -rf "$folder" "$deps/$name.options" && mkdir -p "$folder"
  if ! (cd "$folder" && "$source/configure" "$@" && make -j "$jobs" install) >"$folder/$name.log" 2>&1; then
    tail -n 40 "$folder/$name.log" >&2
    exit 1
  fi
  echo "$*" >"$deps/$name.options"
}

# libvpx with its VP9 encoder only, for FFmpeg's VP9 in WebM; its x86 code needs nasm.
build_libvpx() {
  local options=(--target=x86_64-win64-gcc --prefix="$deps" --enable-static --disable-shared
    --disable-vp8 --disable-vp9-decoder --disable-examples --disable-tools --disable-docs
    --disable-unit-tests)
  built libvpx "${options[@]}" && return 0
  local source
  source=$(fetch_source libvpx)
  CROSS=x86_64-w64-mingw32- configure_and_make libvpx "$source" "${options[@]}"
  rm -f "$deps/ffmpeg.options"  # FFmpeg is built again on this libvpx
}

# FFmpeg's libraries, static, with nothing but what the video export uses: the PNG
# (zlib), GIF and VP9 (libvpx) encoders, the GIF and WebM muxers (WebM's VP9 packets
# go through the superframe filter) and files.
build_ffmpeg() {
  local options=(--prefix="$deps" --target-os=mingw32 --arch=x86_64 --enable-cross-compile
    --cross-prefix=x86_64-w64-mingw32- --cc=x86_64-w64-mingw32-gcc-posix
    --pkg-config=pkg-config --pkg-config-flags=--static
    --enable-static --disable-shared --disable-programs --disable-doc --disable-network
    --disable-autodetect --disable-everything --disable-avdevice --disable-avfilter
    --disable-swresample --disable-postproc --disable-stripping
    --enable-zlib --enable-libvpx --enable-encoder=png,gif,libvpx_vp9
    --enable-muxer=gif,webm --enable-bsf=vp9_superframe --enable-protocol=file)
  built ffmpeg "${options[@]}" && return 0
  local source
  source=$(fetch_source ffmpeg)
  PKG_CONFIG_LIBDIR="$deps/lib/pkgconfig" configure_and_make ffmpeg "$source" "${options[@]}"
}

build_googletest() {
  [ -f "$deps/lib/libgtest.a" ] && return 0
  cmake -S /usr/src/googletest -B "$deps/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$deps/googletest-build" -j "$jobs" --target install >/dev/null
}

# FFmpeg's libraries are found through their pkg-config files in the deps alone.
build_viewer() {
  export PKG_CONFIG_LIBDIR=$deps/lib/pkgconfig
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKVAREL_BENCH=OFF -DKVAREL_TOOLS=OFF \
    -DJPEG_INCLUDE_DIR="$deps/include" -DJPEG_LIBRARY="$deps/lib/libjpeg.a" \
    -DGTest_DIR="$deps/lib/cmake/GTest" >/dev/null
  cmake --build "$build" -j "$jobs"
}

# The zip, named with the project's version, unpacks into one folder that the viewer
# runs from: kvarel.exe, stripped, beside data/, the README for Windows users and the
# licences. The debug information stays out of it, in build-win/kvarel.debug, which the
# stripped program names (a debugger beside it finds it).
pack_zip() {
  local stage=$build/package/kvarel
  rm -rf "$build/package" "$build"/kvarel-*windows.zip
  mkdir -p "$stage"
  x86_64-w64-mingw32-objcopy --only-keep-debug "$build/kvarel.exe" "$build/kvarel.debug"
  x86_64-w64-mingw32-objcopy --strip-all "$build/kvarel.exe" "$stage/kvarel.exe"
  (cd "$build" && x86_64-w64-mingw32-objcopy --add-gnu-debuglink=kvarel.debug "$stage/kvarel.exe")
  cp -r data "$stage/data"
  rm -f "$stage/data/kvarel.oct" "$stage/data/kvarel.oct.tmp"
  cp docs/windows/README.txt "$stage/README.txt"
  sed -i 's/$/\r/' "$stage/README.txt"
  cp LICENSE THIRD-PARTY.md "$stage/"
  (cd "$build/package" && zip -qr "$build/$zip_name" kvarel)
}

bash scripts/setup.sh --windows
zip_name=kvarel-$(sed -n 's/^project(kvarel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-windows.zip
mkdir -p "$deps"
started=$SECONDS
build_libjpeg
build_libvpx
build_ffmpeg
build_googletest
echo "dependencies ready in $((SECONDS - started)) s"
started=$SECONDS
build_viewer
pack_zip
echo "kvarel.exe and $zip_name built in $((SECONDS - started)) s"
