// Import of an elevation raster (any format GDAL reads) into a complete data directory:
// an 8- or 16-bit height map, a terrain description in true proportions and the
// shipped ground textures, sky box, font and settings.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "data_set.h"
#include "drape_import.h"
#include "elevation_raster.h"
#include "format/description.h"
#include "ground_map.h"

class ProgressLine;

struct ImportOptions {
    RasterRequest raster;   // --window, and --cells as samples (one more than the cells)
    double worldSizeX = 0;  // --world; 0: true proportions, one world unit per cell
    double worldSizeZ = 0;
    double heightScale = 0;     // --height-scale; 0: true proportions
    double exaggerate = 1;      // --exaggerate: multiplies the height scale
    std::vector<double> bands;  // --bands: highest elevations of sand, grass, earth, rock
    int bits = 0;               // --bits: 8 or 16; 0: chosen by the relief
    GroundPlacement ground = GroundPlacement::ByUnits;  // --ground
    GroundRules groundRules;        // --sea-level, --bands-m
    bool groundRulesGiven = false;  // either of them
    DrapeRequest drape;         // --drape and its options
};

// What an import made: the files' contents and the facts the tool reports.
struct ImportedTerrain {
    WrittenDescription description;
    std::string heightMapName;  // file name of the raw height map in the data directory
    std::string heightMap;      // its bytes
    ImportedTextureMap textureMap;
    bool groundByMetres = false;  // the texture map places the ground, else the height intervals
    double lowest = 0;          // elevations in metres (source pixels without georeferencing)
    double highest = 0;
    size_t filledCells = 0;  // no-data cells given values from their neighbours
    size_t samples = 0;      // of the height map
    bool georeferenced = false;
    double spacingX = 1;  // ground distance between samples, as in ElevationRaster
    double spacingZ = 1;
    std::string coordinateSystem;
    DrapeGround ground;  // the grid a drape is warped into
    DrapedImage drape;
    std::vector<std::string> notes;  // what the reading changed, and defaults that stood in for missing information
};

// The largest world size and relief in units that a terrain may have.
const double LargestWorldSize = 1e9;

// Shares in thousandths of the shipped landscape's grid cells up to the tops of sand,
// grass, earth and rock (data/height_map.raw, bands 40, 100, 150, 205); snow has the rest.
extern const int ShippedBandPermille[4];

// Reads the raster, puts data under the camera's start point after a crop, fills its
// no-data cells, chooses the sample width, quantises the relief over the sample's whole
// range, places the ground by metres and slope or by shares, and describes the terrain;
// false when the terrain is larger than LargestWorldSize. Writes nothing.
bool convertRaster(const std::string& path, const ImportOptions& options, ImportedTerrain& terrain,
                   ProgressLine& progress, std::string& error);

// convertRaster, the drape when one is asked for, then directory/data with everything the viewer reads
// (writeImportedDataSet: the user's files there stay); an earlier data directory is
// written into only when it holds a kvarel.txt. On any failure nothing is replaced, so
// `kvarel directory` flies the new terrain or the old one.
bool importTerrain(const std::string& path, const std::string& directory, const ImportOptions& options,
                   ImportedTerrain& terrain, std::string& error);

// The raster's file name without directory and extension: the default directory.
std::string rasterStem(const std::string& path);

// Lines for standard output: what was read and what was written.
std::string importSummary(const std::string& path, const std::string& directory, const ImportedTerrain& terrain);
