// Octree construction: the estimate of the node total, the splitting into closed octant
// boxes, the run lists of the nodes and the node count shown while building.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "octree/octree.h"
#include "format/octree_file.h"
#include "support/octree_grid.h"
#include "support/test_support.h"
#include "text/bitmap_font.h"
#include "text/loading_screen.h"

namespace {

// Every root put in `roots` is released after the test, also when an ASSERT leaves the test early.
class OctreeTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (OctreeNode* root : roots) {
            releaseNode(root);
            delete root;
        }
    }
    // The root is registered before it is split and stays owned by the fixture; a test must not
    // delete it.
    OctreeNode* built(Grid& grid) {
        OctreeNode* root = grid.root();
        roots.push_back(root);
        subdivide(grid.octree, root);
        return root;
    }
    std::vector<OctreeNode*> roots;
};

std::vector<NodeSpan> runs(std::initializer_list<NodeSpan> list) { return list; }

// The order counts: the same runs in another order are not equal, so the tests using this also
// check the sorting.
bool sameRuns(const std::vector<NodeSpan>& a, const std::vector<NodeSpan>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].row != b[i].row || a[i].first != b[i].first || a[i].last != b[i].last) return false;
    }
    return true;
}

// Visits a node before its children and skips the octants without a child.
void forEachNode(const OctreeNode* node, const std::function<void(const OctreeNode*)>& visit) {
    visit(node);
    for (const OctreeNode* child : node->children) {
        if (child) forEachNode(child, visit);
    }
}

}  // namespace

TEST_F(OctreeTest, RootHoldsEveryRowAsOneRun) {
    Grid grid(5, 3, flat);
    OctreeNode* root = grid.root(7.5f);
    roots.push_back(root);
    EXPECT_EQ(root->subdivided, 0);
    EXPECT_EQ(root->edge, 7.5f);
    EXPECT_EQ(root->cellCount, 15);
    EXPECT_EQ(root->center.x, 0.0f);
    // The cube stands on height 0, so its centre is half the edge up: 7.5 / 2 = 3.75. In x and z
    // it is centred on the origin.
    EXPECT_EQ(root->center.y, 3.75f);
    EXPECT_EQ(root->center.z, 0.0f);
    EXPECT_TRUE(sameRuns(root->spans, runs({{0, 0, 4}, {1, 0, 4}, {2, 0, 4}})));
    EXPECT_EQ(grid.octree.vertices, grid.vertices.data());
    EXPECT_EQ(grid.octree.cellsX, 5);
    EXPECT_EQ(grid.octree.cellsZ, 3);
    // The root itself is not counted, here or after a split, which is why other tests expect
    // countNodes - 1.
    EXPECT_EQ(grid.octree.nodeCounter, 0);
}

TEST_F(OctreeTest, ExpectedNodeTotal) {
    struct Case {
        int columns;
        int rows;
        int limit;
        int expected;
    };
    // 256 x 256 at 100: d = 3.888674, A = 656, 656 x 4.888674 = 3206.97.
    // 56 x 939 at 100: the single-precision product is 2502 exactly (2501.99977 in double).
    const Case cases[] = {{256, 256, 100, 3206}, {1024, 1024, 100, 68695}, {256, 256, 10, 41089},
                          {56, 939, 100, 2502},  {16, 16, 100, 100},       {1, 1, 100, 100}};
    // The limit has to be set before root(), which makes the estimate. Fractions are cut off, so
    // 3206.97 gives 3206, and the two small grids are raised to the minimum of 100.
    for (const Case& c : cases) {
        Grid grid(c.columns, c.rows, flat);
        grid.octree.maxCellsPerLeaf = c.limit;
        OctreeNode* root = grid.root();
        roots.push_back(root);
        EXPECT_EQ(grid.octree.expectedNodeTotal, c.expected) << c.columns << " x " << c.rows << " cells, limit "
                                                              << c.limit;
    }
}

TEST_F(OctreeTest, ExpectedNodeTotalStaysInRangeForHugeGrids) {
    // 65535 x 20000 cells at limit 4 would estimate about 4.2 billion nodes.
    OctreeContext octree;
    octree.maxCellsPerLeaf = 4;
    // No vertices are passed, since making the root and its estimate needs only the edge and the
    // cell counts.
    OctreeNode* root = createRoot(octree, nullptr, 65535.0f, 65535, 20000);
    roots.push_back(root);
    // The largest int: the estimate is capped there, because converting a larger float to int is
    // undefined.
    EXPECT_EQ(octree.expectedNodeTotal, 2147483647);
}

