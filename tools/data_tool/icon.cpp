/*
 * Draws the icon by asking, for many points of the unit square, which colour lies there, so the
 * same picture comes out at any pixel size. iconPng averages a grid of such samples for each pixel
 * and hands the RGBA rows to encodePng. sampleAt decides a point by the first test that fits:
 * outside the tile, above the ridge, then down through the height bands.
 */
#include "icon.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "format/png.h"
#include "image_files.h"

namespace {

const int Subsamples = 4;  // a side: 16 samples a pixel smooth the edges

struct Sample {
    Colour colour;
    double alpha;
};

// The ridge's height over the tile's width, 0 at the bottom, 1 at the top.
double ridgeHeight(double x) {
    // The amplitudes add up to 0.24, so the ridge stays between 0.26 and 0.74.
    return 0.5 + 0.16 * std::sin(x * 6.0 - 1.2) + 0.06 * std::sin(x * 15.0 + 1.3) + 0.02 * std::sin(x * 37.0);
}

bool insideRoundedTile(double x, double y) {
    const double radius = 0.18;
    // The nearest point of the inner square: only corners are cut, as (0, 0) lies 0.25 from (0.18,
    // 0.18).
    const double cx = std::fmin(std::fmax(x, radius), 1 - radius);
    const double cy = std::fmin(std::fmax(y, radius), 1 - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// x right and y up, both 0 ... 1 over the tile.
Sample sampleAt(double x, double y) {
    if (!insideRoundedTile(x, y)) return {{0, 0, 0}, 0};
    const double ridge = ridgeHeight(x);
    if (y > ridge) {
        const double sunDistance = std::hypot(x - 0.26, y - 0.78);
        if (sunDistance < 0.09) return {{1.0, 0.93, 0.62}, 1};
        return {blend({0.62, 0.8, 0.97}, {0.16, 0.36, 0.72}, y), 1};
    }
    if (y > 0.56) return {{0.96, 0.97, 1.0}, 1};  // snow
    if (y > 0.36) return {blend({0.42, 0.38, 0.33}, {0.6, 0.57, 0.52}, (y - 0.36) / 0.2), 1};  // rock
    return {blend({0.2, 0.45, 0.16}, {0.36, 0.58, 0.22}, y / 0.36), 1};  // grass
}

}  // namespace

std::string iconPng(int size) {
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column) {
            double r = 0, g = 0, b = 0, alpha = 0;
            for (int sy = 0; sy < Subsamples; ++sy)
                for (int sx = 0; sx < Subsamples; ++sx) {
                    const double x = (column + (sx + 0.5) / Subsamples) / size;
                    // Rows count downwards while y points up.
                    const double y = 1 - (row + (sy + 0.5) / Subsamples) / size;
                    const Sample s = sampleAt(x, y);
                    // Weighted by alpha, so samples outside the tile do not darken its edge.
                    r += s.colour.r * s.alpha;
                    g += s.colour.g * s.alpha;
                    b += s.colour.b * s.alpha;
                    alpha += s.alpha;
                }
            uint8_t* p = &rgba[(static_cast<size_t>(row) * size + column) * 4];
            // Colour without the coverage (straight alpha, as PNG keeps it).
            p[0] = alpha > 0 ? toByte(r / alpha) : 0;
            p[1] = alpha > 0 ? toByte(g / alpha) : 0;
            p[2] = alpha > 0 ? toByte(b / alpha) : 0;
            p[3] = toByte(alpha / (Subsamples * Subsamples));
        }
    return encodePng(size, size, rgba.data());
}
