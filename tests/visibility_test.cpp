// The visible-cell selection: gathering runs into the row lists, their normalisation,
// the T key that skips it, and the octree walked against the frustum.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "octree/frustum.h"
#include "octree/octree.h"
#include "octree/visibility.h"

namespace {

using Runs = std::vector<std::pair<int, int>>;

Runs runsOf(const std::vector<CellSpan>& list) {
    Runs result;
    for (const CellSpan& span : list) result.push_back({span.first, span.last});
    return result;
}

// gluPerspective(60, 1, 1, far) in column order.
std::vector<float> perspective(float far) {
    float f = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    return {f, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + 1) / (1 - far), -1, 0, 0, 2 * far / (1 - far), 0};
}

// A view from `eye` looking along -z with y up, tilted down by `pitch` radians.
std::vector<float> view(Vec3 eye, float pitch) {
    float c = std::cos(pitch);
    float s = std::sin(pitch);
    // Eye rows: x_e = x, y_e = c y - s z, z_e = s y + c z, relative to the eye.
    std::vector<float> m = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
    m[12] = -eye.x;
    m[13] = -(c * eye.y - s * eye.z);
    m[14] = -(s * eye.y + c * eye.z);
    return m;
}

class VisibilityTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (root) {
            releaseNode(root);
            delete root;
        }
    }

    // A rolling 32 x 24 grid with unit spacing and its tree.
    void buildTree() {
        cellsX = 32;
        cellsZ = 24;
        rowSpans.assign(cellsZ, {});
        for (int r = 0; r <= cellsZ; ++r) {
            for (int c = 0; c <= cellsX; ++c) {
                float y = 2.0f + 1.5f * std::sin(c * 0.5f) * std::cos(r * 0.3f);
                vertices.push_back({c - cellsX / 2.0f, y, r - cellsZ / 2.0f});
            }
        }
        OctreeContext octree;
        octree.maxCellsPerLeaf = 8;
        root = createRoot(octree, vertices.data(), 32.0f, cellsX, cellsZ);
        subdivide(octree, root);
    }

    void useRows(int columns, int rows) {
        cellsX = columns;
        cellsZ = rows;
        rowSpans.assign(rows, {});
    }

    void select(bool normalise = true) {
        selectVisibleCells(root, frustum, rowSpans.data(), {cellsX, cellsZ}, normalise);
    }
    void normalise() { normalizeRowSpans(rowSpans.data(), {cellsX, cellsZ}); }

    void look(Vec3 eye, float pitch, float far) {
        std::vector<float> p = perspective(far);
        std::vector<float> m = view(eye, pitch);
        frustum.extractPlanesFrom(p.data(), m.data());
    }

    std::set<std::pair<int, int>> selectedCells() const {
        std::set<std::pair<int, int>> cells;
        for (int row = 0; row < cellsZ; ++row) {
            for (const CellSpan& span : rowSpans[row]) {
                for (int c = span.first; c <= span.last; ++c) cells.insert({c, row});
            }
        }
        return cells;
    }

    Frustum frustum;
    int cellsX = 0;
    int cellsZ = 0;
    std::vector<Vec3> vertices;
    std::vector<std::vector<CellSpan>> rowSpans;
    OctreeNode* root = nullptr;
};

}  // namespace

TEST_F(VisibilityTest, GatheringAndNormalisation) {
    struct Case {
        Runs added;
        Runs gathered;
        Runs normalised;
    };
    const Case cases[] = {
        {{{0, 5}, {3, 10}}, {{0, 10}}, {{0, 10}}},                     // grows to the right
        {{{5, 9}, {2, 4}}, {{2, 9}}, {{2, 9}}},                        // grows to the left
        {{{3, 4}, {0, 9}}, {{0, 9}}, {{0, 9}}},                        // swallowed
        {{{0, 9}, {2, 4}}, {{0, 9}}, {{0, 9}}},                        // already covered
        {{{6, 8}, {0, 3}}, {{6, 8}, {0, 3}}, {{0, 3}, {6, 8}}},          // apart, sorted after
        {{{0, 5}, {8, 12}, {4, 9}}, {{0, 9}, {8, 12}}, {{0, 12}}},      // overlapping runs
        {{{0, 5}, {10, 12}, {6, 9}}, {{0, 9}, {10, 12}}, {{0, 12}}},    // touching runs
        {{{10, 15}, {0, 3}}, {{10, 15}, {0, 3}}, {{0, 3}, {10, 15}}},    // closed at the last column
        {{{0, 15}, {3, 4}}, {{0, 15}}, {{0, 15}}},
        {{{7, 7}}, {{7, 7}}, {{7, 7}}},
    };
    for (const Case& c : cases) {
        useRows(16, 1);
        for (const auto& run : c.added) addVisibleSpan(rowSpans[0], run.first, run.second);
        EXPECT_EQ(runsOf(rowSpans[0]), c.gathered);
        normalise();
        EXPECT_EQ(runsOf(rowSpans[0]), c.normalised);
    }
}

