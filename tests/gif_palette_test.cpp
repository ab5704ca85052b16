// A GIF frame's palette: few colours kept as they are, many cut into 256 of the frame's
// own, every pixel's index the right way up.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "video/gif_palette.h"

namespace {

uint32_t colorAt(const std::vector<unsigned char>& pixels, size_t i) {
    return 0xff000000u | uint32_t(pixels[3 * i]) << 16 | uint32_t(pixels[3 * i + 1]) << 8 | pixels[3 * i + 2];
}

}  // namespace

// Two rows of three colours, bottom row first: each colour its own entry, the top row's
// indices first.
TEST(GifPalette, FewColoursAreKeptAsTheyAre) {
    const std::vector<unsigned char> pixels = {10, 20, 30, 200, 100, 0,   0, 0,   255,
                                               255, 255, 255, 10, 20, 30, 90, 180, 60};
    std::vector<uint8_t> indices(2 * 4);
    const GifPalette palette = paletteOfFrame(pixels.data(), 3, 2, indices.data(), 4);
    EXPECT_EQ(palette.size, 5);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(palette.colors[indices[size_t(y * 4 + x)]], colorAt(pixels, size_t((1 - y) * 3 + x)))
                << x << ", " << y;
    for (int i = palette.size; i < 256; ++i) EXPECT_EQ(palette.colors[i], 0xff000000u);
}

// A frame of every grey and a ramp of reds, each pixel within a histogram cell of its
// colour; a frame of noise, 256 colours.
TEST(GifPalette, ManyColoursAreCutInto256OfTheFrames) {
    const int width = 256, height = 4;
    std::vector<unsigned char> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char v = static_cast<unsigned char>(x);
            y < 2 ? pixels.insert(pixels.end(), {v, v, v}) : pixels.insert(pixels.end(), {v, 0, 0});
        }
    std::vector<uint8_t> indices(size_t(width) * height);
    const GifPalette palette = paletteOfFrame(pixels.data(), width, height, indices.data(), width);
    EXPECT_EQ(palette.size, 63) << "32 levels of grey and 32 of red in the histogram, black in both";
    for (size_t i = 0; i < indices.size(); ++i) {
        const size_t source = (size_t(height) - 1 - i / width) * width + i % width;
        const uint32_t want = colorAt(pixels, source), got = palette.colors[indices[i]];
        for (int shift : {0, 8, 16}) EXPECT_LE(std::abs(int((want >> shift) & 255) - int((got >> shift) & 255)), 7);
    }
    std::vector<unsigned char> noise(3 * 64 * 64);
    uint32_t state = 1;
    for (unsigned char& byte : noise) byte = static_cast<unsigned char>((state = state * 1664525u + 1013904223u) >> 24);
    std::vector<uint8_t> noiseIndices(64 * 64);
    EXPECT_EQ(paletteOfFrame(noise.data(), 64, 64, noiseIndices.data(), 64).size, 256);
}
