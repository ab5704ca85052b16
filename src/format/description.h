// The terrain description file data/kvarel.txt: a line-oriented text of sections that
// name the 8- or 16-bit height map, the texture map or its height intervals, the ground
// textures, an image draped over the terrain, the grid and world sizes, the camera's start
// and the map coordinates of the world. Only the first word of every line counts, and
// an empty line ends the reading. Its keywords, reader and writer.
#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

const char* const TerrainSettingKeyword = "TERRAIN_SETTING";
const char* const HeightMapKeyword = "HEIGHT_MAP";
const char* const HeightMap16Keyword = "HEIGHT_MAP_16";
const char* const TextureMapKeyword = "TEXTURE_MAP";
const char* const TextureKeyword = "TEXTURE";
const char* const TextureIntervalKeyword = "TEXTURE_INTERVAL";
const char* const DrapeKeyword = "DRAPE";
const char* const ViewKeyword = "VIEW";
const char* const GeoreferenceKeyword = "GEOREFERENCE";
const char* const SectionEndKeyword = "END";
const char* const FileEndKeyword = "ENDFILE";

// Description-file lines: at most 299 characters, cut at the first blank, tab or line
// end; an empty buffer at the end of the file.
constexpr int DescriptionLineSize = 300;
void readDescriptionLine(FILE* file, char* line);
double leadingDecimal(const char* word);  // 0 when the word does not start with one

// One interval line "upper-index", e.g. 40-2; false for a word without a minus sign.
struct TextureInterval {
    double upper;  // in steps of an 8-bit map
    int texture;
};
bool readIntervalLine(char* line, TextureInterval* interval);

struct TextureEntry {
    int index;
    std::string name;  // image file under data/
};

// TERRAIN_SETTING: the world's extent, the grid, the octree's leaf limit and the world
// height of one height-map step.
struct TerrainSetting {
    double worldSizeX = 256;
    double worldSizeZ = 256;
    int cellsX = 256;
    int cellsZ = 256;
    int maxCellsPerLeaf = 100;
    double heightScale = 0.2;
};

// One tile of a drape: an image under data/ over a block of cells. Its texels stand on
// the block's corners: the centres of the first and last texel columns lie on the
// block's west and east edges, of the first and last rows on its north and south edges,
// so neighbouring tiles repeat their shared edge and bilinear filtering meets it
// exactly from both sides.
struct DrapeTile {
    std::string name;
    int column = 0;  // the block's first cell column and row
    int row = 0;
    int cellsX = 0;  // the block's cells along x and z
    int cellsZ = 0;
};

// VIEW: where the camera starts and how it moves, the clipping distance and the far
// terrain at the start. The defaults are the viewer's own without the section.
struct ViewSetting {
    double positionX = 0;  // world units
    double positionY = 0;
    double positionZ = 8;
    double directionX = 0;  // of unit length once read
    double directionY = 0;
    double directionZ = -1;
    double speed = 5;              // units a second; Shift moves at a fifth of it
    double clipDistance = 100;
    double clipDistanceRate = 10;  // units a second, while numeric-pad + or - is held
    bool farTerrain = false;
    double farErrorPixels = 1;     // the far terrain's error bound on the screen
};

// GEOREFERENCE: a world position (x, z) in the map coordinates of the raster it was
// made from, map x = mapTransform[0] + [1] x + [2] z and map y = [3] + [4] x + [5] z,
// world heights in metres, and the word that names the coordinate system
// ("EPSG:32632", or a name with '_' for its blanks).
struct Georeference {
    std::array<double, 6> mapTransform = {0, 1, 0, 0, 0, 1};
    double metresPerHeightUnit = 1;
    double elevationAtZero = 0;  // metres at world height 0
    std::string coordinateSystem;
};

enum class SectionKind { TerrainSetting, HeightMap, HeightMap16, TextureMap, Texture, TextureInterval, Drape, View,
                         Georeference };

// One section as the file states it, values unchecked: the load judges them, in the
// order of the file. VIEW's are settled already: a value the viewer cannot use reads as
// its default.
struct DescriptionSection {
    SectionKind kind;
    TerrainSetting setting;
    // HEIGHT_MAP, HEIGHT_MAP_16, TEXTURE_MAP: the file from the working directory, its
    // samples per row and rows; a height map's lowest level, in its own steps
    std::string path;
    int sizeX = 0;
    int sizeZ = 0;
    int minimum = 0;
    // TEXTURE: the highest index plus one; the entries, none when the count is below 1
    // or above 255
    long long textureCount = 0;
    std::vector<TextureEntry> textures;
    // TEXTURE_INTERVAL, lowest band first
    std::vector<TextureInterval> intervals;
    // DRAPE: the tiles as listed, none when the count is below 1
    std::vector<DrapeTile> drapeTiles;
    ViewSetting view;
    Georeference georeference;
};

// The sections in file order, up to ENDFILE, an empty line or the end of the file.
struct TerrainDescription {
    std::vector<DescriptionSection> sections;
};

// False, with the reason, only when the file cannot be opened: every text reads as
// some description. An interval section counts only where no texture map stands
// before it and a height map does (the load then makes the map from it); elsewhere its
// lines are read as lines of the file.
bool readDescription(const char* path, TerrainDescription& description, std::string& reason);

// What the data tool writes: one section of each, in the order TERRAIN_SETTING,
// HEIGHT_MAP or HEIGHT_MAP_16, TEXTURE, TEXTURE_MAP when it names a texture map and
// TEXTURE_INTERVAL otherwise, DRAPE when there are tiles, and VIEW and GEOREFERENCE
// when they are given.
// A viewer that does not know DRAPE, VIEW or GEOREFERENCE passes their lines over as it
// passes over any line outside a section.
struct TextureBand {
    // Counts steps of an 8-bit map; a 16-bit map's samples are compared with
    // SixteenBitStepsPerLevel times the bound, so a bound may have a fraction there.
    double upperBound;
    int texture;
};

// The shipped ground textures by index and the height bands that choose them.
std::vector<std::string> shippedTextureNames();
std::vector<TextureBand> shippedIntervals();

struct WrittenDescription : TerrainSetting {
    std::string heightMapPath;  // relative to the viewer's working directory
    int heightMapBits = 8;      // 8: HEIGHT_MAP, bytes; 16: HEIGHT_MAP_16, little-endian pairs
    int heightMapSizeX = 257;
    int heightMapSizeZ = 257;
    std::vector<std::string> textures = shippedTextureNames();  // file names under data/, by texture index
    std::vector<TextureBand> intervals = shippedIntervals();
    std::string textureMapPath;  // empty: the intervals choose the textures
    int textureMapSizeX = 0;     // its entries per row and rows
    int textureMapSizeZ = 0;
    std::vector<DrapeTile> drape;  // none: no DRAPE section
    std::optional<ViewSetting> view;
    std::optional<Georeference> georeference;
};

// Every explanation follows its value on the same line and no line is blank before
// ENDFILE, since only the first word counts and an empty line ends the reading.
std::string descriptionFileText(const WrittenDescription& description);

// A decimal of that many significant digits without trailing zeros ("256", "0.2").
std::string decimalText(double value, int digits = 6);
