// The octree built on many threads: the cache file it writes is, byte for byte, the
// one of the one-thread build and of a plain box-by-box construction, on grids of many
// shapes and leaf limits, whatever the number of threads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "common/parallel.h"
#include "octree/octree.h"
#include "format/octree_file.h"
#include "support/octree_grid.h"
#include "support/test_support.h"

namespace {

const int Signs[8][3] = {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1},
                         {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}};

bool inBox(const Vec3& v, const Vec3& center, float half) {
    return v.x >= center.x - half && v.x <= center.x + half && v.y >= center.y - half && v.y <= center.y + half &&
           v.z >= center.z - half && v.z <= center.z + half;
}

// The construction as plainly as it reads: every cell of the node against every
// octant's box, corner by corner, added with addCell; then depth first into every
// child above the leaf limit whose quarter edge still moves its centre.
void referenceSplit(OctreeNode* node, Grid& grid) {
    node->subdivided = 1;
    float q = node->edge * 0.25f;
    for (int o = 0; o < 8; ++o) {
        Vec3 center = node->center + Vec3{Signs[o][0] * q, Signs[o][1] * q, Signs[o][2] * q};
        std::vector<NodeSpan> list;
        for (const NodeSpan& span : node->spans) {
            for (int c = span.first; c <= span.last; ++c) {
                for (int corner = 0; corner < 4; ++corner) {
                    const Vec3& v = grid.vertices[(span.row + corner / 2) * (grid.cellsX + 1) + c + corner % 2];
                    if (inBox(v, center, q)) {
                        addCell(list, c, span.row);
                        break;
                    }
                }
            }
        }
        if (list.empty()) continue;
        OctreeNode* child = createNode(grid.octree);
        child->edge = node->edge * 0.5f;
        child->center = center;
        child->cellCount = countCells(list);
        child->spans = list;
        node->children[o] = child;
    }
    node->spans.clear();
    for (OctreeNode* child : node->children) {
        if (!child || child->cellCount <= grid.octree.maxCellsPerLeaf) continue;
        const Vec3& c = child->center;
        float h = child->edge * 0.25f;
        bool separates = c.x - h != c.x && c.x + h != c.x && c.y - h != c.y && c.y + h != c.y &&
                         c.z - h != c.z && c.z + h != c.z;
        if (separates) referenceSplit(child, grid);
    }
}

// Pseudo-random heights 0 ... 40: the relief crosses the dividing planes everywhere.
float rough(int c, int r) {
    uint32_t h = uint32_t(c) * 73856093u ^ uint32_t(r) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h % 4001) / 100.0f;
}

// Whole-number heights: many vertices lie exactly on dividing planes.
float terraces(int c, int r) { return float((c / 3 + r / 5) % 7); }

class OctreeThreadsTest : public ::testing::Test {
protected:
    std::string cacheOf(Grid& grid, const std::function<void(OctreeNode*)>& build) {
        OctreeNode* root = grid.root();
        build(root);
        EXPECT_EQ(grid.octree.nodeCounter, countNodes(root) - 1);
        std::string reason;
        EXPECT_TRUE(writeOctreeFile(root, "kvarel.oct", grid.size(), grid.octree.maxCellsPerLeaf, reason)) << reason;
        releaseNode(root);
        delete root;
        return dir.read("kvarel.oct");
    }

    ScratchDir dir;
};

}  // namespace

TEST_F(OctreeThreadsTest, EveryThreadCountWritesTheReferenceCache) {
    struct Case {
        int columns;
        int rows;
        float (*height)(int, int);
        int limit;
    };
    const Case cases[] = {
        {256, 256, hills, 100}, {601, 397, rough, 100}, {56, 939, hills, 100}, {97, 203, terraces, 10},
        {64, 64, flat, 4},      {129, 1, rough, 4},     {1, 300, terraces, 4}, {3, 2, rough, 4},
    };
    for (const Case& c : cases) {
        Grid grid(c.columns, c.rows, c.height);
        grid.octree.maxCellsPerLeaf = c.limit;
        const std::string reference = cacheOf(grid, [&](OctreeNode* root) { referenceSplit(root, grid); });
        for (int threads : {1, 2, 7, 16, 64}) {
            WorkerThreads = threads;
            EXPECT_EQ(cacheOf(grid, [&](OctreeNode* root) { subdivide(grid.octree, root); }), reference)
                << c.columns << " x " << c.rows << " cells, limit " << c.limit << ", " << threads << " threads";
        }
    }
}
