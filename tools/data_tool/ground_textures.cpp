#include "ground_textures.h"

#include <cmath>
#include <functional>
#include <iterator>

#include "noise.h"
#include "format/description.h"

namespace {

const int Size = 256;
const double Pi = 3.14159265358979323846;

Colour shade(Colour c, double factor)
{
    return {c.r * factor, c.g * factor, c.b * factor};
}

// Per-pixel grain: white noise, which tiles by itself.
double grain(int x, int y, uint32_t seed)
{
    return hashUnit(x, y, 0, seed) - 0.5;
}

Picture paint(const std::function<Colour(int, int, double, double)>& colourAt)
{
    Picture picture(Size, Size);
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            Colour c = colourAt(x, y, static_cast<double>(x) / Size, static_cast<double>(y) / Size);
            picture.set(x, y, c);
        }
    }
    return picture;
}

// Wind ripples across fine warm grains. The ripple phase runs a whole number of
// waves across the image, so it tiles.
Colour sandAt(int x, int y, double u, double v)
{
    double warp = tilingNoise(u, v, 2, 3, 0.5, 201);
    double ripple = std::sin(2 * Pi * (5 * u + 2 * v + 0.6 * warp));
    double patches = tilingNoise(u, v, 4, 4, 0.55, 211);
    Colour base = blend({0.80, 0.70, 0.50}, {0.72, 0.60, 0.42}, 0.5 + 0.5 * patches);
    return shade(base, 1 + 0.05 * ripple + 0.16 * grain(x, y, 221));
}

// Patches of lush and dry grass with blades drawn as short vertical streaks.
Colour grassAt(int x, int y, double u, double v)
{
    double patches = tilingNoise(u, v, 4, 4, 0.55, 301);
    double dry = smoothStep(0.15, 0.6, tilingNoise(u, v, 2, 3, 0.5, 311));
    double blades = gradientNoise2(u * 64, v * 16, 321, 64, 16) * 0.6 + gradientNoise2(u * 128, v * 32, 322, 128, 32) * 0.4;
    Colour lush = blend({0.20, 0.40, 0.12}, {0.30, 0.50, 0.16}, 0.5 + 0.5 * patches);
    Colour c = blend(lush, {0.46, 0.50, 0.22}, 0.55 * dry);
    return shade(c, 1 + 0.22 * blades + 0.14 * grain(x, y, 331));
}

// Brown soil with small lighter pebbles.
Colour earthAt(int x, int y, double u, double v)
{
    double clods = tilingNoise(u, v, 4, 5, 0.6, 401);
    double pebbles = smoothStep(0.35, 0.55, tilingNoise(u, v, 16, 2, 0.4, 411));
    Colour soil = blend({0.36, 0.26, 0.17}, {0.50, 0.38, 0.25}, 0.5 + 0.6 * clods);
    Colour c = blend(soil, {0.58, 0.54, 0.48}, 0.8 * pebbles);
    return shade(c, 1 + 0.18 * grain(x, y, 421));
}

// Grey stone with dark cracks, faint strata and spots of lichen.
Colour rockAt(int x, int y, double u, double v)
{
    double body = tilingNoise(u, v, 4, 6, 0.55, 501);
    double crack = 1 - std::fabs(tilingNoise(u, v, 4, 4, 0.5, 511));
    crack = smoothStep(0.95, 0.995, crack);
    double strata = std::sin(2 * Pi * (3 * v + 0.25 * tilingNoise(u, v, 2, 3, 0.5, 521)));
    double lichen = smoothStep(0.35, 0.6, tilingNoise(u, v, 8, 3, 0.5, 531));
    Colour stone = blend({0.40, 0.38, 0.36}, {0.62, 0.60, 0.57}, 0.5 + 0.8 * body);
    stone = shade(stone, 1 + 0.05 * strata);
    stone = blend(stone, {0.50, 0.52, 0.36}, 0.35 * lichen);
    stone = blend(stone, {0.26, 0.25, 0.24}, 0.6 * crack);
    return shade(stone, 1 + 0.10 * grain(x, y, 541));
}

// Wind-packed snow: soft blue hollows and a little glitter.
Colour snowAt(int x, int y, double u, double v)
{
    double drifts = tilingNoise(u, v, 2, 5, 0.5, 601);
    Colour c = blend({0.95, 0.96, 0.98}, {0.80, 0.85, 0.93}, smoothStep(-0.2, 0.6, drifts));
    double glitter = hashUnit(x, y, 0, 611) > 0.985 ? 0.06 : 0;
    return shade(c, 1 + glitter + 0.04 * grain(x, y, 621));
}

// Deep blue-green water under long swells and short ripples; the waves run whole
// numbers of times across the image, so it tiles.
Colour waterAt(int x, int y, double u, double v)
{
    double depth = tilingNoise(u, v, 2, 3, 0.5, 701);
    double swell = std::sin(2 * Pi * (2 * u + 3 * v + 0.4 * tilingNoise(u, v, 2, 2, 0.5, 711)));
    double ripple = tilingNoise(u, v, 16, 2, 0.5, 721);
    Colour c = blend({0.10, 0.25, 0.38}, {0.14, 0.34, 0.42}, 0.5 + 0.5 * depth);
    return shade(c, 1 + 0.06 * swell + 0.10 * ripple + 0.03 * grain(x, y, 731));
}

}  // namespace

GroundTexture makeWaterTexture()
{
    return {WaterTextureName, paint(waterAt)};
}

std::vector<GroundTexture> makeGroundTextures()
{
    // The names the terrain description lists, so every texture it names is written.
    const std::vector<std::string> names = shippedTextureNames();
    Colour (*const painters[])(int, int, double, double) = {sandAt, grassAt, earthAt, rockAt, snowAt};
    std::vector<GroundTexture> textures;
    for (size_t i = 0; i < std::size(painters); ++i) textures.push_back({names.at(i), paint(painters[i])});
    return textures;
}
