// The octree over the terrain's grid cells: nodes holding row runs of cells, their
// construction by depth-first splitting, and the context the octree operations share.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/grid.h"
#include "common/vec3.h"

#pragma pack(push, 1)
struct NodeSpan {
    uint16_t row;
    uint16_t first;
    uint16_t last;
};
#pragma pack(pop)
static_assert(sizeof(NodeSpan) == 6, "NodeSpan is stored as 6 bytes");

struct OctreeNode {
    uint8_t subdivided = 0;
    float edge = 0;
    int32_t cellCount = 0;
    Vec3 center = {0, 0, 0};
    std::vector<NodeSpan> spans;
    OctreeNode* children[8] = {};
};

// Only one octree exists at a time; createRoot fills this context.
struct OctreeContext {
    const Vec3* vertices = nullptr;
    int cellsX = 0;
    int cellsZ = 0;
    int expectedNodeTotal = 100;
    std::atomic<int> nodeCounter{0};  // the build's threads all count here
};
extern OctreeContext ActiveOctree;

// Largest cell count an octree node keeps without being split.
extern int MaxCellsPerLeaf;

OctreeNode* createRoot(const Vec3* vertices, float edge, int cellsX, int cellsZ);
// Counts the node for the loading screen, which it redraws at every hundredth of the
// expected total when called on the thread that made the root.
OctreeNode* createNode();
// For the thread that made the root while others make the nodes: redraws the node
// count and the bar when the count has passed another hundredth.
void showNodeProgress();
// Splits the node and, depth first, every child holding more than MaxCellsPerLeaf
// cells. The node's runs must be in grid order (rows ascending, columns ascending
// within a row), as createRoot makes them. The work is spread over WorkerThreads
// threads (common/parallel.h) and the tree is the same whatever their number; the
// loading screen is redrawn on the calling thread only.
void subdivide(OctreeNode* node);
void releaseNode(OctreeNode* node);  // frees the descendants and the runs, not the node
void addCell(std::vector<NodeSpan>& list, int column, int row);
int countCells(const std::vector<NodeSpan>& list);
