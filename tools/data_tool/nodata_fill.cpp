#include "nodata_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Calls visit(index) for each of the up to eight neighbours of cell k.
template <typename Visit>
void forNeighbours(size_t k, int width, int height, Visit visit)
{
    const int x = static_cast<int>(k % width), y = static_cast<int>(k / width);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if ((dx != 0 || dy != 0) && nx >= 0 && ny >= 0 && nx < width && ny < height)
                visit(static_cast<size_t>(ny) * width + nx);
        }
    }
}

}  // namespace

size_t fillNoData(std::vector<float>& values, int width, int height)
{
    auto missing = [&values](size_t k) { return std::isnan(values[k]); };
    if (std::none_of(values.begin(), values.end(), [](float v) { return std::isnan(v); })) return 0;

    std::vector<uint8_t> queued(values.size(), 0);
    std::vector<size_t> ring;
    for (size_t k = 0; k < values.size(); ++k) {
        if (!missing(k)) continue;
        bool touchesValue = false;
        forNeighbours(k, width, height, [&](size_t n) { touchesValue = touchesValue || !missing(n); });
        if (touchesValue) {
            queued[k] = 1;
            ring.push_back(k);
        }
    }

    size_t filled = 0;
    std::vector<float> means;
    std::vector<size_t> next;
    while (!ring.empty()) {
        // All means of a ring come from the rings before it, so the order within it does not matter.
        means.clear();
        for (size_t k : ring) {
            double sum = 0;
            int count = 0;
            forNeighbours(k, width, height, [&](size_t n) {
                if (missing(n)) return;
                sum += values[n];
                ++count;
            });
            means.push_back(static_cast<float>(sum / count));
        }
        for (size_t i = 0; i < ring.size(); ++i) values[ring[i]] = means[i];
        filled += ring.size();

        next.clear();
        for (size_t k : ring) {
            forNeighbours(k, width, height, [&](size_t n) {
                if (!missing(n) || queued[n]) return;
                queued[n] = 1;
                next.push_back(n);
            });
        }
        ring.swap(next);
    }
    return filled;
}
