// The complete data sets the tool writes: the default one that ships in data/ and
// the large landscapes made on demand for benchmarks and big-terrain users.
#pragma once

#include <string>
#include <vector>

#include "file_set.h"

const char* const RegularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* const BoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

// The files of a data directory that do not depend on the relief and are not the user's
// to change: the font, the ground textures and the sky box. False with a one-line reason
// when the font cannot be rendered.
bool addCommonFiles(FileSet& files, std::string& error);

// Everything a data directory needs, for a landscape of cells x cells grid cells.
bool addDataSet(FileSet& files, int cells, std::string& error);

// The texture map an import writes beside its height map, and whether it holds water,
// whose texture then goes in too.
struct ImportedTextureMap {
    std::string name;   // under data/
    std::string bytes;  // empty: the description bands the heights instead
    bool water = false;
};

struct DataFile {
    std::string name;
    std::string bytes;
};

// An imported terrain into the data directory `directory` (made when missing): the
// common files, the height map, the texture map, the drape's tiles and the description
// replace their earlier versions, start-up settings are added when there are none, and
// the stale octree cache goes, as do a texture map of that name, the water texture that
// the terrain no longer uses and the tiles of an earlier drape. Every other file stays:
// the user's viewpoints, their own init.txt, anything else.
bool writeImportedDataSet(const std::string& directory, const std::string& heightMapName,
                          const std::string& heightMap, const ImportedTextureMap& textureMap,
                          const std::string& description, const std::vector<DataFile>& drapeTiles,
                          std::string& error);

// The default set (256 x 256 cells) into `directory`.
bool writeDefaultDataSet(const std::string& directory, std::string& error);

// The most cells a side of a landscape: the viewer's grid counts its columns and rows
// in 16 bits.
const int MostLandscapeCells = 65535;

// directory/N/data for every size N (cells a side), each a complete data directory
// for a viewer started in directory/N. False, with a one-line reason, when a size lies
// outside 1 ... MostLandscapeCells (then nothing is written), when the disk has not the
// room for a set or a file cannot be written; the sets before it stay written.
bool writeLargeDataSets(const std::string& directory, const std::vector<int>& sizes, std::string& error);
