/*
 * Sorts the cells of a height grid into kinds of ground and turns the kinds into texture indices.
 * chooseGround floods the sea first, then grades the remaining cells by elevation and lets the
 * slope override that. A cell lies between four samples, so there is one cell fewer than samples
 * along each side. groundTextureMap works on the finished cells, and parseGroundTops reads four
 * ascending limits from text.
 */
#include "ground_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "format/description.h"
#include "ground_textures.h"

namespace {

const double DegreesPerRadian = 57.29577951308232;

// Refers to the caller's heights, so it must not outlive them. Samples are indexed by width but
// cells by cellsX, and the cell functions read x + 1 and z + 1, so they take cell positions only.
struct Cells {
    const std::vector<float>& heights;
    int width;  // samples per row
    int cellsX;
    int cellsZ;

    size_t sample(int x, int z) const { return size_t(z) * width + x; }
    double corner(int x, int z) const { return heights[sample(x, z)]; }
    double mean(int x, int z) const
    {
        return (corner(x, z) + corner(x + 1, z) + corner(x, z + 1) + corner(x + 1, z + 1)) / 4;
    }
    // In degrees, from the mean gradients along the cell's two pairs of opposite edges.
    double slope(int x, int z, double spacingX, double spacingZ) const
    {
        // Averages the rise along two opposite edges. With 0 m on the west corners, 10 m on the
        // east ones and 10 m spacing, alongX is 10 and alongZ 0, which gives 45 degrees.
        const double alongX = (corner(x + 1, z) - corner(x, z) + corner(x + 1, z + 1) - corner(x, z + 1)) / 2;
        const double alongZ = (corner(x, z + 1) - corner(x, z) + corner(x + 1, z + 1) - corner(x + 1, z)) / 2;
        return std::atan(std::hypot(alongX / spacingX, alongZ / spacingZ)) * DegreesPerRadian;
    }
};

bool touchesNoData(const Cells& c, const std::vector<bool>& noData, int x, int z)
{
    return noData[c.sample(x, z)] || noData[c.sample(x + 1, z)] || noData[c.sample(x, z + 1)] ||
           noData[c.sample(x + 1, z + 1)];
}

// The cells at or below the sea level, flooded from those on the edge or beside no data.
std::vector<bool> seaCells(const Cells& c, const std::vector<bool>& noData, double seaLevel)
{
    const size_t count = size_t(c.cellsX) * c.cellsZ;
    std::vector<bool> low(count), sea(count);
    std::deque<std::pair<int, int>> open;
    for (int z = 0; z < c.cellsZ; ++z) {
        for (int x = 0; x < c.cellsX; ++x) {
            const size_t k = size_t(z) * c.cellsX + x;
            low[k] = c.mean(x, z) <= seaLevel;
            const bool edge = x == 0 || z == 0 || x == c.cellsX - 1 || z == c.cellsZ - 1;
            // Low cells here start the flood. A low basin enclosed by higher cells is not reached
            // and stays land.
            if (low[k] && (edge || touchesNoData(c, noData, x, z))) {
                sea[k] = true;
                open.push_back({x, z});
            }
        }
    }
    // Water spreads across shared edges, not diagonally.
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!open.empty()) {
        const auto [x, z] = open.front();
        open.pop_front();
        for (const auto& step : steps) {
            const int nx = x + step[0], nz = z + step[1];
            if (nx < 0 || nz < 0 || nx >= c.cellsX || nz >= c.cellsZ) continue;
            const size_t k = size_t(nz) * c.cellsX + nx;
            if (!low[k] || sea[k]) continue;
            // Marked when queued rather than when taken out, so no cell enters the queue twice.
            sea[k] = true;
            open.push_back({nx, nz});
        }
    }
    return sea;
}

Ground byElevation(double metres, const GroundRules& rules)
{
    // Only the first limit is relative to the sea level: at sea level 100 with tops[0] = 5, sand
    // reaches 105 m. The others are absolute elevations.
    if (metres <= rules.seaLevel + rules.tops[0]) return Ground::Sand;
    if (metres <= rules.tops[1]) return Ground::Grass;
    if (metres <= rules.tops[2]) return Ground::Earth;
    if (metres <= rules.tops[3]) return Ground::Rock;
    return Ground::Snow;
}

// Steep faces hold no soil, let alone snow; a moderate slope bares what grows below earth.
Ground bySlope(Ground ground, double degrees, const GroundRules& rules)
{
    if (degrees > rules.rockSlope) return Ground::Rock;
    // Depends on the order in which Ground declares its kinds: those before Earth turn into earth,
    // the others stay.
    if (degrees >= rules.earthSlope && ground < Ground::Earth) return Ground::Earth;
    return ground;
}

}  // namespace

std::vector<Ground> chooseGround(const std::vector<float>& heights, const std::vector<bool>& noData, int width,
                                 int height, double spacingX, double spacingZ, const GroundRules& rules)
{
    const Cells c{heights, width, width - 1, height - 1};
    const std::vector<bool> sea = seaCells(c, noData, rules.seaLevel);
    // Without a positive spacing both ways there is no slope to compute, and elevation alone
    // decides.
    const bool slopes = spacingX > 0 && spacingZ > 0;
    std::vector<Ground> ground(sea.size());
    for (int z = 0; z < c.cellsZ; ++z) {
        for (int x = 0; x < c.cellsX; ++x) {
            const size_t k = size_t(z) * c.cellsX + x;
            if (sea[k]) {
                ground[k] = Ground::Water;
                continue;
            }
            ground[k] = byElevation(c.mean(x, z), rules);
            if (slopes) ground[k] = bySlope(ground[k], c.slope(x, z, spacingX, spacingZ), rules);
        }
    }
    return ground;
}

GroundTextureMap groundTextureMap(const std::vector<Ground>& cells)
{
    GroundTextureMap map;
    map.water = std::find(cells.begin(), cells.end(), Ground::Water) != cells.end();
    map.textures = shippedTextureNames();
    if (map.water) map.textures.insert(map.textures.begin(), WaterTextureName);
    // Without water its texture is not at the front of the list, so each index moves down by one:
    // a kind numbered 3 uses index 2.
    const int shift = map.water ? 0 : 1;
    map.indices.reserve(cells.size());
    for (Ground g : cells) map.indices.push_back(static_cast<uint8_t>(static_cast<int>(g) - shift));
    return map;
}

// Writes straight into tops, so after a false some entries may already have changed.
bool parseGroundTops(const std::string& text, std::array<double, 4>& tops)
{
    const char* p = text.c_str();
    for (size_t i = 0; i < tops.size(); ++i) {
        char* end = nullptr;
        tops[i] = std::strtod(p, &end);
        // Equal neighbours pass, a falling one does not: "5,100,100,300" is accepted,
        // "5,100,90,300" refused.
        if (end == p || !std::isfinite(tops[i]) || (i > 0 && tops[i] < tops[i - 1])) return false;
        // The last number must end the text, so a fifth number or a trailing blank is refused.
        const char expected = i + 1 < tops.size() ? ',' : '\0';
        if (*end != expected) return false;
        p = end + 1;
    }
    return true;
}
