// Reading the first band of an elevation raster through GDAL: any format GDAL reads
// (GeoTIFF, SRTM .hgt, Esri ASCII grid, PNG, PGM, ...), in metres, with its no-data
// cells marked, optionally cropped and averaged down, and the ground distance between
// its samples from its georeferencing.
#pragma once

#include <string>
#include <vector>

class ProgressLine;

struct RasterRequest {
    int windowX = 0;  // pixel offset and size of the part to read; a width of 0 reads it all
    int windowY = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    int samplesX = 0;  // samples to average the part into (GDAL's area average); 0 keeps the pixels
    int samplesZ = 0;
};

struct ElevationRaster {
    int width = 0;              // samples per row
    int height = 0;             // rows, the raster's top row first
    std::vector<float> values;  // elevations in metres, row-major; NaN where there is no data
    // With a projected or geographic coordinate system, the ground distance in metres
    // between neighbouring samples along a row and between rows (for a geographic one at
    // the centre latitude). Without one, the distance in source pixels.
    bool georeferenced = false;
    double spacingX = 1;
    double spacingZ = 1;
    std::string coordinateSystem;  // its name, when georeferenced
};

// Samples of a side at most: the grid's 16-bit columns count 65535 cells.
const int LargestRasterSide = 65536;

// False with a one-line reason when the file cannot be opened, is no raster GDAL reads,
// is smaller than 2 x 2, the window does not fit in it, the result would be too large
// for the grid or this machine's memory, or a read fails.
bool readElevationRaster(const std::string& path, const RasterRequest& request, ElevationRaster& raster,
                         ProgressLine& progress, std::string& error);
