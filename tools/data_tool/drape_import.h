// An image draped over an imported terrain: warped by GDAL into the terrain's grid,
// its samples turned into colours, and cut into JPEG tiles over blocks of cells.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "format/description.h"

class ProgressLine;

struct DrapeRequest {
    std::string image;       // --drape; empty: no drape
    std::vector<int> bands;  // --drape-bands, 1-based: one (grey) or three (red, green, blue); empty: chosen
    bool scaleGiven = false;  // --drape-scale: the sample range stretched to 0 ... 255 in every band
    double scaleLow = 0;
    double scaleHigh = 0;
    double texelsPerCell = 0;  // --drape-texels: the most along a cell side; 0: no bound but the total
};

// The terrain's grid as the drape needs it: cells, and the sample transform of
// ElevationRaster when the terrain is georeferenced.
struct DrapeGround {
    int cellsX = 0;
    int cellsZ = 0;
    bool georeferenced = false;
    std::array<double, 6> sampleTransform = {0, 1, 0, 0, 0, 1};
    std::string coordinateSystemWkt;
};

// The most texels a drape has in all its tiles together, shared edges counted twice.
const double LargestDrapeTexels = 16384.0 * 16384.0;

// The side of the largest tile.
const int LargestDrapeTile = 1024;

struct DrapedImage {
    std::vector<DrapeTile> tiles;         // for the description; names under data/
    std::vector<std::string> tileFiles;   // the JPEG bytes of each tile
    int texelsX = 0;                      // of all tiles together along a row of tiles, and down a column
    int texelsZ = 0;
    double texelsPerCell = 0;             // along a cell side, of the densest tile
    double uncoveredShare = 0;            // of the texels, where the image does not reach: grey
    std::vector<std::string> notes;       // defaults that stood in for missing information
};

// The file under data/ of the tile in that column and row of tiles, from the
// north-west: drape_00_00.jpg.
std::string drapeTileName(size_t column, size_t row);

// False with a one-line reason when the image cannot be opened or read, holds no
// bands, declares more pixels than its files can hold, the bands asked for are not in
// it, it covers no part of the terrain, or its tiles would need more than half of this
// machine's memory. Warps and encodes one tile at a time.
bool drapeImage(const DrapeRequest& request, const DrapeGround& ground, DrapedImage& drape, ProgressLine& progress,
                std::string& error);

// The summary line, e.g. "drape: 4096 x 4096 texels in 16 tiles, 3.2 % of the terrain
// not covered (grey)".
std::string drapeSummary(const DrapedImage& drape);
