// The texture map: generation from height intervals and resampling of a map of any
// size to one entry per grid cell.

#include <cstring>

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
    for (int r = 0; r < cellsZ; r++) {
        int j = int(double(r) / cellsZ * heightMapSizeZ);
        const uint8_t* sampleRow = heightMap + size_t(j) * heightMapSizeX;
        uint8_t* cell = textureMap + size_t(r) * cellsX;
        for (int c = 0; c < cellsX; c++) {
            int i = int(double(c) / cellsX * heightMapSizeX);
            double s = sampleRow[i];
            if (lower < s && s <= upper) cell[c] = uint8_t(texture);
        }
    }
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
    uint8_t* entry = resampled;
    for (int r = 0; r < cellsZ; r++) {
        for (int c = 0; c < cellsX; c++) *entry++ = textureMapSample(c, r);
    }
    delete[] textureMap;
    textureMap = resampled;
    textureMapSizeX = cellsX;
    textureMapSizeZ = cellsZ;
    return true;
}
