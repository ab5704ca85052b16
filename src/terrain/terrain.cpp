// Release of the terrain: everything it owns, in a fixed order, skipping whatever a
// stopped load never made.

#include "octree/octree.h"
#include "platform/gl.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

bool (*TerrainAllocationFails)() = nullptr;

void Terrain::releaseTextures() {
    if (!textures) return;
    for (uint32_t i = 0; i < textureCount; i++) {
        if (textures[i] != 0) glDeleteTextures(1, &textures[i]);
    }
    delete[] textures;
    textures = nullptr;
}

Terrain::~Terrain() {
    delete[] heightMap;
    delete[] heightMap16;
    delete[] textureMap;
    releaseTextures();
    delete[] vertices;
    delete[] normals;
    delete[] vertexColors;
    delete[] fogFactors;
    delete[] rowSpans;
    delete[] transitions;
    if (octree) {
        releaseNode(octree);
        delete octree;
    }
}