TEST_F(VisibilityTest, SingleRunRowIsLeftAsItIs) {
    useRows(16, 2);
    addVisibleSpan(rowSpans[0], 3, 6);
    const CellSpan* storage = rowSpans[0].data();
    normalise();
    EXPECT_EQ(rowSpans[0].data(), storage);
    EXPECT_EQ(runsOf(rowSpans[0]), (Runs{{3, 6}}));
    EXPECT_TRUE(rowSpans[1].empty());
}

// Random gathered rows against a column-by-column rebuild: every column marked, then
// the runs read off the marks from left to right.
TEST_F(VisibilityTest, NormalisedRowsMatchAColumnByColumnRebuild) {
    const int columns = 200;
    uint32_t state = 12345;
    auto random = [&](int below) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % uint32_t(below));
    };
    for (int trial = 0; trial < 2000; ++trial) {
        useRows(columns, 1);
        int runCount = 1 + random(12);
        int longest = 1 + random(trial % 3 == 0 ? 60 : 8);
        std::vector<bool> covered(columns, false);
        for (int i = 0; i < runCount; ++i) {
            int first = random(columns);
            int last = std::min(columns - 1, first + random(longest));
            if (trial % 2 == 0) {
                addVisibleSpan(rowSpans[0], first, last);  // gathered as the selection does
            } else {
                rowSpans[0].push_back({uint16_t(first), uint16_t(last)});  // any overlap or order
            }
            for (int c = first; c <= last; ++c) covered[c] = true;
        }
        Runs expected;
        for (int c = 0; c < columns; ++c) {
            if (!covered[c]) continue;
            if (c > 0 && covered[c - 1]) expected.back().second = c;
            else expected.push_back({c, c});
        }
        normalise();
        EXPECT_EQ(runsOf(rowSpans[0]), expected) << "trial " << trial;
    }
}

