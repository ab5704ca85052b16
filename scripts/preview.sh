#!/usr/bin/env bash
# Makes the README's flight preview again: the viewer replays docs/flight/flight.txt (a
# flight written as keyframes a second apart) over the shipped data/ on a private
# virtual display and exports it with the sky box at 640 x 360 into
# docs/flight/flight.mp4; FFmpeg turns that into the animated docs/flight/flight.webp
# that the README shows.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
bash scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build --target kvarel -j "$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r data "$work/data"
printf 'width=800\nheight=600\ncolorbit=24\nfullscreen=n\nlanguage=0\n' >"$work/data/init.txt"
(cd "$work" && xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$repo/build/kvarel" --replay "$repo/docs/flight/flight.txt" \
  --export "$repo/docs/flight/flight.mp4" --size 640x360 --fps 30 --method gl-skybox)
ffmpeg -v error -y -i docs/flight/flight.mp4 -vf fps=15 -c:v libwebp_anim -lossless 0 -q:v 60 -loop 0 \
  -preset picture docs/flight/flight.webp
ls -l docs/flight/flight.mp4 docs/flight/flight.webp
