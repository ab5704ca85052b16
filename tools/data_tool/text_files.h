// The text files of a data set: the start-up settings and the terrain description,
// written in the exact line grammar their readers expect.
#pragma once

#include <string>
#include <vector>

std::string settingsFileText();

// The upper bound counts steps of an 8-bit map; a 16-bit map's samples are compared with
// 257 times the bound, so a bound may have a fraction there.
struct TextureBand {
    double upperBound;
    int texture;
};

// The shipped ground textures by index and the height bands that choose them.
std::vector<std::string> shippedTextureNames();
std::vector<TextureBand> shippedIntervals();

struct TerrainDescription {
    double worldSizeX = 256;
    double worldSizeZ = 256;
    int cellsX = 256;
    int cellsZ = 256;
    int maxCellsPerLeaf = 100;
    double heightScale = 0.2;
    std::string heightMapPath;  // relative to the viewer's working directory
    int heightMapBits = 8;      // 8: HEIGHT_MAP, bytes; 16: HEIGHT_MAP_16, little-endian pairs
    int heightMapSizeX = 257;
    int heightMapSizeZ = 257;
    std::vector<std::string> textures = shippedTextureNames();  // file names under data/, by texture index
    std::vector<TextureBand> intervals = shippedIntervals();
};

// Only the first word of a line is read and an empty line ends the reading, so
// every explanation follows its value on the same line and no line is blank
// before ENDFILE.
std::string descriptionFileText(const TerrainDescription& description);

// A decimal without trailing zeros ("256", "0.2").
std::string decimalText(double value);
