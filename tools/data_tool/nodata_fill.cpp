#include "nodata_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

const int RelaxationPasses = 8;

// Means of the valid cells of each 2 x 2 block; NaN where a block has none.
std::vector<float> averageDown(const std::vector<float>& values, int width, int height, int coarseWidth,
                               int coarseHeight)
{
    std::vector<float> coarse(static_cast<size_t>(coarseWidth) * coarseHeight);
    for (int cy = 0; cy < coarseHeight; ++cy) {
        for (int cx = 0; cx < coarseWidth; ++cx) {
            double sum = 0;
            int count = 0;
            for (int y = 2 * cy; y < std::min(2 * cy + 2, height); ++y) {
                for (int x = 2 * cx; x < std::min(2 * cx + 2, width); ++x) {
                    const float v = values[static_cast<size_t>(y) * width + x];
                    if (std::isnan(v)) continue;
                    sum += v;
                    ++count;
                }
            }
            coarse[static_cast<size_t>(cy) * coarseWidth + cx] = count > 0 ? static_cast<float>(sum / count) : NAN;
        }
    }
    return coarse;
}

// The coarse grid (complete) interpolated bilinearly at the centre of fine cell (x, y).
float interpolateUp(const std::vector<float>& coarse, int coarseWidth, int coarseHeight, int x, int y)
{
    const double u = std::clamp((x - 0.5) / 2, 0.0, double(coarseWidth - 1));
    const double v = std::clamp((y - 0.5) / 2, 0.0, double(coarseHeight - 1));
    const int i = std::min(static_cast<int>(u), std::max(coarseWidth - 2, 0));
    const int j = std::min(static_cast<int>(v), std::max(coarseHeight - 2, 0));
    const int i1 = std::min(i + 1, coarseWidth - 1), j1 = std::min(j + 1, coarseHeight - 1);
    const double fu = u - i, fv = v - j;
    auto at = [&](int a, int b) { return double(coarse[static_cast<size_t>(b) * coarseWidth + a]); };
    const double top = at(i, j) + (at(i1, j) - at(i, j)) * fu;
    const double bottom = at(i, j1) + (at(i1, j1) - at(i, j1)) * fu;
    return static_cast<float>(top + (bottom - top) * fv);
}

// Red-black Gauss-Seidel passes over the cells that were missing (marked 1), each set to
// the mean of its (up to four) neighbours: first the cells with x + y even, then the
// others, so that no cell waits for the one just before it.
void relax(std::vector<float>& values, int width, int height, const std::vector<uint8_t>& missing)
{
    for (int pass = 0; pass < 2 * RelaxationPasses; ++pass) {
        for (int y = 0; y < height; ++y) {
            for (int x = (y + pass) % 2; x < width; x += 2) {
                const size_t k = static_cast<size_t>(y) * width + x;
                if (!missing[k]) continue;
                float sum = 0;
                int count = 0;
                if (x > 0) sum += values[k - 1], ++count;
                if (x < width - 1) sum += values[k + 1], ++count;
                if (y > 0) sum += values[k - width], ++count;
                if (y < height - 1) sum += values[k + width], ++count;
                if (count > 0) values[k] = sum / count;
            }
        }
    }
}

}  // namespace

size_t fillNoData(std::vector<float>& values, int width, int height)
{
    const size_t count =
        static_cast<size_t>(std::count_if(values.begin(), values.end(), [](float v) { return std::isnan(v); }));
    if (count == 0) return 0;
    std::vector<uint8_t> missing(values.size());
    for (size_t k = 0; k < values.size(); ++k) missing[k] = std::isnan(values[k]) ? 1 : 0;

    const int coarseWidth = (width + 1) / 2, coarseHeight = (height + 1) / 2;
    std::vector<float> coarse = averageDown(values, width, height, coarseWidth, coarseHeight);
    fillNoData(coarse, coarseWidth, coarseHeight);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t k = static_cast<size_t>(y) * width + x;
            if (missing[k]) values[k] = interpolateUp(coarse, coarseWidth, coarseHeight, x, y);
        }
    }
    coarse = std::vector<float>();
    relax(values, width, height, missing);
    return count;
}
