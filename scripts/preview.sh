#!/usr/bin/env bash
# Makes the README's flight preview again: the viewer replays docs/flight/flight.txt (a
# flight written as keyframes a second apart) over the shipped data/ on a private
# virtual display and exports it with the sky box at 640 x 360 into
# docs/flight/flight.mp4; FFmpeg turns that into the animated docs/flight/flight.webp
# that the README shows. Then the same for the tour of docs/tour/tour.txt over Luxembourg.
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

# The tour over a real terrain: Luxembourg, heights times ten, with colours for its
# heights draped over it (as in the gallery), flown by docs/tour/tour.txt in OpenGL fog
# into docs/tour/tour.mp4 and its animated docs/tour/tour.webp.
cmake --build build --target kvarel-data -j "$(nproc)" >/dev/null
printf '140 40 110 40\n300 150 170 70\n450 190 150 100\n547 245 245 240\nnv 0 0 0 0\n' >"$work/ramp.txt"
gdaldem color-relief -q -alpha tests/data/elev.tif "$work/ramp.txt" "$work/colours.tif"
gdalwarp -q -t_srs EPSG:2169 -tr 100 100 "$work/colours.tif" "$work/colours_2169.tif"
build/tools/kvarel-data import tests/data/elev.tif "$work/luxembourg" --exaggerate 10 \
  --drape "$work/colours_2169.tif" >/dev/null
printf 'width=800\nheight=600\ncolorbit=24\nfullscreen=n\nlanguage=0\n' >"$work/luxembourg/data/init.txt"
(cd "$work" && xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$repo/build/kvarel" luxembourg \
  --tour "$repo/docs/tour/tour.txt" --export "$repo/docs/tour/tour.mp4" --size 640x360 --fps 30 \
  --method gl-glfog)
ffmpeg -v error -y -i docs/tour/tour.mp4 -vf fps=15 -c:v libwebp_anim -lossless 0 -q:v 60 -loop 0 \
  -preset picture docs/tour/tour.webp
ls -l docs/tour/tour.mp4 docs/tour/tour.webp
