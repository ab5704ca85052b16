// The octree cache file: the whole tree in pre-order with the grid size, root edge and
// leaf limit it was built for, accepted only when those still match.
#pragma once

#include "common/grid.h"
#include "octree/octree.h"

int countNodes(const OctreeNode* node);
bool writeOctreeFile(const OctreeNode* root, const char* path, CellGrid grid, int maxCellsPerLeaf);
// Fills root from the file when it was written for this grid, root edge and the
// context's leaf limit; the nodes count in the context.
bool readOctreeFile(OctreeContext& context, OctreeNode* root, const char* path, CellGrid grid);
