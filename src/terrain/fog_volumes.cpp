// Fog volumes of the blending fog: the per-vertex fog factors, ten fog balls at
// pseudo-random places just above the ground and five horizontal fog slabs.

#include <algorithm>

#include "common/parallel.h"
#include "format/raw_height_map.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

uint32_t FogRandomState = 1;

int drawFogRandom() {
    FogRandomState = FogRandomState * 214013u + 2531011u;
    return int((FogRandomState >> 16) & 0x7FFF);
}

namespace {

// Centres anywhere over the terrain, 0 ... 8 units above the ground; radius 4 ... 14.
void createFogSpheres(Terrain& terrain) {
    for (int n = 0; n < 10; n++) {
        FogSphere sphere;
        sphere.x = (drawFogRandom() * 3.0518509e-05f - 0.5f) * terrain.worldSizeX;
        sphere.z = (drawFogRandom() * 3.0518509e-05f - 0.5f) * terrain.worldSizeZ;
        float ground = terrain.terrainHeightAt(sphere.x, sphere.z);
        sphere.y = drawFogRandom() * 0.00024414808f + ground;
        sphere.radius = drawFogRandom() * 0.00030518509f + 4;
        sphere.density = 0.3f / sphere.radius;
        terrain.fogSpheres.push_back(sphere);
    }
}

// Four valley slabs thinning upwards and one over the highest peaks, in steps of an 8-bit
// map; a 16-bit map's 65535 steps span what 255 do, so its step counts 257 times.
// A flat terrain (heightScale 0) squeezes every slab to nothing: it gets no fog.
void createFogLayers(Terrain& terrain) {
    struct Slab {
        float lower, upper, fog, depth;  // density = fog / (depth x heightScale)
    };
    const Slab slabs[5] = {{30, 50, 0.4f, 25},
                           {50, 75, 0.3f, 25},
                           {75, 100, 0.2f, 25},
                           {100, 125, 0.1f, 25},
                           {210, 255, 0.4f, 45}};
    const float h = terrain.heightMap16 ? terrain.heightScale * SixteenBitStepsPerLevel : terrain.heightScale;
    for (const Slab& slab : slabs) {
        FogLayer layer = {{0, 1, 0, -slab.lower * h}, {0, 1, 0, -slab.upper * h}, 0};
        layer.density = h != 0 ? slab.fog / (slab.depth * h) : 0;
        terrain.fogLayers.push_back(layer);
    }
}

}  // namespace

BuildResult createFogVolumes(Terrain& terrain) {
    const size_t vertexCount = size_t(terrain.cellsX + 1) * (terrain.cellsZ + 1);
    terrain.fogFactors = allocateTerrainArray<float>(vertexCount);
    if (!terrain.fogFactors) return memoryFailure("Malo pamete pre fog");
    const size_t rowLength = size_t(terrain.cellsX) + 1;
    parallelFor(terrain.cellsZ + 1,
                [&](int r) { std::fill_n(terrain.fogFactors + r * rowLength, rowLength, 0.0f); });
    createFogSpheres(terrain);
    createFogLayers(terrain);
    return {};
}
