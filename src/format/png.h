// PNG: the writer of the icon's file, 8-bit RGBA, its image data in stored (not
// compressed) deflate blocks, so that the same pixels always give the same bytes.
#pragma once

#include <cstdint>
#include <string>

// A whole PNG file of width x height pixels; rgba holds 4 bytes a pixel, top row first.
std::string encodePng(int width, int height, const uint8_t* rgba);
