// The octree cube display: outlines of the node cubes that pass the frustum test, a
// diagnostic view of the culling.
#pragma once

#include "octree/frustum.h"
#include "octree/octree.h"

// wholeInside: a split node wholly inside the frustum is outlined once, in red. Enters
// and leaves with texturing on; each outline leaves the colour white.
void drawOctreeCubes(const OctreeNode* node, const Frustum& frustum, bool wholeInside);
void drawCubeOutline(const OctreeNode* node);
