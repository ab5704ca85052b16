# Real terrain end to end: rasters written by GDAL are imported with kvarel-data and
# flown with `kvarel DIR` from another working directory. A gentle slope imported with
# 16-bit heights is lit without the contour bands that its 8-bit import shows; the
# elevation of Luxembourg (tests/data/elev.tif) imports and draws; a tile that is nine
# tenths void, imported into a folder with a space in its name, is cropped to its data
# and flown by the pasted command the tool prints; a flat tile with a drape in another
# coordinate system shows it the right way round; a folder without a terrain is refused
# in one line; an import seen from its own start is drawn whole by the far terrain.
# Usage: bash import_e2e.sh <kvarel binary> <repository root>, with KVAREL_DATA_TOOL
# naming the data tool.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
TOOL=$(realpath "${KVAREL_DATA_TOOL:?the data tool}")
e2e_start_display 800x600

# start_viewer <folder> [name] [command]: `kvarel <folder>` (or the shell command line)
# started in the work directory in an 800 x 600 window, which gets the focus.
start_viewer() {
  E2E_RUN=$(realpath "$1")
  printf 'width=800\nheight=600\nfullscreen=n\nlanguage=0\n' >"$E2E_RUN/data/init.txt"
  if [ $# -gt 2 ]; then
    (cd "$E2E_WORK" && exec sh -c "exec $3") >"$E2E_WORK/kvarel.out" 2>"$E2E_WORK/kvarel.err" &
  else
    (cd "$E2E_WORK" && exec "$E2E_KVAREL" "$E2E_RUN") >"$E2E_WORK/kvarel.out" 2>"$E2E_WORK/kvarel.err" &
  fi
  E2E_KVAREL_PID=$!
  e2e_wait_window Kvarel 120
  e2e_focus "$E2E_WINDOW"
}

# fly <folder> <name> [command]: `kvarel <folder>` (or the shell command line) started in
# the work directory; T (the light stops), F (no fog) and S reach its first frame, whose
# picture is <name>_lit.tga; then L gives <name>_unlit.tga, and Escape ends it.
fly() {
  start_viewer "$@"
  e2e_key_down t
  e2e_key_down f
  e2e_take_screenshot "$2_lit"
  e2e_key_up t
  e2e_key_up f
  e2e_key_down l
  e2e_take_screenshot "$2_unlit"
  e2e_key_up l
  e2e_key_down Escape
  e2e_wait_clean_end 60
  e2e_key_up Escape
}

# default_start <folder>: the import's VIEW section taken out, so that the viewer starts
# on the ground at its default pose, as the checks of the lighting and of the ground under
# the sky want. The import's own start looks over the whole terrain from high above; its
# clipping distance holds the near part, and the far terrain shows the rest.
default_start() {
  sed -i '/^VIEW /,/^END/d' "$1/data/kvarel.txt"
  ! grep -q '^VIEW ' "$1/data/kvarel.txt" || e2e_fail "$1 still has its VIEW section"
}

# import <raster> <folder> [options]: the data tool, which must name the folder to fly.
import() {
  (cd "$E2E_WORK" && "$TOOL" import "$@") >"$E2E_WORK/import.out" 2>"$E2E_WORK/import.err" ||
    e2e_fail "import $*: $(cat "$E2E_WORK/import.err")"
  # The command as a shell reads it: the viewer, then the folder as one word.
  local line words
  line=$(tail -n 1 "$E2E_WORK/import.out")
  [ "${line#fly it: }" != "$line" ] && eval "words=(${line#fly it: })" && [ "${#words[@]}" -eq 2 ] &&
    [ "$(basename "${words[0]}")" = kvarel ] && [ "${words[1]}" = "$2" ] ||
    e2e_fail "import $* did not name the command: $line"
}

e2e_step "gdal_translate writes a gentle slope: 257 x 257 cells of 30 m, falling 0.9 m a cell to the east," \
  "and a peak of 4 km in a far corner, so that 8-bit steps are 16 m"
python3 - "$E2E_WORK/slope.asc" <<'PY'
import sys
n = 257
def elevation(i, j):
    return 4100 if (i, j) == (256, 256) else 100 + 0.9 * (256 - i)
rows = [" ".join("%.2f" % elevation(i, j) for i in range(n)) for j in range(n)]
with open(sys.argv[1], "w") as f:
    f.write("ncols 257\nnrows 257\nxllcorner 500000\nyllcorner 5500000\ncellsize 30\nNODATA_value -9999\n")
    f.write("\n".join(rows) + "\n")
PY
gdal_translate -q -a_srs EPSG:32632 -ot Float32 "$E2E_WORK/slope.asc" "$E2E_WORK/slope.tif" || e2e_fail "gdal_translate"

e2e_step "the slope imported twice, 16-bit (chosen) and 8-bit (asked for), eight cells a world unit, one texture"
options=(--world 32 32 --bands 9000 9001 9002 9003)
import slope.tif smooth "${options[@]}"
import slope.tif terraced "${options[@]}" --bits 8
grep -q '^HEIGHT_MAP_16 ' "$E2E_WORK/smooth/data/kvarel.txt" || e2e_fail "the slope is not 16-bit"
grep -q '^HEIGHT_MAP ' "$E2E_WORK/terraced/data/kvarel.txt" || e2e_fail "the 8-bit import is not 8-bit"
default_start "$E2E_WORK/smooth"
default_start "$E2E_WORK/terraced"

e2e_step "kvarel DIR flies both; the 8-bit slope shows contour bands in its lighting, the 16-bit one none"
fly "$E2E_WORK/smooth" smooth
fly "$E2E_WORK/terraced" terraced
[ ! -e "$E2E_WORK/screen00.tga" ] || e2e_fail "a screenshot landed in the starting directory, not in DIR"
# Turns of the lighting along four rows of the ground, from far to near.
turns() { echo "sum(lighting_turns('$1_lit.tga', '$1_unlit.tga', y) for y in (360, 400, 450, 500))"; }
for y in 360 400 450 500; do
  e2e_pictures show "[lighting_turns(n + '_lit.tga', n + '_unlit.tga', $y) for n in ('smooth', 'terraced')]"
done
e2e_pictures check "$(turns smooth) == 0" || e2e_fail "the 16-bit slope's lighting has bands"
e2e_pictures check "$(turns terraced) >= 12" || e2e_fail "the 8-bit slope's lighting shows no contour bands"

e2e_step "the elevation of Luxembourg, heights times ten, draws terrain under the grey sky"
cp "$E2E_REPO/tests/data/elev.tif" "$E2E_WORK/"
import elev.tif lux --exaggerate 10
grep -q '^HEIGHT_MAP_16 ' "$E2E_WORK/lux/data/kvarel.txt" || e2e_fail "Luxembourg is not 16-bit"
grep -q '^EPSG:4326 ' "$E2E_WORK/lux/data/kvarel.txt" || e2e_fail "Luxembourg's georeference names no EPSG:4326"
default_start "$E2E_WORK/lux"
fly "$E2E_WORK/lux" lux
e2e_pictures check "0.2 < share('lux_lit.tga', 'grey') < 0.8" || e2e_fail "no terrain in the picture of Luxembourg"
e2e_pictures check "share('lux_lit.tga', 'grey', (0, 450, 800, 600)) < 0.05" || e2e_fail "sky below the horizon"
e2e_pictures check "differs('lux_lit.tga', 'lux_unlit.tga') > 0.05" || e2e_fail "L changes nothing on Luxembourg"

e2e_step "gdal_translate writes a tile of 200 x 200 cells of 30 m, void but for hills in its north-east" \
  "60 x 60 cells"
python3 - "$E2E_WORK/void.asc" <<'PY'
import math, sys
n = 200
def elevation(i, j):
    if i < 140 or j >= 60:
        return -32768
    return 300 + 120 * math.sin(i / 6.0) * math.cos(j / 7.0)
rows = [" ".join("%.1f" % elevation(i, j) for i in range(n)) for j in range(n)]
with open(sys.argv[1], "w") as f:
    f.write("ncols 200\nnrows 200\nxllcorner 500000\nyllcorner 5500000\ncellsize 30\nNODATA_value -32768\n")
    f.write("\n".join(rows) + "\n")
PY
gdal_translate -q -a_srs EPSG:32632 -ot Int16 "$E2E_WORK/void.asc" "$E2E_WORK/void.tif" || e2e_fail "gdal_translate"

e2e_step "imported into 'void tile': cropped to its data; the printed command, given to a shell, flies it"
import void.tif "void tile" --exaggerate 3
grep -q "cropped to the 60 x 60 pixels at 140, 0" "$E2E_WORK/import.err" || e2e_fail "no crop: $(cat "$E2E_WORK/import.err")"
grep -q "^void.tif: 60 x 60 samples" "$E2E_WORK/import.out" || e2e_fail "not 60 x 60: $(head -n 1 "$E2E_WORK/import.out")"
line=$(tail -n 1 "$E2E_WORK/import.out")
fly "$E2E_WORK/void tile" void "${line#fly it: }"
e2e_pictures check "share('void_lit.tga', 'grey') < 0.8" || e2e_fail "no terrain in the picture of the tile"
e2e_pictures check "differs('void_lit.tga', 'void_unlit.tga') > 0.05" || e2e_fail "L changes nothing on the tile"

e2e_step "Luxembourg resampled to 600 x 880 cells, from the import's own start high over its south edge:" \
  "the far terrain shows all of it beyond the clipping distance, U takes it away and gives it back"
import elev.tif luxfar --cells 600 880 --exaggerate 10
grep -q '^VIEW ' "$E2E_WORK/luxfar/data/kvarel.txt" || e2e_fail "the import wrote no VIEW section"
start_viewer "$E2E_WORK/luxfar"
e2e_key_down t
e2e_key_down f
e2e_take_screenshot far_on
e2e_key_up t
e2e_key_up f
e2e_press_shot u far_off
e2e_press_shot u far_again
e2e_key_down Escape
e2e_wait_clean_end 60
e2e_key_up Escape
# The whole terrain lies beyond the clipping distance: without U the view is sky.
e2e_pictures check "share('far_on.tga', 'grey', (200, 250, 600, 550)) < 0.05" || e2e_fail "no far terrain at the start"
e2e_pictures check "share('far_off.tga', 'grey', (200, 250, 600, 550)) > 0.95" || e2e_fail "U left terrain in view"
e2e_pictures check "same_scene('far_on.tga', 'far_again.tga')" || e2e_fail "U twice does not give the far terrain back"

e2e_step "a flat tile in UTM 32N with a drape warped to EPSG:4326, blue in the north and red in the south:" \
  "the first frame looks over the whole tile from the south, at blue beyond red under the grey sky"
python3 - "$E2E_WORK/flat.asc" "$E2E_WORK/halves.ppm" <<'PY'
import sys
n = 65
with open(sys.argv[1], "w") as f:
    f.write(f"ncols {n}\nnrows {n}\nxllcorner 500000\nyllcorner 5500000\ncellsize 30\n")
    for j in range(n):
        f.write(" ".join(["100"] * n) + "\n")
side = 256
with open(sys.argv[2], "wb") as f:
    f.write(b"P6 %d %d 255\n" % (side, side))
    for j in range(side):
        f.write(bytes([0, 0, 255] if j < side // 2 else [255, 0, 0]) * side)
PY
gdal_translate -q -a_srs EPSG:32632 -ot Float32 "$E2E_WORK/flat.asc" "$E2E_WORK/flat.tif" || e2e_fail "gdal_translate"
gdal_translate -q -of GTiff -a_srs EPSG:32632 -a_ullr 500000 5501950 501950 5500000 "$E2E_WORK/halves.ppm" \
  "$E2E_WORK/halves_utm.tif" || e2e_fail "gdal_translate"
gdalwarp -q -t_srs EPSG:4326 "$E2E_WORK/halves_utm.tif" "$E2E_WORK/halves.tif" || e2e_fail "gdalwarp"
import flat.tif draped --drape halves.tif
grep -q '^  drape: ' "$E2E_WORK/import.out" || e2e_fail "no drape in the summary: $(cat "$E2E_WORK/import.out")"
fly "$E2E_WORK/draped" draped
e2e_pictures check "share('draped_lit.tga', 'blue', (200, 160, 600, 280)) > 0.9" || e2e_fail "the north half is not beyond"
e2e_pictures check "share('draped_lit.tga', 'red', (200, 320, 600, 600)) > 0.9" || e2e_fail "the south half is not in front"
e2e_pictures check "share('draped_lit.tga', 'grey', (0, 20, 800, 120)) > 0.9" || e2e_fail "no sky beyond the far edge"

e2e_step "a folder without a terrain: one line, exit code 1, no window"
mkdir -p "$E2E_WORK/empty"
code=0
(cd "$E2E_WORK" && "$E2E_KVAREL" empty) >"$E2E_WORK/refused.out" 2>"$E2E_WORK/refused.err" || code=$?
[ "$code" -eq 1 ] || e2e_fail "exit code $code"
[ "$(cat "$E2E_WORK/refused.err")" = "kvarel: empty: no data/kvarel.txt in it" ] ||
  e2e_fail "message: $(cat "$E2E_WORK/refused.err")"
[ "$(e2e_window_count Kvarel)" -eq 0 ] || e2e_fail "a window was opened"

echo "PASS"