// A hand-made tree over 8 x 3 cells, root (0, 0, 0) of edge 16:
//   [0] A (-4, 0, -4) 8: row 0 cells 0-3, row 1 cells 0-1
//   [1] B (4, 0, -4) 8: row 0 cells 4-7, row 1 cells 6-7
//   [2] C (-4, 0, 4) 8: row 2 cells 0-3, row 1 cells 2-3
//   [3] D (4, 0, 4) 8, split: [0] D0 (2, -2, 2) 4: row 2 cells 4-5, row 1 cells 3-4
//                             [5] D1 (6, 2, 6) 4: row 2 cells 6-7, row 1 cell 5
// against a box left < x < right, |y| < 20, |z| < 20. A leaf whose cube the box cuts
// gives all its cells; cell 3 of row 1 belongs to C and to D0.
TEST_F(VisibilityTest, VisibleLeavesOfAHandMadeTreeGiveTheirCells) {
    struct Case {
        const char* name;
        float left, right;
        std::vector<Runs> rows;
    };
    const Case cases[] = {
        // A and C lie left of x = 1; B and D0 straddle it, D1 lies inside. Row 1 gathers
        // (6, 7), (3, 4), then (5, 5) widens the first to (5, 7); normalised (3, 7).
        {"right half", 1, 20, {{{4, 7}}, {{3, 7}}, {{4, 7}}}},
        // B and D lie right of x = -1; A and C straddle it.
        {"left half", -100, -1, {{{0, 3}}, {{0, 3}}, {{0, 3}}}},
        // Row 1 gathers (0, 5) and (6, 7): touching runs, joined by the normalisation.
        {"everything", -100, 20, {{{0, 7}}, {{0, 7}}, {{0, 7}}}},
        {"nothing", 10, 20, {{}, {}, {}}},
    };
    useRows(8, 3);
    auto add = [&](OctreeNode* parent, int slot, Vec3 center, float edge, std::vector<NodeSpan> spans) {
        OctreeNode* node = new OctreeNode;
        node->center = center;
        node->edge = edge;
        node->spans = spans;
        if (parent) {
            parent->subdivided = 1;
            parent->children[slot] = node;
        }
        return node;
    };
    root = add(nullptr, 0, {0, 0, 0}, 16, {});
    add(root, 0, {-4, 0, -4}, 8, {{0, 0, 3}, {1, 0, 1}});
    add(root, 1, {4, 0, -4}, 8, {{0, 4, 7}, {1, 6, 7}});
    add(root, 2, {-4, 0, 4}, 8, {{2, 0, 3}, {1, 2, 3}});
    OctreeNode* d = add(root, 3, {4, 0, 4}, 8, {});
    add(d, 0, {2, -2, 2}, 4, {{2, 4, 5}, {1, 3, 4}});
    add(d, 5, {6, 2, 6}, 4, {{2, 6, 7}, {1, 5, 5}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float planes[6][4] = {{-1, 0, 0, c.right}, {1, 0, 0, -c.left}, {0, 1, 0, 20},
                                    {0, -1, 0, 20},      {0, 0, -1, 20},     {0, 0, 1, 20}};
        std::memcpy(frustum.planes, planes, sizeof planes);
        select();
        for (int row = 0; row < 3; ++row) EXPECT_EQ(runsOf(rowSpans[row]), c.rows[row]) << "row " << row;
    }
}

// On a real tree, checked point by point: a cell whose four corners all lie inside the
// six planes is selected, since its leaf holds one of them; and leaves that reach into
// view bring cells lying wholly beyond the far plane.
TEST_F(VisibilityTest, CellsInViewAreSelectedWithTheirLeaves) {
    buildTree();
    look({0, 6, 14}, 0.3f, 14);  // from the south edge, north and slightly down
    select();
    auto side = [&](int plane, const Vec3& p) {
        const float* q = frustum.planes[plane];
        return q[0] * p.x + q[1] * p.y + q[2] * p.z + q[3];
    };
    auto corner = [&](int column, int row) -> const Vec3& { return vertices[row * (cellsX + 1) + column]; };
    std::set<std::pair<int, int>> selected = selectedCells();
    int inView = 0;
    bool beyondFar = false;
    for (int row = 0; row < cellsZ; ++row) {
        for (int column = 0; column < cellsX; ++column) {
            const Vec3* corners[4] = {&corner(column, row), &corner(column + 1, row), &corner(column, row + 1),
                                      &corner(column + 1, row + 1)};
            bool inside = true, allBeyondFar = true;
            for (const Vec3* p : corners) {
                for (int plane = 0; plane < 6; ++plane) inside = inside && side(plane, *p) > 0;
                allBeyondFar = allBeyondFar && side(4, *p) < 0;
            }
            bool isSelected = selected.count({column, row}) > 0;
            if (inside) {
                ++inView;
                EXPECT_TRUE(isSelected) << "cell " << column << ", " << row;
            }
            beyondFar = beyondFar || (isSelected && allBeyondFar);
        }
    }
    EXPECT_GT(inView, 0);
    EXPECT_TRUE(beyondFar);
    EXPECT_LT(selected.size(), static_cast<size_t>(cellsX * cellsZ));

    // Normalised rows: sorted, neither overlapping nor touching.
    for (int row = 0; row < cellsZ; ++row) {
        const std::vector<CellSpan>& list = rowSpans[row];
        for (size_t i = 1; i < list.size(); ++i) EXPECT_GT(list[i].first, list[i - 1].last + 1);
    }
}

TEST_F(VisibilityTest, HeldTKeepsTheGatheredRuns) {
    buildTree();
    look({0, 40, 40}, 0.8f, 200);  // the whole terrain in view
    select(false);
    EXPECT_EQ(selectedCells().size(), static_cast<size_t>(cellsX * cellsZ));
    size_t longest = 0;
    for (const auto& list : rowSpans) longest = std::max(longest, list.size());
    EXPECT_GT(longest, 1u);

    select();
    for (const auto& list : rowSpans) EXPECT_EQ(runsOf(list), (Runs{{0, cellsX - 1}}));
}

TEST_F(VisibilityTest, NothingInViewEmptiesEveryRowKeepingItsStorage) {
    buildTree();
    for (auto& list : rowSpans) list.push_back({0, static_cast<uint16_t>(cellsX - 1)});
    look({0, 10, 100}, -0.5f, 50);  // far away, looking up and away from the terrain
    select();
    for (const auto& list : rowSpans) {
        EXPECT_TRUE(list.empty());
        EXPECT_GE(list.capacity(), 1u);
    }
}
