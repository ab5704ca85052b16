# The overlay end to end: S writes screen00.tga of the configured size with only the
# frame rate in its top-left corner; H darkens all but the top 45 pixels; Ctrl+L turns
# the help page Slovak; a damaged ground texture ends the program with its messages.
# Usage: bash overlay_e2e.sh <kvarel binary> <repository root>
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display 800x600
e2e_watch_root

# overlay_grab <window> <file>: the window's pixels as raw RGB rows, top row first.
overlay_grab() {
  python3 - "$1" "$2" <<'PYEOF'
import ctypes
import sys

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = x11.XOpenDisplay(None)
window = int(sys.argv[1], 0)
image = x11.XGetImage(display, window, 0, 0, 800, 600, 0xFFFFFFFF, 2)  # ZPixmap
if not image:
    sys.exit("XGetImage failed")
img = image.contents
assert img.bits_per_pixel == 32, img.bits_per_pixel
out = bytearray()
for y in range(img.height):
    row = ctypes.string_at(ctypes.addressof(img.data.contents) + y * img.bytes_per_line, img.width * 4)
    for x in range(img.width):
        b, g, r = row[4 * x], row[4 * x + 1], row[4 * x + 2]
        out += bytes((r, g, b))
open(sys.argv[2], "wb").write(bytes(out))
x11.XCloseDisplay(display)
PYEOF
}

# overlay_check <python expression>: evaluated with the helpers below; fails the
# script when it is false. rgb(file) reads a grab; tga(file) a screenshot (top row
# first after reading); bright(img, x0, y0, x1, y1) counts near-white pixels;
# median(img, x0, y0, x1, y1) is the median brightness of a box.
overlay_check() {
  local description=$1 expression=$2
  (cd "$E2E_WORK" && python3 - "$expression" <<'PYEOF'
import struct
import sys

W, H = 800, 600


def rgb(name):
    data = open(name, "rb").read()
    assert len(data) == W * H * 3, len(data)
    return data


def tga(name):
    data = open(name, "rb").read()
    pixels = data[18:]
    rows = [pixels[(H - 1 - y) * W * 3:(H - y) * W * 3] for y in range(H)]
    out = bytearray()
    for row in rows:
        for x in range(W):
            b, g, r = row[3 * x:3 * x + 3]
            out += bytes((r, g, b))
    return bytes(out)


def pixel(img, x, y):
    i = 3 * (y * W + x)
    return img[i], img[i + 1], img[i + 2]


def bright(img, x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if min(pixel(img, x, y)) >= 230)


def median(img, x0, y0, x1, y1):
    values = sorted(sum(pixel(img, x, y)) / 3 for y in range(y0, y1, 2) for x in range(x0, x1, 2))
    return values[len(values) // 2]


def header(name):
    return open(name, "rb").read(18)


result = eval(sys.argv[1])
print("   ", sys.argv[1], "->", result)
sys.exit(0 if result else 1)
PYEOF
  ) || e2e_fail "$description"
}

e2e_step "S writes screen00.tga of the configured size with the frame rate at the top left"
e2e_make_scratch
e2e_write_init 'width=800\nheight=600\nfullscreen=n\nlanguage=0\n'
e2e_start_kvarel
e2e_wait_window Kvarel
window=$E2E_WINDOW
e2e_focus "$window"
# Keys wait in the queue during loading; S stays down until the picture exists.
e2e_key_down s
for i in $(seq 1200); do
  [ -s "$E2E_RUN/screen00.tga" ] && break
  e2e_kvarel_running || e2e_fail "kvarel ended before the screenshot"
  sleep 0.1
done
e2e_key_up s
sleep 0.5
[ -s "$E2E_RUN/screen00.tga" ] || e2e_fail "no screen00.tga"
cp "$E2E_RUN/screen00.tga" "$E2E_WORK/shot.tga"
overlay_check "the screenshot's size" "len(open('shot.tga','rb').read()) == 18 + 800 * 600 * 3"
overlay_check "the screenshot's header" \
  "header('shot.tga') == bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x03, 0x58, 0x02, 24, 0])"
overlay_check "the frame rate in the top-left corner" "bright(tga('shot.tga'), 0, 0, 50, 16) > 10"
overlay_check "no other text in the picture" \
  "bright(tga('shot.tga'), 0, 17, 300, 112) == 0 and bright(tga('shot.tga'), 600, 0, 800, 80) == 0"
[ ! -e "$E2E_RUN/screen01.tga" ] || e2e_fail "one press wrote more than one picture"

e2e_step "H darkens everything below the top 45 pixels"
overlay_grab "$window" "$E2E_WORK/plain.rgb"
e2e_key_down h
sleep 1.5
overlay_grab "$window" "$E2E_WORK/help_en.rgb"
overlay_check "the picture below 45 pixels is darkened" \
  "median(rgb('help_en.rgb'), 0, 60, 800, 600) < 0.6 * median(rgb('plain.rgb'), 0, 60, 800, 600)"
overlay_check "the top 45 pixels keep their brightness" \
  "median(rgb('help_en.rgb'), 0, 0, 800, 44) > 0.9 * median(rgb('plain.rgb'), 0, 0, 800, 44)"

e2e_step "Ctrl+L turns the help page Slovak"
# English row 5 "Controls:" ends at column 19; the Slovak "Pouzivane klavesy:" runs on.
overlay_check "English row 5 ends early" "bright(rgb('help_en.rgb'), 225, 81, 300, 95) < 5"
e2e_key_down ctrl
e2e_key_down l
sleep 1
e2e_key_up l
e2e_key_up ctrl
sleep 1
overlay_grab "$window" "$E2E_WORK/help_sk.rgb"
e2e_key_up h
overlay_check "Slovak row 5 is longer" "bright(rgb('help_sk.rgb'), 225, 81, 300, 95) > 20"
overlay_check "the help page changed" "rgb('help_sk.rgb')[3 * 800 * 60:] != rgb('help_en.rgb')[3 * 800 * 60:]"
overlay_check "still darkened" \
  "median(rgb('help_sk.rgb'), 0, 60, 800, 600) < 0.6 * median(rgb('plain.rgb'), 0, 60, 800, 600)"
e2e_kvarel_running || e2e_fail "kvarel ended"
e2e_key_down Escape
e2e_wait_exit 120
e2e_key_up Escape

e2e_step "a damaged ground texture: its messages, the scene error, a clean end"
e2e_make_scratch
e2e_write_init 'width=800\nheight=600\nfullscreen=n\n'
head -c 300 "$E2E_RUN/data/grass.jpg" >"$E2E_WORK/grass.head"
{ cat "$E2E_WORK/grass.head"; head -c 4000 /dev/zero | tr '\0' '\377'; } >"$E2E_RUN/data/grass.jpg"
e2e_start_kvarel
e2e_answer_box "Error" ok 120
e2e_answer_box "data/grass.jpg" ok 60
e2e_answer_box "ERROR" ok 60
e2e_wait_exit 60
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
[ "$(e2e_window_count Kvarel)" -eq 0 ] || e2e_fail "a window is left"
echo "PASS"
