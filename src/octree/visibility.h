// The visible-cell selection: the octree walked against ActiveFrustum, rewriting the
// terrain's row lists as the runs of cells the drawing passes draw.
#pragma once

#include "octree/octree.h"

void selectVisibleCells(const OctreeNode* root);
void addVisibleSpan(int row, int first, int last);
void normalizeRowSpans();
