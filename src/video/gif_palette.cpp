// Median cut over a histogram of 5 bits a channel: small enough to make for every
// frame, fine enough that a palette keeps the frame's gradients, and no fixed palette's
// banding.

#include "video/gif_palette.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

const int Levels = 32;  // of each channel in the histogram
const int Cells = Levels * Levels * Levels;

int cellOf(const unsigned char* rgb) { return (rgb[0] >> 3) << 10 | (rgb[1] >> 3) << 5 | (rgb[2] >> 3); }
int channelOf(int cell, int channel) { return (cell >> (10 - 5 * channel)) & 31; }

struct Histogram {
    std::vector<uint32_t> count = std::vector<uint32_t>(Cells);
    std::vector<std::array<uint64_t, 3>> sum = std::vector<std::array<uint64_t, 3>>(Cells);
    std::vector<int> used;  // the cells with pixels
};

// A box of cells, with its widest channel and the pixels in it.
struct Box {
    std::vector<int> cells;
    uint64_t pixels = 0;
    int widest = 0;
    int range = 0;
};

Box boxOf(std::vector<int> cells, const Histogram& histogram) {
    Box box;
    int low[3] = {31, 31, 31}, high[3] = {0, 0, 0};
    for (int cell : cells) {
        box.pixels += histogram.count[cell];
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], channelOf(cell, c));
            high[c] = std::max(high[c], channelOf(cell, c));
        }
    }
    for (int c = 0; c < 3; ++c) {
        if (high[c] - low[c] > box.range) {
            box.range = high[c] - low[c];
            box.widest = c;
        }
    }
    box.cells = std::move(cells);
    return box;
}

// The box of most pixels that can still be cut, cut at the median of its widest channel.
bool cutOnce(std::vector<Box>& boxes, const Histogram& histogram) {
    auto target = boxes.end();
    for (auto box = boxes.begin(); box != boxes.end(); ++box)
        if (box->range > 0 && (target == boxes.end() || box->pixels > target->pixels)) target = box;
    if (target == boxes.end()) return false;
    std::vector<int> cells = std::move(target->cells);
    const int channel = target->widest;
    std::sort(cells.begin(), cells.end(),
              [channel](int a, int b) { return channelOf(a, channel) < channelOf(b, channel); });
    const uint64_t half = target->pixels / 2;
    uint64_t below = 0;
    size_t cut = 1;
    while (cut < cells.size() - 1 && below + histogram.count[cells[cut - 1]] < half)
        below += histogram.count[cells[cut++ - 1]];
    // Never between two cells of the same level, so that both halves are smaller boxes.
    while (cut < cells.size() && channelOf(cells[cut], channel) == channelOf(cells[cut - 1], channel)) ++cut;
    if (cut == cells.size()) {
        cut = 1;
        while (channelOf(cells[cut], channel) == channelOf(cells[0], channel)) ++cut;
    }
    std::vector<int> upper(cells.begin() + std::ptrdiff_t(cut), cells.end());
    cells.resize(cut);
    *target = boxOf(std::move(cells), histogram);
    boxes.push_back(boxOf(std::move(upper), histogram));
    return true;
}

uint32_t opaque(uint64_t r, uint64_t g, uint64_t b) { return 0xff000000u | uint32_t(r << 16 | g << 8 | b); }

}  // namespace

GifPalette paletteOfFrame(const unsigned char* pixels, int width, int height, uint8_t* indices, int stride) {
    Histogram histogram;
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* rgb = pixels + 3 * i;
        const int cell = cellOf(rgb);
        if (histogram.count[cell]++ == 0) histogram.used.push_back(cell);
        for (int c = 0; c < 3; ++c) histogram.sum[cell][c] += rgb[c];
    }
    std::vector<Box> boxes{boxOf(histogram.used, histogram)};
    while (boxes.size() < 256 && cutOnce(boxes, histogram)) {
    }
    GifPalette palette;
    std::vector<uint8_t> indexOfCell(Cells);
    for (const Box& box : boxes) {
        std::array<uint64_t, 3> sum = {0, 0, 0};
        for (int cell : box.cells) {
            for (int c = 0; c < 3; ++c) sum[c] += histogram.sum[cell][c];
            indexOfCell[cell] = uint8_t(palette.size);
        }
        const uint64_t half = box.pixels / 2;
        palette.colors[palette.size++] = opaque((sum[0] + half) / box.pixels, (sum[1] + half) / box.pixels,
                                                (sum[2] + half) / box.pixels);
    }
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = pixels + size_t(height - 1 - y) * size_t(width) * 3;
        uint8_t* out = indices + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x) out[x] = indexOfCell[cellOf(row + 3 * x)];
    }
    for (int i = palette.size; i < 256; ++i) palette.colors[i] = opaque(0, 0, 0);
    return palette;
}
