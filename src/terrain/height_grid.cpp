// Height queries by bilinear interpolation of the 8- or 16-bit height map, and the vertex
// grid sampled from them.

#include <cmath>

#include "common/parallel.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

// The map spans the whole terrain, sample 0 on the negative edge and the last sample on
// the positive one. Points beyond the negative edges are mirrored back in; beyond the
// positive edges the index wraps to 0 while the fraction stays.
float Terrain::terrainHeightAt(float x, float z) const {
    double u = std::fabs((worldSizeX * 0.5 + x) / worldSizeX) * (heightMapSizeX - 1);
    double v = std::fabs((worldSizeZ * 0.5 + z) / worldSizeZ) * (heightMapSizeZ - 1);
    double floorU = std::floor(u);
    double floorV = std::floor(v);
    // Written as "not within" so that a NaN position also falls back to index 0.
    int i = floorU <= heightMapSizeX - 1 ? int(floorU) : 0;
    int j = floorV <= heightMapSizeZ - 1 ? int(floorV) : 0;
    // u and v are not negative: the fractional part is exact, as u modulo 1 would be.
    double fu = u - floorU;
    double fv = v - floorV;
    int i1 = i + 1 < heightMapSizeX ? i + 1 : heightMapSizeX - 1;
    int j1 = j + 1 < heightMapSizeZ ? j + 1 : heightMapSizeZ - 1;
    auto sample = [this](int column, int row) -> double {
        const size_t index = size_t(row) * heightMapSizeX + column;
        return heightMap16 ? heightMap16[index] : heightMap[index];
    };
    double a = sample(i, j) + (sample(i1, j) - sample(i, j)) * fu;
    double b = sample(i, j1) + (sample(i1, j1) - sample(i, j1)) * fu;
    return float((a + (b - a) * fv) * heightScale);
}

BuildResult buildVertices(Terrain& terrain, float originX, float sizeX, float originZ, float sizeZ) {
    terrain.vertices = allocateTerrainArray<Vec3>(size_t(terrain.cellsX + 1) * (terrain.cellsZ + 1));
    if (!terrain.vertices) return memoryFailure("Malo pamete pre vertex !");
    float dx = sizeX / terrain.cellsX;
    float dz = sizeZ / terrain.cellsZ;
    parallelFor(terrain.cellsZ + 1, [&](int r) {
        float z = r * dz + originZ;
        Vec3* vertex = terrain.vertices + size_t(r) * (terrain.cellsX + 1);
        for (int c = 0; c <= terrain.cellsX; c++) {
            float x = c * dx + originX;
            *vertex++ = {x, terrain.terrainHeightAt(x, z), z};
        }
    });
    return {};
}
