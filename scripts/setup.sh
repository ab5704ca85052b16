#!/usr/bin/env bash
# Installs the Debian packages the viewer, its tests and its tools need, when missing.
# As root it runs apt-get; any other user gets the exact command to run and a failure.
set -euo pipefail

# The viewer's packages; the tests and tools add theirs; --windows is the set of the
# Windows cross-build and its tests under wine (scripts/build-windows.sh).
viewer=(
  cmake g++ make pkg-config
  libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev libjpeg62-turbo-dev
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev
)
case "${1:-}" in
  --viewer) packages=("${viewer[@]}") ;;
  --windows)
    packages=(
      cmake make pkg-config dpkg-dev zip python3 binutils-mingw-w64-x86-64 libz-mingw-w64-dev
      g++-mingw-w64-x86-64 mingw-w64 nasm googletest
      wine wine64 libgl1-mesa-dri xvfb xauth xdotool x11-utils ffmpeg
    ) ;;
  *)
    packages=(
      "${viewer[@]}" ffmpeg
      libgtest-dev googletest libbenchmark-dev
      libfreetype-dev fonts-dejavu-core libgdal-dev gdal-bin
      xvfb xauth xdotool x11-utils x11-xserver-utils libxfixes-dev python3
      clang libclang-rt-dev
      help2man dpkg-dev lintian zlib1g-dev
    ) ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
