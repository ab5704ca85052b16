// The octree over the terrain's grid cells: nodes holding row runs of cells, their
// construction by depth-first splitting, and the context one build works in.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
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

// What one build or cache read works on: the grid its root was made for, the leaf limit,
// and the node count with its estimate, which it reports to whoever shows the progress.
struct OctreeContext {
    const Vec3* vertices = nullptr;
    int cellsX = 0;
    int cellsZ = 0;
    int maxCellsPerLeaf = 100;  // largest cell count a node keeps without being split
    // Called on the thread that made the root with the node count shown and the expected
    // total; may be empty.
    std::function<void(int shown, int total)> progress;
    int expectedNodeTotal = 100;
    std::atomic<int> nodeCounter{0};  // the build's threads all count here
    int shownCounter = 0;             // the count the progress was given last
    std::thread::id rootThread;       // the only thread that reports progress
};

// Fills the context's grid and estimate and starts its count afresh.
OctreeNode* createRoot(OctreeContext& context, const Vec3* vertices, float edge, int cellsX, int cellsZ);
// Counts the node, and reports the progress at every hundredth of the expected total
// when called on the thread that made the root.
OctreeNode* createNode(OctreeContext& context);
// For the thread that made the root while others make the nodes: reports the node
// count when it has passed another hundredth.
void showNodeProgress(OctreeContext& context);
// Splits the node and, depth first, every child holding more than the context's leaf
// limit of cells. The node's runs must be in grid order (rows ascending, columns
// ascending within a row), as createRoot makes them. The work is spread over
// WorkerThreads threads (common/parallel.h) and the tree is the same whatever their
// number; the progress is reported on the calling thread only.
void subdivide(OctreeContext& context, OctreeNode* node);
void releaseNode(OctreeNode* node);  // frees the descendants and the runs, not the node
int countCells(const std::vector<NodeSpan>& list);
