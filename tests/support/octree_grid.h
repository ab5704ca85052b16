// A vertex grid for the octree tests: centred, unit spacing, heights from a function,
// the row lists the visibility fills and the context its octree is built in; and the
// cell-by-cell run list the tests check the build's runs against.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "octree/octree.h"

inline float flat(int, int) { return 0.0f; }
inline float hills(int c, int r) { return 3.0f + 2.5f * std::sin(c * 0.7f) * std::cos(r * 0.45f); }

struct Grid {
    int cellsX;
    int cellsZ;
    std::vector<Vec3> vertices;
    std::vector<std::vector<CellSpan>> rowSpans;
    OctreeContext octree;

    Grid(int columns, int rows, const std::function<float(int, int)>& height = hills)
        : cellsX(columns), cellsZ(rows), rowSpans(rows) {
        for (int r = 0; r <= rows; ++r) {
            for (int c = 0; c <= columns; ++c)
                vertices.push_back({c - columns / 2.0f, height(c, r), r - rows / 2.0f});
        }
    }
    CellGrid size() const { return {cellsX, cellsZ}; }
    float edge() const { return static_cast<float>(std::max(cellsX, cellsZ)); }
    OctreeNode* root(float rootEdge) { return createRoot(octree, vertices.data(), rootEdge, cellsX, cellsZ); }
    OctreeNode* root() { return root(edge()); }
};

// Scans the whole list, so the cell may come in any order.
inline void addCell(std::vector<NodeSpan>& list, int column, int row) {
    for (NodeSpan& span : list) {
        if (span.row != row) continue;
        if (span.first <= column && column <= span.last) return;
        if (span.first == column + 1) {
            span.first = static_cast<uint16_t>(column);
            return;
        }
        if (span.last == column - 1) {
            span.last = static_cast<uint16_t>(column);
            return;
        }
    }
    list.push_back({static_cast<uint16_t>(row), static_cast<uint16_t>(column), static_cast<uint16_t>(column)});
}
