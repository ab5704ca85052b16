// A vertex grid for the octree tests: centred, unit spacing, heights from a function,
// and the row lists the octree context names.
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

    Grid(int columns, int rows, const std::function<float(int, int)>& height = hills)
        : cellsX(columns), cellsZ(rows), rowSpans(rows) {
        for (int r = 0; r <= rows; ++r) {
            for (int c = 0; c <= columns; ++c)
                vertices.push_back({c - columns / 2.0f, height(c, r), r - rows / 2.0f});
        }
    }
    CellGrid size() const { return {cellsX, cellsZ}; }
    float edge() const { return static_cast<float>(std::max(cellsX, cellsZ)); }
    OctreeNode* root(float rootEdge) { return createRoot(vertices.data(), rootEdge, cellsX, cellsZ); }
    OctreeNode* root() { return root(edge()); }
};
