// The heights made taller or flatter while the viewer runs: the vertex grid's heights,
// its normals and the octree over it rebuilt for a new world height of one step.

#include "common/parallel.h"
#include "octree/octree.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

// The octree is built in memory only: its cache stays the description's own, which the
// next start reads back byte for byte.
bool Terrain::rescaleHeights(float newHeightScale) {
    heightScale = newHeightScale;
    const int rowLength = cellsX + 1;
    parallelFor(cellsZ + 1, [&](int r) {
        Vec3* vertex = vertices + size_t(r) * rowLength;
        for (int c = 0; c < rowLength; c++) vertex[c].y = terrainHeightAt(vertex[c].x, vertex[c].z);
    });
    Vec3* before = normals;
    normals = nullptr;
    if (!buildNormals(*this)) {
        normals = before;  // the old shading stays rather than none
        return false;
    }
    delete[] before;
    releaseNode(octree);
    delete octree;
    OctreeContext context;
    context.maxCellsPerLeaf = maxCellsPerLeaf;
    octree = createRoot(context, vertices, octreeCubeSize(*this), cellsX, cellsZ);
    subdivide(context, octree);
    return true;
}
