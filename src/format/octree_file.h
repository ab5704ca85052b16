// The octree cache file: the whole tree in pre-order with the grid size, root edge and
// leaf limit it was built for, accepted only when those still match.
#pragma once

#include "common/grid.h"
#include "octree/octree.h"

#include <string>

int countNodes(const OctreeNode* node);
// False, with the reason, when the file could not be written whole.
bool writeOctreeFile(const OctreeNode* root, const char* path, CellGrid grid, int maxCellsPerLeaf,
                     std::string& reason);
// Fills root from the file when it was written for this grid, root edge and the
// context's leaf limit, the nodes counted in the context; false, with the reason, when
// there is none, it was written for another, or it is damaged.
bool readOctreeFile(OctreeContext& context, OctreeNode* root, const char* path, CellGrid grid, std::string& reason);
