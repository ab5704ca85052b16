// JPEG: files decoded with libjpeg into RGB images bottom row first, and pictures
// encoded as baseline JPEG for the data tool. The only code that names libjpeg.
#pragma once

#include <cstdint>
#include <string>

#include "format/rgb_image.h"

// The reason a file that cannot be opened is refused with ("Unable to load JPG File!").
extern const char* const JpegUnopenedFile;

// Null for a file that cannot be opened or decoded, and for a picture larger than its
// file can hold; reason then says why, or stays empty where libjpeg gave none (an
// unsupported colour space, memory running out for the flipped copy). A side above
// 16384 pixels comes out halved or quartered.
RgbImage* decodeJpegFile(const char* path, std::string& reason);

// RGB, 3 bytes a pixel, top row first; optimised Huffman tables.
std::string encodeJpeg(int width, int height, const uint8_t* rgb, int quality);