TEST_F(OctreeTest, RootIsSplitEvenWhenSmall) {
    Grid grid(4, 4, flat);
    OctreeNode* root = built(grid);
    EXPECT_EQ(root->subdivided, 1);
    // The runs have passed to the children, while the cell count stays as it was before the split.
    EXPECT_TRUE(root->spans.empty());
    EXPECT_EQ(root->cellCount, 16);
    for (const OctreeNode* child : root->children) {
        if (child) {
            EXPECT_EQ(child->subdivided, 0);
        }
    }
    EXPECT_EQ(grid.octree.nodeCounter, countNodes(root) - 1);
}

// On a 2 x 2 grid of edge 2 the middle vertex lies on both vertical dividing planes, so
// every cell reaches every octant at its height.
TEST_F(OctreeTest, VertexOnDividingPlanesJoinsEveryOctant) {
    struct Case {
        float height;
        unsigned presentMask;
    };
    // Bit o of the mask stands for octant o; 0 to 3 are the upper half and 4 to 7 the lower. The
    // cube reaches from 0 to 2, so height 1 lies on the horizontal dividing plane and belongs to
    // both halves.
    const Case cases[] = {{0.0f, 0xF0}, {2.0f, 0x0F}, {1.0f, 0xFF}};
    // A quarter of the root's edge of 2, the distance of a child's centre from the root's centre
    // along each axis.
    const float q = 0.5f;
    // The directions of the octants as x, y, z, in the order of the children array.
    const int signs[8][3] = {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1},
                             {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}};
    for (const Case& c : cases) {
        Grid grid(2, 2, [&](int, int) { return c.height; });
        OctreeNode* root = built(grid);
        for (int o = 0; o < 8; ++o) {
            const OctreeNode* child = root->children[o];
            bool present = (c.presentMask >> o) & 1;
            ASSERT_EQ(child != nullptr, present) << "height " << c.height << " octant " << o;
            if (!child) continue;
            // All four cells share the middle vertex, so each child holds the whole grid; the cell
            // counts of children may add up to more than their parent's.
            EXPECT_EQ(child->cellCount, 4);
            EXPECT_TRUE(sameRuns(child->spans, runs({{0, 0, 1}, {1, 0, 1}})));
            EXPECT_EQ(child->edge, 1.0f);
            EXPECT_EQ(child->center.x, signs[o][0] * q);
            EXPECT_EQ(child->center.y, 1.0f + signs[o][1] * q);
            EXPECT_EQ(child->center.z, signs[o][2] * q);
        }
    }
}

TEST_F(OctreeTest, OneCellGridIsSplitOnce) {
    Grid grid(1, 1, flat);
    OctreeNode* root = built(grid);
    EXPECT_EQ(root->subdivided, 1);
    EXPECT_EQ(root->cellCount, 1);
    for (int o = 0; o < 8; ++o) {
        const OctreeNode* child = root->children[o];
        ASSERT_EQ(child != nullptr, o >= 4) << o;  // flat ground touches only the lower half
        if (!child) continue;
        EXPECT_EQ(child->subdivided, 0);
        EXPECT_EQ(child->cellCount, 1);
        EXPECT_TRUE(sameRuns(child->spans, runs({{0, 0, 0}})));
    }
    // The one cell has a corner in each lower octant, so it is stored four times, in four new
    // nodes.
    EXPECT_EQ(grid.octree.nodeCounter, 4);
}

