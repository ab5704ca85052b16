#!/usr/bin/env bash
# Regenerates the README's picture gallery in docs/gallery/: the viewer runs on the
# shipped data/ on a private virtual display, from its start pose, and every method is
# switched on with its keys and saved with S (the viewer's own TGA screenshots,
# converted to PNG). The help page is not part of a TGA screenshot, so that picture is
# taken from the display. Last, the elevation of Luxembourg (tests/data/elev.tif) is
# imported with the data tool and flown with `kvarel DIR`.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
bash scripts/setup.sh
command -v convert >/dev/null || { [ "$(id -u)" -eq 0 ] && apt-get install -y -qq imagemagick; }
cmake -S . -B build >/dev/null
cmake --build build --target kvarel kvarel-data -j "$(nproc)" >/dev/null

source tests/e2e/lib.sh
e2e_init build/kvarel "$repo"
e2e_start_display 800x600
e2e_make_scratch
e2e_write_init 'width=800\nheight=600\ncolorbit=24\nfullscreen=n\nlanguage=0\n'
out="$repo/docs/gallery"
mkdir -p "$out"
rm -f "$out"/*.png

e2e_start_kvarel
e2e_wait_window Kvarel 120
e2e_focus "$E2E_WINDOW"
sleep 2

press() { e2e_hold_key "$1" 0.3; sleep 0.5; }

# shot <name>: S writes the next screenNN.tga; it becomes docs/gallery/<name>.png.
shot() {
  local before after tga
  before=$(ls "$E2E_RUN" | grep -c '^screen' || true)
  press s
  for _ in $(seq 50); do
    after=$(ls "$E2E_RUN" | grep -c '^screen' || true)
    [ "$after" -gt "$before" ] && break
    sleep 0.1
  done
  tga=$(ls -t "$E2E_RUN"/screen*.tga | head -n 1)
  sleep 0.3
  convert "$tga" -auto-orient "$out/$1.png"  # TGA rows run bottom to top
  echo "$1.png"
}

press t                       # the light stands still, so every picture has the same light
press f                       # blending fog -> no fog
shot opengl_lighting
press b; shot cpu_lighting; press b
press l; shot unlit; press l
press f; shot opengl_fog      # no fog -> OpenGL fog
press f; shot blending_fog    # OpenGL fog -> blending fog
press v; shot sky_box; press v
press p; shot wireframe; press p
e2e_key_down q; sleep 0.5; shot octree_cubes; e2e_key_up q; sleep 0.3
press n; shot normal_vectors; press n
e2e_key_down h; sleep 0.8
import -window root -crop 800x600+0+0 "$out/help_page.png"
e2e_key_up h
echo help_page.png
e2e_key_down Escape
e2e_wait_exit 60
e2e_key_up Escape

# start_in <folder> <keys...>: the viewer flying the folder, the keys held into its first
# frame (T: the light stands; F: no fog).
start_in() {
  E2E_RUN=$1
  shift
  e2e_write_init 'width=800\nheight=600\ncolorbit=24\nfullscreen=n\nlanguage=0\n'
  (cd "$E2E_WORK" && exec "$E2E_KVAREL" "$E2E_RUN") >"$E2E_WORK/kvarel.out" 2>"$E2E_WORK/kvarel.err" &
  E2E_KVAREL_PID=$!
  e2e_wait_window Kvarel 120
  e2e_focus "$E2E_WINDOW"
  for key in "$@"; do e2e_key_down "$key"; done
  e2e_hold_for_screenshot 120
  for key in "$@"; do e2e_key_up "$key"; done
  rm -f "$E2E_RUN"/screen*.tga
}

# Collision off, back, up and a look down.
fly_out() {
  press k
  e2e_hold_key Down 5
  e2e_hold_key Home 3
  e2e_hold_key Prior 0.12
}

end_run() {
  e2e_key_down Escape
  e2e_wait_exit 60
  e2e_key_up Escape
}

# default_start <folder>: the import's VIEW section taken out, so that the viewer starts
# where fly_out expects it, on the ground at the world's point (0, 8).
default_start() {
  sed -i '/^VIEW /,/^END/d' "$1/data/kvarel.txt"
}

# Luxembourg, heights times ten, flown out with the sky box.
lux="$E2E_WORK/luxembourg"
build/tools/kvarel-data import tests/data/elev.tif "$lux" --exaggerate 10 --ground share >/dev/null
default_start "$lux"
start_in "$lux" t f
fly_out
press v
shot luxembourg
end_run

# Luxembourg again with colours for its heights draped over it (the image warped from
# the Luxembourg grid, EPSG:2169), lit and in OpenGL fog, flown the same way.
printf '140 40 110 40\n300 150 170 70\n450 190 150 100\n547 245 245 240\nnv 0 0 0 0\n' >"$E2E_WORK/ramp.txt"
gdaldem color-relief -q -alpha tests/data/elev.tif "$E2E_WORK/ramp.txt" "$E2E_WORK/colours.tif"
gdalwarp -q -overwrite -t_srs EPSG:2169 -tr 100 100 "$E2E_WORK/colours.tif" "$E2E_WORK/colours_2169.tif"
draped="$E2E_WORK/luxembourg_drape"
build/tools/kvarel-data import tests/data/elev.tif "$draped" --exaggerate 10 --drape "$E2E_WORK/colours_2169.tif" >/dev/null
default_start "$draped"
start_in "$draped" t
press f; press f               # blending fog -> no fog -> OpenGL fog
fly_out
shot luxembourg_drape
end_run

# The whole of Luxembourg to its horizon: resampled to 1024 x 1500 cells, heights times
# ten, the colours draped over it, from the import's own start view high over the south
# edge, where the far terrain (U) is on and carries the terrain to its north end.
horizon="$E2E_WORK/luxembourg_horizon"
build/tools/kvarel-data import tests/data/elev.tif "$horizon" --cells 1024 1500 --exaggerate 10 \
  --drape "$E2E_WORK/colours_2169.tif" >/dev/null
start_in "$horizon" t
shot luxembourg_horizon
end_run
