// The cell grid's shared vocabulary: runs of cells along a row, which the terrain keeps
// per row for drawing and the octree keeps per node and selects from.
#pragma once

#include <cstdint>

// A run of cells of one row, columns first ... last inclusive.
struct CellSpan {
    uint16_t first;
    uint16_t last;
};

// The size of the cell grid: cellsX cells per row, cellsZ rows.
struct CellGrid {
    int cellsX = 0;
    int cellsZ = 0;
};
