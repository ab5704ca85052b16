/*
 * Turns integer lattice points and a seed into repeatable hashes and builds smooth noise from
 * them. A hash picks one of 256 tabled directions for each lattice corner, gradientNoise2 blends
 * the four corners of a cell, and the octave functions add such layers at doubling frequencies and
 * divide by the summed amplitudes. The only shared state is constant tables, each built at its
 * first use, so results depend on the arguments alone.
 */
#include "noise.h"

#include <cmath>

namespace {

const double Pi = 3.14159265358979323846;

// Every step can be undone modulo 2^32 (the multipliers are odd), so two different inputs never
// give the same output; 0 stays 0.
uint32_t mixBits(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

// Runs from 0 to 1 with zero slope and curvature at both ends, so neighbouring cells join without
// a crease; fade(0.5) is 0.5.
double fade(double t)
{
    return t * t * t * (t * (t * 6 - 15) + 10);
}

int wrap(int value, int period)
{
    if (period <= 0) return value;
    int r = value % period;
    // The remainder takes the sign of value: -1 % 4 is -1, which becomes 3.
    return r < 0 ? r + period : r;
}

// 256 evenly spread directions; computed once so no octave pays for cos and sin.
struct GradientTable {
    double x[256];
    double y[256];
    GradientTable()
    {
        for (int i = 0; i < 256; ++i) {
            x[i] = std::cos(2 * Pi * i / 256);
            y[i] = std::sin(2 * Pi * i / 256);
        }
    }
};

const GradientTable& gradients()
{
    static const GradientTable table;
    return table;
}

// The turn of every octave, angle first + step x k, computed once: cos and sin for
// every sample and octave cost a large landscape much of its time. The same angles give
// the same values, so the noise stays what it was.
const int TabledOctaves = 32;

struct OctaveTurns {
    double c[TabledOctaves];
    double s[TabledOctaves];
    OctaveTurns(double first, double step)
    {
        for (int k = 0; k < TabledOctaves; ++k) {
            c[k] = std::cos(first + step * k);
            s[k] = std::sin(first + step * k);
        }
    }
};

const OctaveTurns& fractalTurns()
{
    static const OctaveTurns turns(0.7, 1.3);
    return turns;
}

const OctaveTurns& ridgedTurns()
{
    static const OctaveTurns turns(0.4, 1.7);
    return turns;
}

// Here, where the noise's corners can have it inlined: the call and the table's
// guard were two fifths of a large landscape's time.
inline uint32_t hashOf(int32_t x, int32_t y, int32_t z, uint32_t seed)
{
    // Without this xor, seed 0 at the origin would stay 0 through every round.
    uint32_t h = mixBits(seed ^ 0x9e3779b9U);
    h = mixBits(h ^ static_cast<uint32_t>(x));
    h = mixBits(h ^ static_cast<uint32_t>(y) * 0x85ebca6bU);
    h = mixBits(h ^ static_cast<uint32_t>(z) * 0xc2b2ae35U);
    return h;
}

double corner2(const GradientTable& table, int ix, int iy, double dx, double dy, uint32_t seed)
{
    uint32_t g = hashOf(ix, iy, 0, seed) & 255;
    return table.x[g] * dx + table.y[g] * dy;
}

}  // namespace

uint32_t hashValue(int32_t x, int32_t y, int32_t z, uint32_t seed)
{
    return hashOf(x, y, z, seed);
}

double hashUnit(int32_t x, int32_t y, int32_t z, uint32_t seed)
{
    // Dropping 8 bits leaves 24, so the largest result is 16777215 / 16777216, still below 1.
    return (hashValue(x, y, z, seed) >> 8) / 16777216.0;
}

double gradientNoise2(double x, double y, uint32_t seed, int periodX, int periodY)
{
    // Rounds down, where a plain cast would round towards zero: x = -0.25 lies in cell -1 at
    // offset 0.75.
    double fx = std::floor(x);
    double fy = std::floor(y);
    int x0 = static_cast<int>(fx);
    int y0 = static_cast<int>(fy);
    double dx = x - fx;
    double dy = y - fy;
    // Only the hashed corner indices wrap, not the offsets: with period 4, cell 3 blends corners 3
    // and 0.
    int xa = wrap(x0, periodX), xb = wrap(x0 + 1, periodX);
    int ya = wrap(y0, periodY), yb = wrap(y0 + 1, periodY);
    const GradientTable& table = gradients();
    double n00 = corner2(table, xa, ya, dx, dy, seed);
    double n10 = corner2(table, xb, ya, dx - 1, dy, seed);
    double n01 = corner2(table, xa, yb, dx, dy - 1, seed);
    double n11 = corner2(table, xb, yb, dx - 1, dy - 1, seed);
    double u = fade(dx), v = fade(dy);
    return mix(mix(n00, n10, u), mix(n01, n11, u), v) * 1.41421356;
}

double fractalNoise2(double x, double y, int octaves, double gain, uint32_t seed)
{
    const OctaveTurns& turns = fractalTurns();
    double sum = 0, amplitude = 1, norm = 0;
    for (int k = 0; k < octaves; ++k) {
        // Must match the arguments in fractalTurns: octaves from 32 on use this angle directly.
        double angle = 0.7 + 1.3 * k;
        double c = k < TabledOctaves ? turns.c[k] : std::cos(angle);
        double s = k < TabledOctaves ? turns.s[k] : std::sin(angle);
        // The shift moves the octaves' lattices apart; without it every octave would be 0 at the
        // origin, a lattice point of each.
        double rx = c * x - s * y + 17.3 * k;
        double ry = s * x + c * y - 9.1 * k;
        sum += amplitude * gradientNoise2(rx, ry, seed + k);
        norm += amplitude;
        amplitude *= gain;
        x *= 2;
        y *= 2;
    }
    return sum / norm;
}

double tilingNoise(double u, double v, int baseFrequency, int octaves, double gain, uint32_t seed)
{
    double sum = 0, amplitude = 1, norm = 0;
    int frequency = baseFrequency;
    for (int k = 0; k < octaves; ++k) {
        // The frequency is also the period: at frequency 8, u = 1 falls on corner 8, which wraps
        // to corner 0. A turned lattice would not repeat this way, so no octave is turned.
        sum += amplitude * gradientNoise2(u * frequency, v * frequency, seed + k, frequency, frequency);
        norm += amplitude;
        amplitude *= gain;
        frequency *= 2;
    }
    return sum / norm;
}

double ridgedNoise2(double x, double y, int octaves, uint32_t seed)
{
    const OctaveTurns& turns = ridgedTurns();
    double sum = 0, amplitude = 1, norm = 0, weight = 1;
    for (int k = 0; k < octaves; ++k) {
        double angle = 0.4 + 1.7 * k;
        double c = k < TabledOctaves ? turns.c[k] : std::cos(angle);
        double s = k < TabledOctaves ? turns.s[k] : std::sin(angle);
        double n = gradientNoise2(c * x - s * y + 3.7 * k, s * x + c * y + 8.3 * k, seed + 101 + k);
        // A zero crossing gives the crest, 1; after squaring, n = 0.5 or -0.5 gives 0.25.
        double ridge = 1 - std::fabs(n);
        ridge *= ridge;
        // Finer octaves count most on the crests, which keeps the flanks smooth.
        sum += amplitude * ridge * weight;
        weight = ridge < 1 ? ridge : 1;
        norm += amplitude;
        amplitude *= 0.5;
        x *= 2;
        y *= 2;
    }
    return sum / norm;
}

// The edges must differ, as their distance is the divisor. With edge0 above edge1 the step falls
// instead of rising.
double smoothStep(double edge0, double edge1, double x)
{
    double t = (x - edge0) / (edge1 - edge0);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}

double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}
