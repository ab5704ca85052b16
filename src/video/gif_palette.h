// A GIF frame's 256 colours, made from the frame's own pixels by median cut, and the
// frame's pixels as indices into them.
#pragma once

#include <cstdint>
#include <vector>

struct GifPalette {
    uint32_t colors[256] = {};  // 0xAARRGGBB, every one opaque; unused ones black
    int size = 0;               // colours in use
};

// The palette of width x height RGB pixels (3 bytes each, rows without padding, bottom
// row first as glReadPixels gives them), and each pixel's index, top row first, in
// `indices` whose rows are `stride` bytes apart. The colours are cut into at most 256
// boxes of similar colours, the one of most pixels at each cut, each box the mean of its pixels.
GifPalette paletteOfFrame(const unsigned char* pixels, int width, int height, uint8_t* indices, int stride);
