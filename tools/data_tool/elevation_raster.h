// Reading the first band of an elevation raster through GDAL: any format GDAL reads
// (GeoTIFF, SRTM .hgt, Esri ASCII grid, PNG, PGM, ...), in metres, with its no-data
// cells marked, cropped to the cells that hold data, resampled to the samples asked
// for, north up, and the ground distance between its samples from its georeferencing.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class ProgressLine;

struct RasterRequest {
    int windowX = 0;  // pixel offset and size of the part to read; a width of 0 reads it all
    int windowY = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    int samplesX = 0;  // samples to resample the part into; 0 keeps the pixels
    int samplesZ = 0;
    bool crop = true;  // to the smallest rectangle that holds every cell with data
    // Elevations outside these count as no data; unless given, -12000 ... 9000 m for a
    // georeferenced raster and -12000 ... 65535 (any 16-bit level) for a height image,
    // and -9999 too where the band names no no-data value.
    bool validRangeGiven = false;
    double lowestValid = 0;
    double highestValid = 0;
};

struct ElevationRaster {
    int width = 0;              // samples per row
    int height = 0;             // rows, the northern one first (for a raster with a geotransform)
    std::vector<float> values;  // elevations in metres, row-major; NaN where there is no data
    // With a projected or geographic coordinate system, the ground distance in metres
    // between neighbouring samples along a row and between rows (for a geographic one at
    // the centre latitude of the part read). Without one, the distance in source pixels.
    bool georeferenced = false;
    double spacingX = 1;
    double spacingZ = 1;
    std::string coordinateSystem;    // its name, when georeferenced
    std::string coordinateSystemId;  // and in one word (coordinateSystemId of gdal_support.h)
    bool metres = false;  // known to be metres: georeferenced, or the band names metres or feet as its unit
    // Sample column and row to the coordinates of the raster's coordinate system (given as
    // WKT), as a GDAL geotransform maps pixels; a drape is warped into it. Set when
    // georeferenced.
    std::array<double, 6> sampleTransform = {0, 1, 0, 0, 0, 1};
    std::string coordinateSystemWkt;
    std::vector<std::string> notes;  // what the reading changed: values outside the range, the crop, the turn
};

// Samples of a side at most: the grid's 16-bit columns count 65535 cells.
const int LargestRasterSide = 65536;

// GDAL's block cache, and the most that one block of the band may need to read.
const double RasterCacheBytes = 256e6;

// False with a one-line reason when the file cannot be opened, is no raster GDAL reads,
// is smaller than 2 x 2, the window does not fit in it, a block or the result would be
// too large for the cache, the grid or this machine's memory, the band holds no data,
// fewer than 1 % of its cells hold valid elevations, or a read fails.
bool readElevationRaster(const std::string& path, const RasterRequest& request, ElevationRaster& raster,
                         ProgressLine& progress, std::string& error);

// Makes sample (column, row) of the sample transform the new sample (0, 0), after the
// grid is turned or gains rows and columns on its west or north side.
void moveSampleOrigin(ElevationRaster& raster, double column, double row);
