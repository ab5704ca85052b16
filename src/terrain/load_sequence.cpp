// The terrain load: description file, drape, texture map, vertices, normals and colours, row
// spans, transitions, the octree from its cache file or built and cached, fog volumes.

#include <algorithm>
#include <string>

#include "octree/octree.h"
#include "format/octree_file.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"
#include "text/loading_screen.h"

namespace {

BuildResult buildTerrain(Terrain& terrain, TerrainTextures& textures, TerrainView& view, const TerrainFiles& files,
                         const LoadProgress& progress) {
    showLoadingMessage(progress, "Loading terrain", "Nacitavam kvarel");
    if (BuildResult read = readDescriptionFile(terrain, textures, files.root, files.description.c_str(), progress);
        !read)
        return read;
    // Later steps divide by the world size, and without one the octree never stops splitting.
    if (!terrain.hasHeightMap() || !terrain.textureMap || !textures.names || !(terrain.worldSizeX > 0) ||
        !(terrain.worldSizeZ > 0))
        return initialisationError();
    showLoadFailure(loadDrape(terrain, textures, files.root, progress));

    showLoadingMessage(progress, "Computing point of terrain", "Vypocitavam body kvarelu");
    if (BuildResult resampled = resampleTextureMap(terrain); !resampled) return resampled;
    const float sizeX = terrain.worldSizeX, sizeZ = terrain.worldSizeZ;
    if (BuildResult built = buildVertices(terrain, sizeX * -0.5f, sizeX, sizeZ * -0.5f, sizeZ); !built)
        return built;

    showLoadingMessage(progress, "Computing normal vectors", "Vypocitavam normalove vektory");
    terrain.vertexColors = allocateTerrainArray<ColorRgb>(size_t(terrain.cellsX + 1) * (terrain.cellsZ + 1));
    if (!terrain.vertexColors) return memoryFailure("Malo pamete pre colors");
    if (BuildResult built = buildNormals(terrain); !built) return built;
    terrain.computeVertexColors(LoadLight, LightFactors());

    if (BuildResult created = createRowSpans(terrain, view); !created) return created;

    showLoadingMessage(progress, "Computing transition", "Vypocitavam prechody");
    terrain.transitions =
        allocateTerrainArray<std::vector<TransitionCell>>(size_t(terrain.textureCount) * terrain.cellsZ);
    if (!terrain.transitions) return memoryFailure("Malo pamete pre prechody");
    if (BuildResult built = buildTransitions(terrain); !built) return built;

    loadOctree(terrain, files.octreeCache, progress);
    return createFogVolumes(terrain);
}

}  // namespace

uint64_t terrainBytes(int cellsX, int cellsZ) {
    const uint64_t vertices = uint64_t(cellsX + 1) * uint64_t(cellsZ + 1);
    return vertices * 56;
}

bool fitsMemory(uint64_t needed, uint64_t memory) { return memory == 0 || needed <= memory / 10 * 9; }

BuildResult memoryFailure(const char* title) {
    return {false, {{"Chyba", title}}};
}

BuildResult initialisationError() {
    return {false, {{"Chyba pri inicializacii kvarelu", "Chyba", IconNone}}};
}

// The load is where a step's failure reaches the user; the fields made so far stay for
// the release.
bool Terrain::load(const TerrainFiles& files, TerrainTextures& textures, TerrainView& view,
                   const LoadProgress& progress) {
    const BuildResult built = buildTerrain(*this, textures, view, files, progress);
    showLoadFailure(built.failure);
    return built.succeeded;
}

BuildResult createRowSpans(const Terrain& terrain, TerrainView& view) {
    view.rowSpans = allocateTerrainArray<std::vector<CellSpan>>(size_t(terrain.cellsZ));
    if (!view.rowSpans) return memoryFailure("Malo pamete pre riadky");
    for (int r = 0; r < terrain.cellsZ; r++) view.rowSpans[r].push_back({0, uint16_t(terrain.cellsX - 1)});
    return {};
}

// The root cube spans x and z in [-edge/2, edge/2] and y in [0, edge], so it encloses
// every vertex of the centred terrain.
float octreeCubeSize(const Terrain& terrain) {
    return std::max(
        {terrain.worldSizeX, terrain.worldSizeZ, (terrain.heightMap16 ? 65535 : 255) * terrain.heightScale});
}

// The node count of the build or the read replaces the newest line, the "0".
void loadOctree(Terrain& terrain, const std::string& cachePath, const LoadProgress& progress) {
    const float edge = octreeCubeSize(terrain);
    showLoadingMessage(progress, "Loading octree from file.", "Nacitavam oktanovy strom zo subora.");
    showLoadingMessage(progress, "Count of nodes", "Pocet listov");
    showLoadingMessage(progress, "0", "0");
    OctreeContext context;
    context.maxCellsPerLeaf = terrain.maxCellsPerLeaf;
    context.progress = progress.count;
    terrain.octree = createRoot(context, terrain.vertices, edge, terrain.cellsX, terrain.cellsZ);
    const CellGrid grid = {terrain.cellsX, terrain.cellsZ};
    // A cache that cannot serve is built again, and one that cannot be written is built
    // again at the next start: neither is the user's to hear about.
    std::string reason;
    if (readOctreeFile(context, terrain.octree, cachePath.c_str(), grid, reason)) return;

    if (progress.message) progress.message("Creating octree", "Vytvaram oktanovy strom", 2);
    releaseNode(terrain.octree);
    delete terrain.octree;
    terrain.octree = createRoot(context, terrain.vertices, edge, terrain.cellsX, terrain.cellsZ);
    subdivide(context, terrain.octree);
    showLoadingMessage(progress, "SAving octree to file", "Ukladam oktanovy strom do suboru");
    writeOctreeFile(terrain.octree, cachePath.c_str(), grid, terrain.maxCellsPerLeaf, reason);
}
