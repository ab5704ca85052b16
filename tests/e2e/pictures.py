"""Pictures of the viewer for the end-to-end tests: window grabs through Xlib, the
viewer's own TGA screenshots, comparisons of two pictures, colour and brightness counts
and the statistics numbers read back by matching the glyphs of data/font.bmp.

    pictures.py grab <window id> <file>     the window's pixels as raw RGB, top row first
    pictures.py check <expression>          exits with 1 unless the expression is true
    pictures.py show <expression>           prints the value

Expressions see the functions below; pictures are named by file (relative to the
working directory): *.tga is a screenshot, anything else a grab. The font is read
from $KVAREL_FONT.
"""
import ast
import ctypes
import os
import sys

W, H = 800, 600


# --- reading pictures -----------------------------------------------------------

def grab(window, name):
    """Writes the window's 800 x 600 pixels to the file as RGB, top row first."""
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
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    image = x11.XGetImage(display, int(window, 0), 0, 0, W, H, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        sys.exit("XGetImage failed")
    img = image.contents
    if img.bits_per_pixel != 32:
        sys.exit("unexpected %d bits per pixel" % img.bits_per_pixel)
    out = bytearray(W * H * 3)
    base = ctypes.addressof(img.data.contents)
    for y in range(H):
        row = ctypes.string_at(base + y * img.bytes_per_line, W * 4)
        # BGRX to RGB
        out[3 * W * y + 0:3 * W * (y + 1):3] = row[2::4]
        out[3 * W * y + 1:3 * W * (y + 1):3] = row[1::4]
        out[3 * W * y + 2:3 * W * (y + 1):3] = row[0::4]
    with open(name, "wb") as f:
        f.write(bytes(out))
    x11.XCloseDisplay(display)


_pictures = {}


def picture(name):
    """RGB bytes, top row first, of a grab or a screenshot."""
    if name not in _pictures:
        data = open(name, "rb").read()
        if name.endswith(".tga"):
            if len(data) != 18 + W * H * 3:
                sys.exit("%s: %d bytes" % (name, len(data)))
            rows = data[18:]
            out = bytearray(W * H * 3)
            for y in range(H):
                row = rows[(H - 1 - y) * W * 3:(H - y) * W * 3]
                out[3 * W * y + 0:3 * W * (y + 1):3] = row[2::3]
                out[3 * W * y + 1:3 * W * (y + 1):3] = row[1::3]
                out[3 * W * y + 2:3 * W * (y + 1):3] = row[0::3]
            data = bytes(out)
        if len(data) != W * H * 3:
            sys.exit("%s: %d bytes" % (name, len(data)))
        _pictures[name] = data
    return _pictures[name]


def pixels(name, box, step=1):
    """(r, g, b) of the box (x0, y0, x1, y1), every step-th pixel in both directions."""
    img = picture(name)
    x0, y0, x1, y1 = box
    for y in range(y0, y1, step):
        row = img[3 * W * y:3 * W * (y + 1)]
        for x in range(x0, x1, step):
            yield row[3 * x], row[3 * x + 1], row[3 * x + 2]


# --- comparisons and counts -----------------------------------------------------

# The screenshots carry the frame rate in the top-left corner: scene comparisons
# leave out the top row of text.
SCENE = (0, 16, W, H)


def differs(a, b, box=SCENE):
    """Share of the box's pixels (every second one) that clearly differ between two pictures."""
    pa = pixels(a, box, 2)
    pb = pixels(b, box, 2)
    changed = total = 0
    for (r1, g1, b1), (r2, g2, b2) in zip(pa, pb):
        total += 1
        if abs(r1 - r2) + abs(g1 - g2) + abs(b1 - b2) > 45:
            changed += 1
    return changed / total


def same_scene(a, b):
    """Whether two pictures are equal byte for byte below the top row of text."""
    return picture(a)[3 * W * SCENE[1]:] == picture(b)[3 * W * SCENE[1]:]


KINDS = {
    "yellow": lambda r, g, b: r >= 200 and g >= 200 and b <= 90,
    "blue": lambda r, g, b: b >= r + 40 and b >= g + 15,
    "red": lambda r, g, b: r >= g + 40 and r >= b + 40,
    # the clear colour (0.6, 0.6, 0.6)
    "grey": lambda r, g, b: abs(r - 153) <= 2 and abs(g - 153) <= 2 and abs(b - 153) <= 2,
}


def share(name, kind, box=SCENE):
    """Share of the box's pixels (every second one) of a colour kind."""
    test = KINDS[kind]
    hits = total = 0
    for r, g, b in pixels(name, box, 2):
        total += 1
        if test(r, g, b):
            hits += 1
    return hits / total


def bright(name, box):
    """Number of the box's pixels (every one) that are near white in all three channels."""
    return sum(1 for r, g, b in pixels(name, box) if min(r, g, b) >= 230)


def median(name, box):
    """Median brightness (mean of the channels, every second pixel) of the box."""
    values = sorted((r + g + b) / 3 for r, g, b in pixels(name, box, 2))
    return values[len(values) // 2]


def header(name):
    """The first 18 bytes of a file: the header of a TGA screenshot."""
    with open(name, "rb") as f:
        return f.read(18)


def fog_distance(name, box=SCENE):
    """Mean distance (sum over the channels, every second pixel) of the box's pixels from
    the clear and fog colour: fog pulls the far terrain towards it."""
    total = count = 0
    for r, g, b in pixels(name, box, 2):
        total += abs(r - 153) + abs(g - 153) + abs(b - 153)
        count += 1
    return total / count


def lighting_turns(lit, unlit, y, threshold=0.01, rows=4):
    """Turns of the lighting along row y: the brightness of the lit picture over that of
    the unlit one (so that the texture cancels), summed over `rows` rows, counted each
    time it turns back by more than `threshold` from its last extreme. Smooth lighting
    has none; each contour band of a terraced slope adds two."""
    a, b = picture(lit), picture(unlit)
    profile = []
    for x in range(W):
        over = under = 0
        for row in range(y, y + rows):
            i = 3 * (W * row + x)
            over += a[i] + a[i + 1] + a[i + 2]
            under += b[i] + b[i + 1] + b[i + 2]
        if under:
            profile.append(over / under)
    turns, extreme, direction = 0, profile[0], 0
    for v in profile[1:]:
        if direction >= 0 and v < extreme - threshold:
            turns, extreme, direction = turns + (direction > 0), v, -1
        elif direction <= 0 and v > extreme + threshold:
            turns, extreme, direction = turns + (direction < 0), v, 1
        elif direction > 0:
            extreme = max(extreme, v)
        elif direction < 0:
            extreme = min(extreme, v)
    return turns


# --- statistics text -----------------------------------------------------------

# A glyph cell is 16 pixels square, but glyphs advance by 11 and lie in the left 11.
CELL_WIDTH, CELL_HEIGHT = 11, 16
CHARACTERS = "".join(chr(c) for c in range(32, 127))
_glyphs = {}


def glyphs():
    """Coverage (0 to 1 per pixel, rows of the cell's left part) of every character of
    set 0, cut from the font image: glyph c - 32 in a grid of 16 x 16 cells."""
    if not _glyphs:
        data = open(os.environ["KVAREL_FONT"], "rb").read()
        offset = int.from_bytes(data[10:14], "little")
        width = int.from_bytes(data[18:22], "little", signed=True)
        height = int.from_bytes(data[22:26], "little", signed=True)
        stride = (width * 3 + 3) // 4 * 4
        cell = width // 16
        for c in CHARACTERS:
            n = ord(c) - 32
            cx, cy = (n % 16) * cell, (n // 16) * cell
            rows = []
            for y in range(CELL_HEIGHT):
                i = offset + (height - 1 - (cy + y)) * stride + 3 * cx
                rows.append([min(data[i + 3 * x:i + 3 * x + 3]) / 255 for x in range(CELL_WIDTH)])
            _glyphs[c] = rows
    return _glyphs


def character_at(name, x0, y0):
    """The character whose glyph best explains the cell at (x0, y0). The glyph is added
    over the picture (white where the glyph is white), so over a plain background b a
    pixel shows b + t * (255 - b) for glyph coverage t; b is the cell's median."""
    img = picture(name)
    values = [[sum(img[3 * (W * (y0 + y) + x0 + x):3 * (W * (y0 + y) + x0 + x) + 3]) / 3
               for x in range(CELL_WIDTH)] for y in range(CELL_HEIGHT)]
    ordered = sorted(v for row in values for v in row)
    background = ordered[len(ordered) // 2]
    if background > 200:
        sys.exit("%s: the background at (%d, %d) is too bright to read text on" % (name, x0, y0))
    coverage = [[min(1.0, max(0.0, (v - background) / (255 - background))) for v in row] for row in values]
    scores = sorted((sum(abs(coverage[y][x] - glyph[y][x]) for y in range(CELL_HEIGHT) for x in range(CELL_WIDTH)), c)
                    for c, glyph in glyphs().items())
    (best, c), (second, _) = scores[0], scores[1]
    if best > 2.0 or second - best < 1.0:
        sys.exit("%s: no clear glyph at (%d, %d): %s" % (name, x0, y0, scores[:3]))
    return c


def text_at(name, column, row, length):
    """The text of the given length printed at (column, row)."""
    return "".join(character_at(name, 11 * (column + k), 16 * row) for k in range(length))


def number_at(name, column, row):
    """The number printed at (column, row), which ends at the first space."""
    text = ""
    for k in range(16):
        c = character_at(name, 11 * (column + k), 16 * row)
        if c == " ":
            break
        text += c
    try:
        return float(text)
    except ValueError:
        sys.exit("%s: \"%s\" at column %d, row %d is no number" % (name, text, column, row))


def show_calls(expression):
    """Prints the value of every helper call in the expression, to see how far off it was."""
    for node in ast.walk(ast.parse(expression, mode="eval")):
        if isinstance(node, ast.Call):
            call = ast.unparse(node)
            print("      ", call, "=", eval(call))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "grab":
        grab(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] in ("check", "show"):
        result = eval(sys.argv[2])
        print("   ", sys.argv[2], "->", result)
        if sys.argv[1] == "check" and not result:
            show_calls(sys.argv[2])
            sys.exit(1)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
