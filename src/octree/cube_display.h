// The octree cube display: outlines of the node cubes that pass the frustum test, a
// diagnostic view of the culling.
#pragma once

#include "octree/octree.h"

void drawOctreeCubes(const OctreeNode* node);
void drawCubeOutline(const OctreeNode* node);
