# The drape end to end, on the shipped data with a DRAPE section of two BMP tiles, its
# west half red and its east half blue: the start view looks north, so red fills the
# left and blue the right; G shows the ground textures and G again the drape. A
# damaged tile: its boxes during the load, then the ground textures.
# Usage: bash drape_e2e.sh <kvarel binary> <repository root>
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display 800x600

export KVAREL_FONT="$E2E_REPO/data/font.bmp"

# drape_write_tile <file> <r> <g> <b>: an 8 x 8 24-bit BMP of one colour under data/.
drape_write_tile() {
  python3 - "$E2E_RUN/data/$1" "$2" "$3" "$4" <<'PY'
import struct, sys
path, r, g, b = sys.argv[1], *map(int, sys.argv[2:])
pixels = bytes([b, g, r]) * 64
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, 8, 8, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(path, "wb").write(header + info + pixels)
PY
}

# drape_describe: the two tiles over the shipped 256 x 256 grid, before ENDFILE.
drape_describe() {
  sed -i 's/^ENDFILE/DRAPE   two tiles\n2\nwest.bmp\n0\n0\n128\n256\neast.bmp\n128\n0\n128\n256\nEND\nENDFILE/' \
    "$E2E_RUN/data/kvarel.txt"
}

drape_check() {
  e2e_pictures check "$2" || e2e_fail "$1"
}

LEFT="(0, 300, 400, 600)"
RIGHT="(400, 300, 800, 600)"

e2e_step "start with the drape: red on the left (west), blue on the right (east)"
e2e_make_scratch
e2e_write_init 'width=800\nheight=600\nfullscreen=n\nlanguage=0\n'
drape_write_tile west.bmp 220 30 30
drape_write_tile east.bmp 30 30 220
drape_describe
e2e_start_kvarel
e2e_wait_window Kvarel
WINDOW=$E2E_WINDOW
e2e_focus "$WINDOW"
e2e_press_shot t light_stopped
e2e_take_screenshot draped
drape_check "the drape's west half is not red on the left" "share('draped.tga', 'red', $LEFT) > 0.3"
drape_check "the drape's east half is not blue on the right" "share('draped.tga', 'blue', $RIGHT) > 0.3"
drape_check "blue on the left or red on the right" \
  "share('draped.tga', 'blue', $LEFT) < 0.01 and share('draped.tga', 'red', $RIGHT) < 0.01"

e2e_step "G: the ground textures; G again: the drape"
e2e_press_shot g ground
drape_check "G does not show the ground textures" \
  "share('ground.tga', 'red', $LEFT) < 0.01 and share('ground.tga', 'blue', $RIGHT) < 0.01"
e2e_press_shot g draped_again
drape_check "G again does not give the drape back" "differs('draped.tga', 'draped_again.tga') < 0.005"
e2e_key_down Escape
e2e_wait_exit 60
e2e_key_up Escape

e2e_step "a damaged tile: its boxes during the load, then the ground textures"
printf 'BM damaged' > "$E2E_RUN/data/east.bmp"
rm -f "$E2E_RUN"/screen*.tga
e2e_start_kvarel
for caption in Error data/east.bmp Prehoz; do e2e_answer_box "$caption" ok 120; done
e2e_wait_window Kvarel
WINDOW=$E2E_WINDOW
e2e_focus "$WINDOW"
e2e_take_screenshot dropped
drape_check "a drape with a damaged tile is still drawn" \
  "share('dropped.tga', 'red', $LEFT) < 0.01 and share('dropped.tga', 'blue', $RIGHT) < 0.01"
e2e_key_down Escape
e2e_wait_exit 60
e2e_key_up Escape
echo "PASS"
