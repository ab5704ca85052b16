// The visible-cell selection: the octree walked against a frustum, rewriting the row
// lists of a grid as the runs of cells the drawing passes draw.
#pragma once

#include <vector>

#include "common/grid.h"
#include "octree/frustum.h"
#include "octree/octree.h"

// Gathers the runs of every visible leaf into rowSpans (grid.cellsZ lists, their storage
// kept from one selection to the next); normalised, each row's runs are sorted and
// neither overlap nor touch.
void selectVisibleCells(const OctreeNode* root, const Frustum& frustum, std::vector<CellSpan>* rowSpans,
                        CellGrid grid, bool normalise);
void addVisibleSpan(std::vector<CellSpan>& list, int first, int last);
void normalizeRowSpans(std::vector<CellSpan>* rowSpans, CellGrid grid);
