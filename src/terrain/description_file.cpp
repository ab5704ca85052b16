// The terrain description file: a line-oriented text file of sections that name the
// 8- or 16-bit height map, the texture map or its height intervals, the ground textures
// and the grid and world sizes. Only the first word of every line counts.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "image/image.h"
#include "io/input_file.h"
#include "octree/octree.h"
#include "platform/platform.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"
#include "text/loading_screen.h"

namespace {

int readIntegerLine(FILE* file, char* line) {
    readDescriptionLine(file, line);
    return leadingInteger(line);
}

float readDecimalLine(FILE* file, char* line) {
    readDescriptionLine(file, line);
    return float(leadingDecimal(line));
}

bool reportUnopenedFile(const std::string& path) {
    platformMessageBox("Nemozem otvorit subor !", path.c_str(), IconError, ButtonsOk, false);
    return false;
}

bool rejectDescription() {
    reportInitialisationError();
    return false;
}

// Reads `size` samples from the open file into a new map and closes the file; a file
// shorter than stated leaves the missing samples at 0.
bool readRawMap(FILE* file, uint8_t*& map, size_t size, const char* memoryMessage) {
    map = allocateTerrainArray<uint8_t>(size);
    if (!map) {
        std::fclose(file);
        reportMemoryFailure(memoryMessage);
        return false;
    }
    size_t got = std::fread(map, 1, size, file);
    std::memset(map + got, 0, size - got);
    std::fclose(file);
    return true;
}

// Reads `size` little-endian 16-bit samples into a new map and closes the file; the
// file's length has been checked, so a read that comes up short leaves zeros.
bool readRawMap16(FILE* file, uint16_t*& map, size_t size, const char* memoryMessage) {
    map = allocateTerrainArray<uint16_t>(size);
    if (!map) {
        std::fclose(file);
        reportMemoryFailure(memoryMessage);
        return false;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(map);
    size_t got = std::fread(map, 2, size, file);
    std::fclose(file);
    for (size_t i = 0; i < got; i++) map[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    std::fill(map + got, map + size, uint16_t(0));
    return true;
}

// A raw height map has no header, so its length is the only sign that it holds the
// declared grid: a shorter file would give flat ground or a wall of zeros, a longer one
// is another grid. Checked before the allocation, which a damaged size could make huge.
bool hasDeclaredLength(FILE* file, const std::string& path, int sizeX, int sizeZ, int sampleBytes) {
    const unsigned long long declared = (unsigned long long)sizeX * (unsigned long long)sizeZ * sampleBytes;
    const long found = fileSize(file);
    if (found >= 0 && (unsigned long long)found == declared) return true;
    std::fprintf(stderr, "kvarel: %s: damaged: %d x %d samples of %d byte%s declared (%llu bytes), %ld bytes found\n",
                 path.c_str(), sizeX, sizeZ, sampleBytes, sampleBytes == 1 ? "" : "s", declared, found);
    return false;
}

// HEIGHT_MAP holds bytes, HEIGHT_MAP_16 16-bit samples; either replaces an earlier map of
// both kinds. The minimum level is in the map's own steps (modulo 256 or 65536).
bool readHeightMapSection(Terrain& terrain, FILE* description, char* line, bool sixteenBits,
                          const LoadProgress& progress) {
    readDescriptionLine(description, line);
    const std::string path = line;
    FILE* file = openRegularFile(path.c_str(), "rb");
    if (!file) return reportUnopenedFile(path);
    int sizeX = readIntegerLine(description, line);
    int sizeZ = readIntegerLine(description, line);
    if (sizeX <= 0 || sizeZ <= 0) {
        std::fclose(file);
        return rejectDescription();
    }
    if (!hasDeclaredLength(file, path, sizeX, sizeZ, sixteenBits ? 2 : 1)) {
        std::fclose(file);
        return reportUnopenedFile(path);
    }
    showLoadingMessage(progress, "Loading height map", "Nacitavam vyskovu mapu");
    delete[] terrain.heightMap;
    delete[] terrain.heightMap16;
    terrain.heightMap = nullptr;
    terrain.heightMap16 = nullptr;
    terrain.heightMapSizeX = sizeX;
    terrain.heightMapSizeZ = sizeZ;
    const size_t size = size_t(sizeX) * sizeZ;
    const char* const memoryMessage = "Malo pamete pri alokovani vyskovej mapy";
    if (sixteenBits) {
        if (!readRawMap16(file, terrain.heightMap16, size, memoryMessage)) return false;
        const uint16_t minimum = uint16_t(readIntegerLine(description, line));
        for (size_t i = 0; i < size; i++) {
            if (terrain.heightMap16[i] < minimum) terrain.heightMap16[i] = minimum;
        }
        return true;
    }
    if (!readRawMap(file, terrain.heightMap, size, memoryMessage)) return false;
    const uint8_t minimum = uint8_t(readIntegerLine(description, line));
    for (size_t i = 0; i < size; i++) {
        if (terrain.heightMap[i] < minimum) terrain.heightMap[i] = minimum;
    }
    return true;
}

// The 16-bit columns and rows of the cell runs address at most 65535 cells per side.
bool readTerrainSettingSection(Terrain& terrain, FILE* description, char* line) {
    terrain.worldSizeX = readDecimalLine(description, line);
    terrain.worldSizeZ = readDecimalLine(description, line);
    terrain.cellsX = readIntegerLine(description, line);
    terrain.cellsZ = readIntegerLine(description, line);
    int limit = readIntegerLine(description, line);
    terrain.heightScale = readDecimalLine(description, line);
    // Four cells share a vertex, so a node can never be brought below four cells.
    terrain.maxCellsPerLeaf = limit <= 0 ? 100 : limit < 4 ? 4 : limit;
    if (terrain.cellsX <= 0 || terrain.cellsZ <= 0 || terrain.cellsX > 65535 || terrain.cellsZ > 65535) {
        return rejectDescription();
    }
    return true;
}

bool readTextureMapSection(Terrain& terrain, FILE* description, char* line, const LoadProgress& progress) {
    readDescriptionLine(description, line);
    const std::string path = line;
    int sizeX = readIntegerLine(description, line);
    int sizeZ = readIntegerLine(description, line);
    if (sizeX < 0 || sizeZ < 0) return rejectDescription();
    delete[] terrain.textureMap;
    terrain.textureMap = nullptr;
    terrain.textureMapSizeX = sizeX;
    terrain.textureMapSizeZ = sizeZ;
    if (sizeX == 0 || sizeZ == 0) return true;
    showLoadingMessage(progress, "Loading texture map", "Nacitavam texturovu mapu");
    FILE* file = openRegularFile(path.c_str(), "rb");
    if (!file) return reportUnopenedFile(path);
    const size_t size = size_t(sizeX) * sizeZ;
    return readRawMap(file, terrain.textureMap, size, "Malo pamete pre texturovu mapu");
}

// A texture slot that no entry fills keeps the name 0.
bool readTextureSection(Terrain& terrain, TerrainTextures& textures, FILE* description, char* line,
                        const LoadProgress& progress) {
    const long long count = (long long)readIntegerLine(description, line) + 1;
    textures.release();
    if (count <= 0) return rejectDescription();
    terrain.textureCount = textures.count = uint32_t(count);
    if (count > 255) return true;
    textures.names = allocateTerrainArray<uint32_t>(size_t(count));
    if (!textures.names) return true;  // the missing slots end the load as unusable
    for (long long i = 0; i < count; i++) textures.names[i] = 0;
    readDescriptionLine(description, line);
    showLoadingMessage(progress, "Loading textures of terrain", "Nacitavam textury kvarelu");
    while (!isLine(line, "END")) {
        if (line[0] == '\0') return true;
        const int index = leadingInteger(line);
        readDescriptionLine(description, line);
        if (index >= 0 && index < count && !loadTexture(line, textures.names[index], true)) return false;
        readDescriptionLine(description, line);
    }
    return true;
}

// A map from a file or an earlier interval section wins: the intervals are then skipped.
bool readTextureIntervalSection(Terrain& terrain, FILE* description, char* line, const LoadProgress& progress) {
    readDescriptionLine(description, line);
    if (terrain.textureMap || !terrain.hasHeightMap()) return true;
    terrain.textureMapSizeX = terrain.cellsX;
    terrain.textureMapSizeZ = terrain.cellsZ;
    showLoadingMessage(progress, "Generating texture map from entered intervals",
                       "Generujem texturovu mapu zo zadanych intervalov");
    const size_t size = size_t(terrain.cellsX) * terrain.cellsZ;
    terrain.textureMap = allocateTerrainArray<uint8_t>(size);
    if (!terrain.textureMap) {
        reportMemoryFailure("Malo pamete pre generovanu texturovu mapu");
        return false;
    }
    // Samples above the last upper bound get 255, which no plain pass draws.
    std::memset(terrain.textureMap, 255, size);
    double lower = -1;
    while (line[0] != '\0' && !isLine(line, "END")) {
        TextureInterval interval;
        if (readIntervalLine(line, &interval)) {
            applyTextureInterval(terrain, lower, interval.upper, interval.texture);
            lower = interval.upper;
        }
        readDescriptionLine(description, line);
    }
    return true;
}

}  // namespace

// A section leaves its last line as the current line; the loop then treats it like any
// other: an empty line ends the reading, a keyword starts its section, the rest is skipped.
bool readDescriptionFile(Terrain& terrain, TerrainTextures& textures, const char* path,
                         const LoadProgress& progress) {
    FILE* description = openRegularFile(path, "r");
    if (!description) return false;
    char line[DescriptionLineSize];
    readDescriptionLine(description, line);
    bool ok = true;
    while (ok && line[0] != '\0' && !isLine(line, "ENDFILE")) {
        if (isLine(line, "HEIGHT_MAP")) {
            ok = readHeightMapSection(terrain, description, line, false, progress);
        } else if (isLine(line, "HEIGHT_MAP_16")) {
            ok = readHeightMapSection(terrain, description, line, true, progress);
        } else if (isLine(line, "TERRAIN_SETTING")) {
            ok = readTerrainSettingSection(terrain, description, line);
        } else if (isLine(line, "TEXTURE_MAP")) {
            ok = readTextureMapSection(terrain, description, line, progress);
        } else if (isLine(line, "TEXTURE")) {
            ok = readTextureSection(terrain, textures, description, line, progress);
        } else if (isLine(line, "TEXTURE_INTERVAL")) {
            ok = readTextureIntervalSection(terrain, description, line, progress);
        } else {
            readDescriptionLine(description, line);
        }
    }
    std::fclose(description);
    return ok;
}