// Shape of a finished tree: leaves hold sorted disjoint runs, split nodes none, and every
// cell reaches at least one leaf.
TEST_F(OctreeTest, FinishedTreeInvariants) {
    Grid grid(40, 24, hills);
    grid.octree.maxCellsPerLeaf = 10;
    OctreeNode* root = built(grid);
    // A set, because a cell may lie in several leaves and must count once.
    std::set<std::pair<int, int>> reached;
    int leaves = 0;
    forEachNode(root, [&](const OctreeNode* node) {
        bool hasChild = std::any_of(std::begin(node->children), std::end(node->children),
                                    [](const OctreeNode* child) { return child != nullptr; });
        if (node->subdivided) {
            EXPECT_TRUE(hasChild);
            EXPECT_TRUE(node->spans.empty());
            // Only the root may be split with few cells; every other split node must have been
            // over the limit.
            EXPECT_TRUE(node == root || node->cellCount > grid.octree.maxCellsPerLeaf);
            for (const OctreeNode* child : node->children) {
                if (child) {
                    // Halving a float is exact here, so the edges can be compared without a
                    // tolerance.
                    EXPECT_EQ(child->edge, node->edge * 0.5f);
                }
            }
            return;
        }
        ++leaves;
        EXPECT_FALSE(hasChild);
        ASSERT_FALSE(node->spans.empty());
        EXPECT_LE(node->cellCount, grid.octree.maxCellsPerLeaf);
        EXPECT_EQ(node->cellCount, countCells(node->spans));
        for (size_t i = 0; i < node->spans.size(); ++i) {
            const NodeSpan& span = node->spans[i];
            EXPECT_LE(span.first, span.last);
            if (i > 0) {
                const NodeSpan& previous = node->spans[i - 1];
                EXPECT_GE(span.row, previous.row);
                if (previous.row == span.row) {
                    // Within a row there must be at least one free column between two runs.
                    // Columns 2 to 5 followed by 6 to 8 would have to be the one run 2 to 8.
                    EXPECT_GT(span.first, previous.last + 1);
                }
            }
            for (int c = span.first; c <= span.last; ++c) reached.insert({c, span.row});
        }
    });
    // One split gives at most eight leaves, so more than eight prove that the tree went deeper
    // than the first split.
    EXPECT_GT(leaves, 8);
    // No cell may get lost: all 960 cells must turn up in some leaf.
    EXPECT_EQ(reached.size(), 40u * 24u);
    EXPECT_EQ(grid.octree.nodeCounter, countNodes(root) - 1);
}

TEST_F(OctreeTest, NodeCountIsExpectedForTheDefaultGrid) {
    Grid grid(256, 256, hills);
    OctreeNode* root = built(grid);
    EXPECT_EQ(grid.octree.expectedNodeTotal, 3206);
    EXPECT_EQ(grid.octree.nodeCounter, countNodes(root) - 1);
}

// The first split, redone cell by cell with addCell: same children, same runs.
TEST_F(OctreeTest, ChildrenGetTheirCellsInGridOrder) {
    Grid grid(40, 24, hills);
    // Above the 960 cells of the grid, so only the root is split and its children still hold their
    // runs for the comparison.
    grid.octree.maxCellsPerLeaf = 100000;
    OctreeNode* root = built(grid);
    const int signs[8][3] = {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1},
                             {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}};
    // Used twice: as the offset of a child's centre from the root's, and as half the edge of the
    // child's box, which is half as large as the root.
    float q = root->edge * 0.25f;
    std::vector<NodeSpan> expected[8];
    // Rows outside and columns inside, so that addCell sees the cells in grid order and builds
    // sorted runs.
    for (int r = 0; r < 24; ++r) {
        for (int c = 0; c < 40; ++c) {
            for (int o = 0; o < 8; ++o) {
                Vec3 center = root->center + Vec3{signs[o][0] * q, signs[o][1] * q, signs[o][2] * q};
                for (int corner = 0; corner < 4; ++corner) {
                    // The four corners of cell (c, r): corner / 2 steps to the next row and corner
                    // % 2 to the next column. A row has 41 vertices for its 40 cells.
                    const Vec3& v = grid.vertices[(r + corner / 2) * 41 + c + corner % 2];
                    // The box is closed: a corner exactly on a dividing plane belongs to the boxes
                    // on both sides. Only corners count, so a cell whose surface crosses a box
                    // without a corner in it is not added.
                    if (std::fabs(v.x - center.x) <= q && std::fabs(v.y - center.y) <= q &&
                        std::fabs(v.z - center.z) <= q) {
                        addCell(expected[o], c, r);
                        // One corner inside is enough, and the cell is entered once for this
                        // octant.
                        break;
                    }
                }
            }
        }
    }
    for (int o = 0; o < 8; ++o) {
        const OctreeNode* child = root->children[o];
        ASSERT_EQ(child != nullptr, !expected[o].empty()) << o;
        if (child) {
            EXPECT_TRUE(sameRuns(child->spans, expected[o])) << o;
        }
    }
}

