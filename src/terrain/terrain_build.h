// The terrain build: the steps the load runs, and their internals: checked array
// allocation, the fog balls' random sequence and the failure boxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>

#include "format/description.h"

class Terrain;
class TerrainTextures;
class TerrainView;
struct LoadProgress;

// Build steps, in the order the load runs them. Those returning bool report their own
// failure with a message box and return false.
// The description read, then its sections applied in file order: the maps they name
// read, the textures loaded, the intervals turned into a texture map.
bool readDescriptionFile(Terrain& terrain, TerrainTextures& textures, const char* path,
                         const LoadProgress& progress);
bool applyDescription(Terrain& terrain, TerrainTextures& textures, const TerrainDescription& description,
                      const LoadProgress& progress);
bool resampleTextureMap(Terrain& terrain);
bool buildVertices(Terrain& terrain, float originX, float sizeX, float originZ, float sizeZ);
bool buildNormals(Terrain& terrain);
bool createRowSpans(const Terrain& terrain, TerrainView& view);
bool buildTransitions(Terrain& terrain);
float octreeCubeSize(const Terrain& terrain);
void loadOctree(Terrain& terrain, const LoadProgress& progress);
bool createFogVolumes(Terrain& terrain);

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

// The failure boxes of the build. Their texts are Slovak whatever the interface language.
void reportMemoryFailure(const char* title);
void reportInitialisationError();
