// The terrain build: the steps the load runs, and their internals: checked array
// allocation, the fog balls' random sequence and the failures' boxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>

#include "common/load_failure.h"
#include "format/description.h"

class Terrain;
class TerrainTextures;
class TerrainView;
struct LoadProgress;

// A build step's success, and the boxes that say why it failed. A failure the step
// leaves to its caller to tell has none.
struct BuildResult {
    bool succeeded = true;
    LoadFailure failure;
    explicit operator bool() const { return succeeded; }
};

// Build steps, in the order the load runs them; none of them shows a box.
// The description read, then its sections applied in file order: the maps they name
// read, the textures loaded, the intervals turned into a texture map. The description's
// relative paths start from root, the folder that holds data/ (empty: the working
// directory; otherwise ending in a separator).
BuildResult readDescriptionFile(Terrain& terrain, TerrainTextures& textures, const std::string& root,
                                const char* path, const LoadProgress& progress);
BuildResult applyDescription(Terrain& terrain, TerrainTextures& textures, const std::string& root,
                             const TerrainDescription& description, const LoadProgress& progress);
// The drape's tiles as textures, from root's data/. A drape that cannot be shown (a tile
// whose block lies outside the grid, one that does not load or is larger than the
// driver's largest texture) is dropped, tiles and textures, and its boxes returned: the
// load goes on with the ground textures, and only the load sequence shows the boxes.
LoadFailure loadDrape(Terrain& terrain, TerrainTextures& textures, const std::string& root, const LoadProgress& progress);
BuildResult resampleTextureMap(Terrain& terrain);
BuildResult buildVertices(Terrain& terrain, float originX, float sizeX, float originZ, float sizeZ);
BuildResult buildNormals(Terrain& terrain);
BuildResult createRowSpans(const Terrain& terrain, TerrainView& view);
BuildResult buildTransitions(Terrain& terrain);
float octreeCubeSize(const Terrain& terrain);
void loadOctree(Terrain& terrain, const std::string& cachePath, const LoadProgress& progress);
BuildResult createFogVolumes(Terrain& terrain);

// Pieces of the steps above.
void applyTextureInterval(Terrain& terrain, double lower, double upper, int texture);
void orderTransitionLists(Terrain& terrain);

// Every fixed-size array of the terrain comes from allocateTerrainArray. Tests point this
// hook at a function that answers true for the allocations they want to fail; it is null
// in the program.
extern bool (*TerrainAllocationFails)();

template <typename T>
T* allocateTerrainArray(size_t count) {
    if (TerrainAllocationFails && TerrainAllocationFails()) return nullptr;
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return new (std::nothrow) T[count];
}

// The fog balls' pseudo-random generator. Its state starts at 1 and is never reseeded, so
// a rebuilt terrain continues the sequence; draws are 0 ... 32767.
extern uint32_t FogRandomState;
int drawFogRandom();

// What a grid of cellsX x cellsZ costs at its peak: the vertex arrays (position, normal,
// colour, fog factor), the texture map, octree, row runs and the far chunks' colours,
// about 56 bytes a cell; and whether that fits in nine tenths of `memory` (0: unknown,
// which fits).
uint64_t terrainBytes(int cellsX, int cellsZ);
bool fitsMemory(uint64_t needed, uint64_t memory);

// The failures of the build. Their texts are Slovak whatever the interface language.
BuildResult memoryFailure(const char* title);
BuildResult initialisationError();
