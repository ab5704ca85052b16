// The texture map: generation from height intervals and resampling of a map of any
// size to one entry per grid cell.

#include <cstring>
#include <vector>

#include "common/parallel.h"
#include "io/input_file.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

// The split happens in the line buffer itself; the index part is copied out first.
bool readIntervalLine(char* line, TextureInterval* interval) {
    char* minus = std::strchr(line, '-');
    if (!minus) return false;
    char indexWord[DescriptionLineSize];
    std::strcpy(indexWord, minus + 1);
    *minus = '\0';
    interval->upper = leadingDecimal(line);
    interval->texture = leadingInteger(indexWord);
    return true;
}

// Cells whose height sample lies in (lower, upper] get the texture; the sample is taken
// at the cell's first corner.
void Terrain::applyTextureInterval(double lower, double upper, int texture) {
    std::vector<int> sampleColumn(cellsX);
    for (int c = 0; c < cellsX; c++) sampleColumn[c] = int(double(c) / cellsX * heightMapSizeX);
    parallelFor(cellsZ, [&](int r) {
        int j = int(double(r) / cellsZ * heightMapSizeZ);
        const uint8_t* sampleRow = heightMap + size_t(j) * heightMapSizeX;
        uint8_t* cell = textureMap + size_t(r) * cellsX;
        for (int c = 0; c < cellsX; c++) {
            double s = sampleRow[sampleColumn[c]];
            if (lower < s && s <= upper) cell[c] = uint8_t(texture);
        }
    });
}

uint8_t Terrain::textureMapSample(int column, int row) const {
    int j = int(double(row) / cellsZ * textureMapSizeZ);
    int i = int(double(column) / cellsX * textureMapSizeX);
    return textureMap[size_t(j) * textureMapSizeX + i];
}

// Takes the entry whose area holds the cell's first corner; indices are never blended.
bool Terrain::resampleTextureMap() {
    if (textureMapSizeX == cellsX && textureMapSizeZ == cellsZ) return true;
    uint8_t* resampled = allocateTerrainArray<uint8_t>(size_t(cellsX) * cellsZ);
    if (!resampled) {
        reportMemoryFailure("Malo pamete pre pomocnu vyskovu mapu");
        return false;
    }
    parallelFor(cellsZ, [&](int r) {
        uint8_t* entry = resampled + size_t(r) * cellsX;
        for (int c = 0; c < cellsX; c++) entry[c] = textureMapSample(c, r);
    });
    delete[] textureMap;
    textureMap = resampled;
    textureMapSizeX = cellsX;
    textureMapSizeZ = cellsZ;
    return true;
}
