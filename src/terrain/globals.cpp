// Program-wide values of the terrain and its octree, kept apart so that every part
// can link them alone.

#include "octree/octree.h"
#include "terrain/terrain.h"

int MaxCellsPerLeaf = 100;
OctreeContext ActiveOctree;
bool (*TerrainAllocationFails)() = nullptr;
uint32_t FogRandomState = 1;
