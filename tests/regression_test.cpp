// Inputs the fuzzers found, kept as cases: each once crashed, hung or ran out of memory.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "octree/octree.h"
#include "format/octree_file.h"
#include "support/bmp_file.h"
#include "support/test_support.h"
#include "terrain/terrain.h"

namespace {

void collectLeaves(const OctreeNode* node, std::set<std::pair<int, int>>& cells) {
    if (!node->subdivided) {
        for (const NodeSpan& span : node->spans)
            for (int c = span.first; c <= span.last; ++c) cells.insert({c, span.row});
        return;
    }
    for (const OctreeNode* child : node->children)
        if (child) collectLeaves(child, cells);
}

// A world 64 units wide and 6.8e16 deep: deep in the tree a quarter edge no longer moves
// a centre near 1.7e16 along z, and the splitting handed the same cells to twice as many
// boxes at every level until memory ran out.
TEST(Regression, ATerrainFarLargerAlongOneAxisSplitsToAnEnd) {
    const int cells = 16;
    const float depth = 6.7777778e16f;
    std::vector<Vec3> vertices;
    for (int r = 0; r <= cells; ++r)
        for (int c = 0; c <= cells; ++c)
            vertices.push_back({-32.0f + 4 * c, float((c * 7 + r * 3) % 13) * 1000, -depth / 2 + r * depth / cells});
    std::vector<std::vector<CellSpan>> rowSpans(cells);
    OctreeContext octree;
    octree.maxCellsPerLeaf = 5;

    OctreeNode* root = createRoot(octree, vertices.data(), depth, cells, cells);
    subdivide(octree, root);
    EXPECT_LT(countNodes(root), 20000);
    std::set<std::pair<int, int>> leafCells;
    collectLeaves(root, leafCells);
    EXPECT_EQ(leafCells.size(), size_t(cells * cells)) << "every cell stays in some leaf";
    releaseNode(root);
    delete root;
}

// The same shape through the whole load, as the description-file fuzzer met it.
TEST(Regression, ALoadOfAWorldFarLargerAlongOneAxisEnds) {
    GlContext gl(64, 64);
    ASSERT_TRUE(gl.ok());
    ScratchDir dir;
    std::string heights;
    for (int i = 0; i < 17 * 10; ++i) heights += char(i * 37);
    dir.write("data/h.raw", heights);
    dir.write("data/ground.bmp", greyBmp(2, 2, 128));
    dir.write("data/kvarel.txt",
              "TERRAIN_SETTING\n64\n67777777777777777\n16\n16\n5\n60.2\n"
              "HEIGHT_MAP\ndata/h.raw\n17\n10\n0\n"
              "TEXTURE_INTERVAL\n255-0\nEND\n"
              "TEXTURE\n0\n0\nground.bmp\nEND\nENDFILE\n");
    MessageBoxLog log;
    {
        Terrain terrain;
        TerrainTextures textures;
        TerrainView view;
        EXPECT_TRUE(terrain.load(TerrainFiles(), textures, view, LoadProgress()));
        EXPECT_TRUE(log.boxes.empty());
        ASSERT_NE(terrain.octree, nullptr);
        EXPECT_NE(terrain.fogFactors, nullptr) << "the load stopped before its last step";
    }
}

}  // namespace
