// The texture map: generation from height intervals and resampling of a map of any
// size to one entry per grid cell.

#include <cstring>
#include <vector>

#include "common/parallel.h"
#include "format/raw_height_map.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

namespace {

// Cells whose height sample lies in (lower, upper] get the texture; the sample is taken
// at the cell's first corner.
template <typename Sample>
void applyToCells(Terrain& terrain, const Sample* samples, double lower, double upper, int texture) {
    std::vector<int> sampleColumn(terrain.cellsX);
    for (int c = 0; c < terrain.cellsX; c++) sampleColumn[c] = int(double(c) / terrain.cellsX * terrain.heightMapSizeX);
    parallelFor(terrain.cellsZ, [&](int r) {
        int j = int(double(r) / terrain.cellsZ * terrain.heightMapSizeZ);
        const Sample* sampleRow = samples + size_t(j) * terrain.heightMapSizeX;
        uint8_t* cell = terrain.textureMap + size_t(r) * terrain.cellsX;
        for (int c = 0; c < terrain.cellsX; c++) {
            double s = sampleRow[sampleColumn[c]];
            if (lower < s && s <= upper) cell[c] = uint8_t(texture);
        }
    });
}

uint8_t textureMapSample(const Terrain& terrain, int column, int row) {
    int j = int(double(row) / terrain.cellsZ * terrain.textureMapSizeZ);
    int i = int(double(column) / terrain.cellsX * terrain.textureMapSizeX);
    return terrain.textureMap[size_t(j) * terrain.textureMapSizeX + i];
}

}  // namespace

// The bounds count steps of an 8-bit map. A 16-bit map spans the same relief in 257 times
// as many steps, so its samples are compared with the bounds times 257: 0 ... 255 covers
// 0 ... 65535, and a set of intervals bands both kinds of map alike.
void applyTextureInterval(Terrain& terrain, double lower, double upper, int texture) {
    if (terrain.heightMap16) {
        applyToCells(terrain, terrain.heightMap16, lower * SixteenBitStepsPerLevel, upper * SixteenBitStepsPerLevel,
                     texture);
    } else {
        applyToCells(terrain, terrain.heightMap, lower, upper, texture);
    }
}

// Takes the entry whose area holds the cell's first corner; indices are never blended.
BuildResult resampleTextureMap(Terrain& terrain) {
    if (terrain.textureMapSizeX == terrain.cellsX && terrain.textureMapSizeZ == terrain.cellsZ) return {};
    uint8_t* resampled = allocateTerrainArray<uint8_t>(size_t(terrain.cellsX) * terrain.cellsZ);
    if (!resampled) return memoryFailure("Malo pamete pre pomocnu vyskovu mapu");
    parallelFor(terrain.cellsZ, [&](int r) {
        uint8_t* entry = resampled + size_t(r) * terrain.cellsX;
        for (int c = 0; c < terrain.cellsX; c++) entry[c] = textureMapSample(terrain, c, r);
    });
    delete[] terrain.textureMap;
    terrain.textureMap = resampled;
    terrain.textureMapSizeX = terrain.cellsX;
    terrain.textureMapSizeZ = terrain.cellsZ;
    return {};
}
