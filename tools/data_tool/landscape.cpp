#include "landscape.h"

#include <algorithm>
#include <cmath>

#include "common/parallel.h"
#include "noise.h"

namespace {

// Where the noise is read, chosen so that the start pose at the centre of the map
// stands on a rise above the valley fog, looking across a valley at a snowy range.
const double StartX = 0.98;
const double StartZ = 0.14;

// Bins of the histogram that equalises the relief.
const int Bins = 65536;

const size_t BandSamples = size_t(8) << 20;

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

// The unshaped relief of a map of `cells` cells, read one band of rows at a time.
class Relief {
public:
    Relief(int cells, uint32_t seed) : cells_(cells), samples_(cells + 1), seed_(seed)
    {
        // Bigger maps show more of the same landscape and detail down to a few cells.
        extent_ = std::sqrt(cells / 256.0);
        octaves_ = 1;
        while ((1 << octaves_) * 2.2 * extent_ < samples_ / 3.0) ++octaves_;
    }

    int samples() const { return samples_; }

    // Rows first ... end - 1 into `values`, the rows spread over the cores.
    void band(int first, int end, std::vector<double>& values) const
    {
        values.resize(static_cast<size_t>(end - first) * samples_);
        parallelFor(end - first, [&](int row) {
            const int j = first + row;
            double* out = values.data() + static_cast<size_t>(row) * samples_;
            for (int i = 0; i < samples_; ++i)
                out[i] = rawRelief(i * extent_ / cells_ + StartX, j * extent_ / cells_ + StartZ, octaves_, seed_);
        });
    }

private:
    int cells_;
    int samples_;
    uint32_t seed_;
    double extent_;
    int octaves_;
};

// Calls fn(values) for every band of the relief, top to bottom; false when fn is.
template <typename Fn>
bool forEachBand(const Relief& relief, int bandRows, Fn fn)
{
    std::vector<double> values;
    for (int first = 0; first < relief.samples(); first += bandRows) {
        relief.band(first, std::min(relief.samples(), first + bandRows), values);
        if (!fn(values)) return false;
    }
    return true;
}

// Equalises through a fine histogram, then gives each share its height, so the amount
// of sand, grass, rock and snow does not depend on the noise's luck.
class Equaliser {
public:
    Equaliser(double low, double high) : low_(low), high_(high), count_(Bins, 0), below_(Bins + 1, 0) {}

    void count(const std::vector<double>& values)
    {
        for (double h : values) count_[binOf(h)] += 1;
    }

    // After every value was counted.
    void finishCounting()
    {
        for (int b = 0; b < Bins; ++b) below_[b + 1] = below_[b] + count_[b];
    }

    uint8_t sample(double h) const
    {
        int b = binOf(h);
        double within = (h - low_) / (high_ - low_) * Bins - b;
        within = within < 0 ? 0 : (within > 1 ? 1 : within);
        double share = (below_[b] + within * count_[b]) / below_[Bins];
        return static_cast<uint8_t>(std::lround(heightOfShare(share) * 255));
    }

private:
    int binOf(double h) const
    {
        int b = static_cast<int>((h - low_) / (high_ - low_) * Bins);
        return b < 0 ? 0 : (b >= Bins ? Bins - 1 : b);
    }

    double low_;
    double high_;
    std::vector<double> count_;
    std::vector<double> below_;
};

}  // namespace

int heightMapBandRows(int cells)
{
    return static_cast<int>(std::max<size_t>(1, BandSamples / (static_cast<size_t>(cells) + 1)));
}

bool generateHeightMap(int cells, uint32_t seed, int bandRows, const SampleSink& sink)
{
    const Relief relief(cells, seed);
    double low = 1e300, high = -1e300;
    forEachBand(relief, bandRows, [&](const std::vector<double>& values) {
        for (double h : values) {
            if (h < low) low = h;
            if (h > high) high = h;
        }
        return true;
    });

    Equaliser equaliser(low, high);
    forEachBand(relief, bandRows, [&](const std::vector<double>& values) {
        equaliser.count(values);
        return true;
    });
    equaliser.finishCounting();

    std::vector<uint8_t> samples;
    return forEachBand(relief, bandRows, [&](const std::vector<double>& values) {
        samples.resize(values.size());
        for (size_t k = 0; k < values.size(); ++k) samples[k] = equaliser.sample(values[k]);
        return sink(samples.data(), samples.size());
    });
}
