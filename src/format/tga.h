// TGA: the uncompressed 24-bit true-colour file the screenshots are written as, its
// header and its pixel order.
#pragma once

#include <cstddef>

const size_t TgaHeaderSize = 18;

// A whole TGA file of width x height pixels in `file`: its TgaHeaderSize first bytes
// receive the header, the RGB pixels after them (bottom row first, as GL reads them)
// are turned into TGA's blue, green, red in place.
void encodeTgaInPlace(unsigned char* file, int width, int height);
