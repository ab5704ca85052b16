// RgbImage: the decoded picture the image readers return, rows of RGB bytes, and its
// release.
#pragma once

#include <cstdint>
#include <cstdlib>

struct RgbImage {
    int width = 0;
    int height = 0;
    uint8_t* pixels = nullptr;  // height rows of width x 3 bytes, bottom row first
};

inline void freeImage(RgbImage* image) {
    if (!image) return;
    std::free(image->pixels);
    delete image;
}
