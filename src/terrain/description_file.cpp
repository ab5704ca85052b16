// The description's sections applied to the terrain in file order: the raw maps they
// name read, the ground textures loaded, the intervals turned into a texture map. The
// first failure ends the load with its boxes.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "format/raw_height_map.h"
#include "image/image.h"
#include "io/input_file.h"
#include "octree/octree.h"
#include "platform/platform.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"
#include "text/loading_screen.h"

namespace {

BuildResult unopenedFile(const std::string& path) {
    return {false, {{"Nemozem otvorit subor !", path}}};
}

template <typename Sample>
BuildResult allocateMap(FILE* file, Sample*& map, size_t size, const char* memoryMessage) {
    map = allocateTerrainArray<Sample>(size);
    if (map) return {};
    std::fclose(file);
    return memoryFailure(memoryMessage);
}

template <typename Sample>
void raiseToMinimum(Sample* map, size_t size, Sample minimum) {
    for (size_t i = 0; i < size; i++) {
        if (map[i] < minimum) map[i] = minimum;
    }
}

// Either kind replaces an earlier map of both kinds. The minimum level is in the map's
// own steps (modulo 256 or 65536). The length is checked before the allocation, which a
// damaged size could make huge.
BuildResult applyHeightMap(Terrain& terrain, const DescriptionSection& section, const LoadProgress& progress) {
    const bool sixteenBits = section.kind == SectionKind::HeightMap16;
    FILE* file = openRegularFile(section.path.c_str(), "rb");
    if (!file) return unopenedFile(section.path);
    if (section.sizeX <= 0 || section.sizeZ <= 0) {
        std::fclose(file);
        return initialisationError();
    }
    std::string reason;
    if (!hasDeclaredLength(file, section.path, section.sizeX, section.sizeZ, sixteenBits ? 2 : 1, reason)) {
        std::fclose(file);
        std::fprintf(stderr, "kvarel: %s\n", reason.c_str());
        return unopenedFile(section.path);
    }
    showLoadingMessage(progress, "Loading height map", "Nacitavam vyskovu mapu");
    delete[] terrain.heightMap;
    delete[] terrain.heightMap16;
    terrain.heightMap = nullptr;
    terrain.heightMap16 = nullptr;
    terrain.heightMapSizeX = section.sizeX;
    terrain.heightMapSizeZ = section.sizeZ;
    const size_t size = size_t(section.sizeX) * section.sizeZ;
    const char* const memoryMessage = "Malo pamete pri alokovani vyskovej mapy";
    if (sixteenBits) {
        if (BuildResult allocated = allocateMap(file, terrain.heightMap16, size, memoryMessage); !allocated)
            return allocated;
        readRawSamples16(file, terrain.heightMap16, size);
        raiseToMinimum(terrain.heightMap16, size, uint16_t(section.minimum));
        return {};
    }
    if (BuildResult allocated = allocateMap(file, terrain.heightMap, size, memoryMessage); !allocated)
        return allocated;
    readRawSamples(file, terrain.heightMap, size);
    raiseToMinimum(terrain.heightMap, size, uint8_t(section.minimum));
    return {};
}

// The 16-bit columns and rows of the cell runs address at most 65535 cells per side.
BuildResult tooLargeFailure(uint64_t needed, uint64_t memory) {
    char text[160];
    std::snprintf(text, sizeof text, "Teren potrebuje %llu MB pamate, pocitac ma %llu MB.",
                  static_cast<unsigned long long>(needed >> 20), static_cast<unsigned long long>(memory >> 20));
    return {false, {{text, "Malo pamete"}}};
}

BuildResult applyTerrainSetting(Terrain& terrain, const TerrainSetting& setting) {
    terrain.worldSizeX = float(setting.worldSizeX);
    terrain.worldSizeZ = float(setting.worldSizeZ);
    terrain.cellsX = setting.cellsX;
    terrain.cellsZ = setting.cellsZ;
    terrain.heightScale = float(setting.heightScale);
    // Four cells share a vertex, so a node can never be brought below four cells.
    const int limit = setting.maxCellsPerLeaf;
    terrain.maxCellsPerLeaf = limit <= 0 ? 100 : limit < 4 ? 4 : limit;
    if (terrain.cellsX <= 0 || terrain.cellsZ <= 0 || terrain.cellsX > 65535 || terrain.cellsZ > 65535)
        return initialisationError();
    // A grid whose arrays outgrow the machine's memory would push everything else out of
    // it long before an allocation failed: it is refused before the first one.
    const uint64_t needed = terrainBytes(terrain.cellsX, terrain.cellsZ);
    if (!fitsMemory(needed, platformPhysicalMemory())) return tooLargeFailure(needed, platformPhysicalMemory());
    return {};
}

BuildResult applyTextureMap(Terrain& terrain, const DescriptionSection& section, const LoadProgress& progress) {
    if (section.sizeX < 0 || section.sizeZ < 0) return initialisationError();
    delete[] terrain.textureMap;
    terrain.textureMap = nullptr;
    terrain.textureMapSizeX = section.sizeX;
    terrain.textureMapSizeZ = section.sizeZ;
    if (section.sizeX == 0 || section.sizeZ == 0) return {};
    showLoadingMessage(progress, "Loading texture map", "Nacitavam texturovu mapu");
    FILE* file = openRegularFile(section.path.c_str(), "rb");
    if (!file) return unopenedFile(section.path);
    const size_t size = size_t(section.sizeX) * section.sizeZ;
    BuildResult allocated = allocateMap(file, terrain.textureMap, size, "Malo pamete pre texturovu mapu");
    if (!allocated) return allocated;
    readRawSamples(file, terrain.textureMap, size);
    return {};
}

// A texture slot that no entry fills keeps the name 0.
BuildResult applyTextures(Terrain& terrain, TerrainTextures& textures, const std::string& root,
                          const DescriptionSection& section, const LoadProgress& progress) {
    const long long count = section.textureCount;
    textures.release();
    if (count <= 0) return initialisationError();
    terrain.textureCount = textures.count = uint32_t(count);
    if (count > 255) return {};
    textures.names = allocateTerrainArray<uint32_t>(size_t(count));
    if (!textures.names) return {};  // the missing slots end the load as unusable
    for (long long i = 0; i < count; i++) textures.names[i] = 0;
    showLoadingMessage(progress, "Loading textures of terrain", "Nacitavam textury kvarelu");
    for (const TextureEntry& entry : section.textures) {
        LoadFailure failure;
        if (entry.index >= 0 && entry.index < count &&
            !loadTexture(root + "data/", entry.name.c_str(), textures.names[entry.index], true, failure))
            return {false, failure};
    }
    return {};
}

BuildResult applyTextureIntervals(Terrain& terrain, const DescriptionSection& section, const LoadProgress& progress) {
    terrain.textureMapSizeX = terrain.cellsX;
    terrain.textureMapSizeZ = terrain.cellsZ;
    showLoadingMessage(progress, "Generating texture map from entered intervals",
                       "Generujem texturovu mapu zo zadanych intervalov");
    const size_t size = size_t(terrain.cellsX) * terrain.cellsZ;
    terrain.textureMap = allocateTerrainArray<uint8_t>(size);
    if (!terrain.textureMap) return memoryFailure("Malo pamete pre generovanu texturovu mapu");
    // Samples above the last upper bound get 255, which no plain pass draws.
    std::fill(terrain.textureMap, terrain.textureMap + size, uint8_t(255));
    double lower = -1;
    for (const TextureInterval& interval : section.intervals) {
        applyTextureInterval(terrain, lower, interval.upper, interval.texture);
        lower = interval.upper;
    }
    return {};
}

BuildResult applySection(Terrain& terrain, TerrainTextures& textures, const std::string& root,
                         const DescriptionSection& section, const LoadProgress& progress) {
    switch (section.kind) {
    case SectionKind::TerrainSetting: return applyTerrainSetting(terrain, section.setting);
    case SectionKind::HeightMap:
    case SectionKind::HeightMap16: return applyHeightMap(terrain, section, progress);
    case SectionKind::TextureMap: return applyTextureMap(terrain, section, progress);
    case SectionKind::Texture: return applyTextures(terrain, textures, root, section, progress);
    case SectionKind::TextureInterval: return applyTextureIntervals(terrain, section, progress);
    case SectionKind::Drape:
        terrain.drapeTiles = section.drapeTiles;
        return {};
    case SectionKind::View:
        terrain.viewSetting = section.view;
        return {};
    case SectionKind::Georeference:
        terrain.georeference = section.georeference;
        return {};
    }
    return {false, {}};
}

}  // namespace

BuildResult applyDescription(Terrain& terrain, TerrainTextures& textures, const std::string& root,
                             const TerrainDescription& description, const LoadProgress& progress) {
    for (const DescriptionSection& section : description.sections) {
        BuildResult applied = applySection(terrain, textures, root, section, progress);
        if (!applied) return applied;
    }
    return {};
}

// A description that cannot be opened is the caller's to report: it fails without a box.
BuildResult readDescriptionFile(Terrain& terrain, TerrainTextures& textures, const std::string& root,
                                const char* path, const LoadProgress& progress) {
    TerrainDescription description;
    std::string reason;
    if (!readDescription(path, description, reason)) return {false, {}};
    for (DescriptionSection& section : description.sections)
        if (!section.path.empty() && !std::filesystem::u8path(section.path).is_absolute())
            section.path = root + section.path;
    return applyDescription(terrain, textures, root, description, progress);
}