TEST_F(OctreeTest, AddCellRules) {
    struct Case {
        std::vector<NodeSpan> before;
        int column;
        int row;
        std::vector<NodeSpan> after;
    };
    // addCell changes one run at most. Column 6 joins 0..5 and the touching runs 0..6 and 7..9 are
    // not merged. In the last case column 5 touches neither run of its row, so it goes to the end
    // of the list, out of order: sorted runs depend on cells being added in grid order.
    const Case cases[] = {
        {{}, 3, 1, {{1, 3, 3}}},
        {{{1, 2, 5}}, 4, 1, {{1, 2, 5}}},                      // already inside
        {{{1, 2, 5}}, 1, 1, {{1, 1, 5}}},                      // extends to the left
        {{{1, 2, 5}}, 6, 1, {{1, 2, 6}}},                      // extends to the right
        {{{1, 2, 5}}, 6, 2, {{1, 2, 5}, {2, 6, 6}}},           // other row
        {{{1, 2, 5}}, 8, 1, {{1, 2, 5}, {1, 8, 8}}},           // gap
        {{{1, 0, 5}, {1, 7, 9}}, 6, 1, {{1, 0, 6}, {1, 7, 9}}},  // the first run that fits wins
        {{{0, 4, 4}, {1, 7, 9}}, 5, 1, {{0, 4, 4}, {1, 7, 9}, {1, 5, 5}}},
    };
    for (const Case& c : cases) {
        std::vector<NodeSpan> list = c.before;
        addCell(list, c.column, c.row);
        EXPECT_TRUE(sameRuns(list, c.after)) << "cell " << c.column << ", " << c.row;
    }
}

TEST_F(OctreeTest, CountCells) {
    EXPECT_EQ(countCells({}), 0);
    // Both ends of a run count: 1 + 8 + 1 = 10.
    EXPECT_EQ(countCells(runs({{0, 0, 0}, {3, 2, 9}, {3, 11, 11}})), 10);
}

TEST_F(OctreeTest, ReleaseLeavesAnEmptyNode) {
    Grid grid(16, 16, hills);
    grid.octree.maxCellsPerLeaf = 10;
    // Not made with built(), because this test deletes the root itself and the fixture would free
    // it a second time.
    OctreeNode* root = grid.root();
    subdivide(grid.octree, root);
    releaseNode(root);
    for (const OctreeNode* child : root->children) EXPECT_EQ(child, nullptr);
    EXPECT_TRUE(root->spans.empty());
    delete root;
}

// The node count replaces the newest loading-screen line at every hundredth of the
// estimate, and starts again from 0 for the next tree.
TEST_F(OctreeTest, ProgressOnTheLoadingScreen) {
    // Declared first, so the context is destroyed only after the font and the screen.
    GlContext gl;
    ASSERT_TRUE(gl.ok());
    ScratchDir dir;
    dir.copyData("font.bmp");
    BitmapFont font;
    LoadFailure failure;
    ASSERT_TRUE(font.load("data/font.bmp", failure));
    LoadingScreen screen(testScreenTarget(), font);
    screen.addLine("Count of nodes");
    // This line is the newest and is the one the count replaces; the title above it must stay.
    screen.addLine("0");

    Grid big(256, 256, hills);
    // The callback has to be in place before built() splits the root, as the count is reported
    // during the split.
    big.octree.progress = progressOn(screen).count;
    OctreeNode* root = built(big);
    int made = countNodes(root) - 1;
    int step = 3206 / 100;
    // The count appears at multiples of 3206 / 100 = 32 only, so the last one shown is the node
    // total rounded down to such a multiple: 100 nodes would show 96.
    int shown = made / step * step;
    EXPECT_EQ(screen.lines[1], std::to_string(shown));
    EXPECT_FLOAT_EQ(screen.progress, shown / 3206.0f);
    EXPECT_EQ(screen.lines[0], "Count of nodes");
    // The count was rewritten in place; no line was added for it.
    EXPECT_EQ(screen.currentLine, 1);

    // The estimate for a small grid is 100, so every node shows.
    Grid small(4, 4, flat);
    // The same screen is used again, so the line still holds the big tree's count until this build
    // replaces it.
    small.octree.progress = progressOn(screen).count;
    OctreeNode* second = built(small);
    int madeAgain = countNodes(second) - 1;
    EXPECT_EQ(screen.lines[1], std::to_string(madeAgain));
    EXPECT_FLOAT_EQ(screen.progress, madeAgain / 100.0f);
}
