// The terrain load: description file, texture map, vertices, normals and colours, row
// spans, transitions, the octree from its cache file or built and cached, fog volumes.

#include <algorithm>
#include <string>

#include "octree/octree.h"
#include "format/octree_file.h"
#include "platform/platform.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"
#include "text/loading_screen.h"

namespace {

const char* const OctreeCachePath = "data/kvarel.oct";

}  // namespace

void reportMemoryFailure(const char* title) {
    platformMessageBox("Chyba", title, IconError, ButtonsOk, false);
}

void reportInitialisationError() {
    platformMessageBox("Chyba pri inicializacii kvarelu", "Chyba", IconNone, ButtonsOk, false);
}

// Every step reports its own failure; the fields made so far stay for the release.
bool Terrain::load(const char* path, TerrainTextures& textures, TerrainView& view, const LoadProgress& progress) {
    showLoadingMessage(progress, "Loading terrain", "Nacitavam kvarel");
    if (!readDescriptionFile(*this, textures, path, progress)) return false;
    // Later steps divide by the world size, and without one the octree never stops splitting.
    if (!hasHeightMap() || !textureMap || !textures.names || !(worldSizeX > 0) || !(worldSizeZ > 0)) {
        reportInitialisationError();
        return false;
    }

    showLoadingMessage(progress, "Computing point of terrain", "Vypocitavam body kvarelu");
    if (!resampleTextureMap(*this)) return false;
    if (!buildVertices(*this, worldSizeX * -0.5f, worldSizeX, worldSizeZ * -0.5f, worldSizeZ)) return false;

    showLoadingMessage(progress, "Computing normal vectors", "Vypocitavam normalove vektory");
    vertexColors = allocateTerrainArray<ColorRgb>(size_t(cellsX + 1) * (cellsZ + 1));
    if (!vertexColors) {
        reportMemoryFailure("Malo pamete pre colors");
        return false;
    }
    if (!buildNormals(*this)) return false;
    computeVertexColors(LoadLight, LightFactors());

    if (!createRowSpans(*this, view)) return false;

    showLoadingMessage(progress, "Computing transition", "Vypocitavam prechody");
    transitions = allocateTerrainArray<std::vector<TransitionCell>>(size_t(textureCount) * cellsZ);
    if (!transitions) {
        reportMemoryFailure("Malo pamete pre prechody");
        return false;
    }
    if (!buildTransitions(*this)) return false;

    loadOctree(*this, progress);
    return createFogVolumes(*this);
}

bool createRowSpans(const Terrain& terrain, TerrainView& view) {
    view.rowSpans = allocateTerrainArray<std::vector<CellSpan>>(size_t(terrain.cellsZ));
    if (!view.rowSpans) {
        reportMemoryFailure("Malo pamete pre riadky");
        return false;
    }
    for (int r = 0; r < terrain.cellsZ; r++) view.rowSpans[r].push_back({0, uint16_t(terrain.cellsX - 1)});
    return true;
}

// The root cube spans x and z in [-edge/2, edge/2] and y in [0, edge], so it encloses
// every vertex of the centred terrain.
float octreeCubeSize(const Terrain& terrain) {
    return std::max(
        {terrain.worldSizeX, terrain.worldSizeZ, (terrain.heightMap16 ? 65535 : 255) * terrain.heightScale});
}

// The node count of the build or the read replaces the newest line, the "0".
void loadOctree(Terrain& terrain, const LoadProgress& progress) {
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
    if (readOctreeFile(context, terrain.octree, OctreeCachePath, grid, reason)) return;

    if (progress.message) progress.message("Creating octree", "Vytvaram oktanovy strom", 2);
    releaseNode(terrain.octree);
    delete terrain.octree;
    terrain.octree = createRoot(context, terrain.vertices, edge, terrain.cellsX, terrain.cellsZ);
    subdivide(context, terrain.octree);
    showLoadingMessage(progress, "SAving octree to file", "Ukladam oktanovy strom do suboru");
    writeOctreeFile(terrain.octree, OctreeCachePath, grid, terrain.maxCellsPerLeaf, reason);
}
