// Release of the terrain model and its GL textures: everything they own, skipping
// whatever a stopped load never made.

#include "octree/octree.h"
#include "platform/gl.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

bool (*TerrainAllocationFails)() = nullptr;

void TerrainTextures::release() {
    releaseDrape();
    if (!names) return;
    for (uint32_t i = 0; i < count; i++) {
        if (names[i] != 0) glDeleteTextures(1, &names[i]);
    }
    delete[] names;
    names = nullptr;
}

void TerrainTextures::releaseDrape() {
    for (const DrapeTexture& tile : drape) {
        if (tile.name != 0) glDeleteTextures(1, &tile.name);
    }
    drape.clear();
}

Terrain::~Terrain() {
    delete[] heightMap;
    delete[] heightMap16;
    delete[] textureMap;
    delete[] vertices;
    delete[] normals;
    delete[] vertexColors;
    delete[] fogFactors;
    delete[] transitions;
    if (octree) {
        releaseNode(octree);
        delete octree;
    }
}
