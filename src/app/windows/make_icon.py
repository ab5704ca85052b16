#!/usr/bin/env python3
"""Draws the viewer's icon, a green ridge with snow under a blue sky, at the sizes
Windows shows (16 to 64 pixels), into one .ico file of 32-bit pictures. The same
output on every run: the build makes it instead of keeping a binary file."""
import math
import struct
import sys

SIZES = (16, 24, 32, 48, 64)


def ridge(u):
    """The ridge's height as a fraction of the picture from its top, at u across."""
    return 0.52 + 0.16 * math.sin(2 * math.pi * (1.1 * u + 0.1)) + 0.07 * math.sin(2 * math.pi * (2.9 * u + 0.4))


def pixel(size, x, y):
    """The pixel's blue, green, red and alpha; y runs down."""
    u, v = (x + 0.5) / size, (y + 0.5) / size
    if x in (0, size - 1) or y in (0, size - 1):
        return (40, 40, 40, 255)  # a dark edge, to stand out on any background
    top = ridge(u)
    if v < top:
        light = v / top
        return (round(230 - 60 * light), round(150 + 60 * light), round(70 + 80 * light), 255)
    if top < 0.45 and v < top + 0.06:
        return (245, 245, 245, 255)  # snow on the high parts
    depth = (v - top) / (1 - top)
    return (round(40 - 20 * depth), round(150 - 70 * depth), round(60 - 30 * depth), 255)


def picture(size):
    """A BITMAPINFOHEADER picture as .ico files hold it: twice the height for the colour
    rows and the mask's, bottom row first, and an all-clear mask (alpha decides)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b"".join(bytes(c for x in range(size) for c in pixel(size, x, y)) for y in reversed(range(size)))
    mask_row = ((size + 31) // 32) * 4
    return header + rows + bytes(mask_row * size)


def icon():
    pictures = [picture(size) for size in SIZES]
    data = struct.pack("<HHH", 0, 1, len(SIZES))
    offset = 6 + 16 * len(SIZES)
    for size, bits in zip(SIZES, pictures):
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(bits), offset)
        offset += len(bits)
    return data + b"".join(pictures)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(icon())
