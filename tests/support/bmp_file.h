// Small BMP fixtures written by the tests themselves: the 24-bit uncompressed files that
// the image reader, the font and the terrain textures load.
#pragma once

#include <cstdint>
#include <string>

// A bottom-up 24-bit BMP of width x height; `rows` holds the pixel rows as stored, each
// padded to four bytes.
std::string bmpFile(int width, int height, const std::string& rows);

// A 24-bit BMP whose every colour byte is `level` (0 black, 255 white).
std::string greyBmp(int width, int height, uint8_t level);

// A 2 x 2 BMP with a different colour in every pixel.
std::string tinyBmp();
