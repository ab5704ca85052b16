#include "landscape.h"

#include <cmath>

#include "noise.h"

namespace {

// Where the noise is read, chosen so that the start pose at the centre of the map
// stands on a rise above the valley fog, looking across a valley at a snowy range.
const double StartX = 0.98;
const double StartZ = 0.14;

// Unshaped relief at a point of the unit square: smooth rolling ground, cut by
// meandering valleys along the zero lines of a second noise, with ridged ranges
// rising only where the ground is already high. Fine detail grows with height, so
// the lowlands stay plains and the ranges stay rugged.
double rawRelief(double x, double y, int octaves, uint32_t seed)
{
    double wx = x + 0.08 * fractalNoise2(x * 1.7 + 4.2, y * 1.7 + 1.3, 3, 0.5, seed + 11);
    double wy = y + 0.08 * fractalNoise2(x * 1.7 - 7.8, y * 1.7 + 5.9, 3, 0.5, seed + 23);
    double ground = fractalNoise2(wx * 1.8, wy * 1.8, 4, 0.42, seed + 37);
    double mountains = smoothStep(0.05, 0.45, ground);
    double ranges = ridgedNoise2(wx * 2.6, wy * 2.6, octaves, seed + 53);
    double rough = fractalNoise2(wx * 12, wy * 12, octaves - 3, 0.5, seed + 61);
    double river = std::fabs(fractalNoise2(wx * 1.4 + 2.5, wy * 1.4 - 6.1, 3, 0.45, seed + 71));
    double valley = smoothStep(0.0, 0.12, river);
    double h = ground + mountains * ranges * ranges * ranges * 2.2 + (0.015 + 0.05 * mountains) * rough;
    return h - (1 - valley) * (0.25 - 0.2 * mountains);
}

// Share of the map below a height, mapped to the height it gets: steep at the top
// end for the few peaks, gentle through the middle for broad plains.
double heightOfShare(double q)
{
    return 0.71 * q + 0.29 * std::pow(q, 22.0);
}

}  // namespace

std::vector<uint8_t> generateHeightMap(int cells, uint32_t seed)
{
    const int samples = cells + 1;
    // Bigger maps show more of the same landscape and detail down to a few cells.
    const double extent = std::sqrt(cells / 256.0);
    int octaves = 1;
    while ((1 << octaves) * 2.2 * extent < samples / 3.0) ++octaves;

    std::vector<double> relief(static_cast<size_t>(samples) * samples);
    double low = 1e300, high = -1e300;
    for (int j = 0; j < samples; ++j) {
        for (int i = 0; i < samples; ++i) {
            double h = rawRelief(i * extent / cells + StartX, j * extent / cells + StartZ, octaves, seed);
            relief[static_cast<size_t>(j) * samples + i] = h;
            if (h < low) low = h;
            if (h > high) high = h;
        }
    }

    // Equalise through a fine histogram, then give each share its height, so the
    // amount of sand, grass, rock and snow does not depend on the noise's luck.
    const int bins = 65536;
    std::vector<double> below(bins + 1, 0);
    std::vector<double> count(bins, 0);
    auto binOf = [&](double h) {
        int b = static_cast<int>((h - low) / (high - low) * bins);
        return b < 0 ? 0 : (b >= bins ? bins - 1 : b);
    };
    for (double h : relief) count[binOf(h)] += 1;
    for (int b = 0; b < bins; ++b) below[b + 1] = below[b] + count[b];

    std::vector<uint8_t> heights(relief.size());
    const double total = static_cast<double>(relief.size());
    for (size_t k = 0; k < relief.size(); ++k) {
        int b = binOf(relief[k]);
        double within = (relief[k] - low) / (high - low) * bins - b;
        within = within < 0 ? 0 : (within > 1 ? 1 : within);
        double share = (below[b] + within * count[b]) / total;
        heights[k] = static_cast<uint8_t>(std::lround(heightOfShare(share) * 255));
    }
    return heights;
}
