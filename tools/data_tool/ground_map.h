// The ground of an import chosen by real metres and slope: water on the sea the raster
// holds, then sand, grass, earth, rock and snow by elevation, earth and rock where it is steep.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// --ground: by metres and slope, or by the relief's shares through height intervals.
// Unless given: by metres for heights known to be metres or when --sea-level or
// --bands-m ask for it, by shares for other heights or when --bands asks for it.
enum class GroundPlacement { ByUnits, ByMetres, ByShares };

enum class Ground : uint8_t { Water, Sand, Grass, Earth, Rock, Snow };

struct GroundRules {
    double seaLevel = 0;  // --sea-level, metres
    // --bands-m: the tops of sand (metres above the sea level), grass, earth and rock
    // (elevations in metres); snow above.
    std::array<double, 4> tops = {3, 1500, 2200, 3000};
    double earthSlope = 25;  // degrees from which a cell is at least earth
    double rockSlope = 35;   // degrees beyond which a cell is rock
};

// The ground of each of the (width - 1) x (height - 1) cells of a grid of samples in
// metres (rows of `width`, no-data samples already filled; noData marks them). A cell
// is water when its mean corner height is at or below the sea level and a 4-connected
// path of such cells joins it to the grid's edge or to a cell with a no-data corner:
// a diagonal gap does not let the sea in, and a depression enclosed by land is ground.
// The cell's slope comes from its corners over spacingX and spacingZ metres between
// samples; a spacing of 0 leaves the slope rules out.
std::vector<Ground> chooseGround(const std::vector<float>& heights, const std::vector<bool>& noData, int width,
                                 int height, double spacingX, double spacingZ, const GroundRules& rules);

// A texture map of the cells and the texture files its indices name: the shipped five,
// and water before them only when a cell is water, so that the viewer's transitions,
// made between neighbouring indices, blend the sea into the sand.
struct GroundTextureMap {
    std::vector<uint8_t> indices;
    std::vector<std::string> textures;
    bool water = false;
};
GroundTextureMap groundTextureMap(const std::vector<Ground>& cells);

// "SAND,GRASS,EARTH,ROCK" in metres; false unless four ascending numbers.
bool parseGroundTops(const std::string& text, std::array<double, 4>& tops);
