// The visible-cell selection: gathering runs into the row lists, their normalisation,
// the T key that skips it, and the octree walked against the frustum.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "app/key_states.h"
#include "app/shell.h"
#include "octree/frustum.h"
#include "octree/octree.h"
#include "octree/visibility.h"
#include "scene/scene.h"
#include "text/loading_screen.h"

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
    void SetUp() override {
        MaxCellsPerLeaf = 8;
        KeyStates['T'] = 0;
        ActiveFrustum = &frustum;
        ActiveLoadingScreen = nullptr;
    }
    void TearDown() override {
        if (root) {
            releaseNode(root);
            delete root;
        }
        KeyStates['T'] = 0;
        ActiveFrustum = nullptr;
        MaxCellsPerLeaf = 100;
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
        root = createRoot(vertices.data(), 32.0f, cellsX, cellsZ);
        subdivide(root);
    }

    void useRows(int columns, int rows) {
        cellsX = columns;
        cellsZ = rows;
        rowSpans.assign(rows, {});
        ActiveOctree.rowSpans = rowSpans.data();
        ActiveOctree.cellsX = columns;
        ActiveOctree.cellsZ = rows;
    }

    void look(Vec3 eye, float pitch, float far) {
        std::vector<float> p = perspective(far);
        std::vector<float> m = view(eye, pitch);
        frustum.extractPlanesFrom(p.data(), m.data());
    }

    // Cells of the leaves that pass the cube test, by the same walk as the selection.
    std::set<std::pair<int, int>> cellsOfVisibleLeaves() const {
        std::set<std::pair<int, int>> cells;
        std::function<void(const OctreeNode*)> visit = [&](const OctreeNode* node) {
            float half = node->edge * 0.5f;
            if (!frustum.cubeVisible(node->center.x, node->center.y, node->center.z, half)) return;
            for (const OctreeNode* child : node->children) {
                if (child) visit(child);
            }
            if (node->subdivided) return;
            for (const NodeSpan& span : node->spans) {
                for (int c = span.first; c <= span.last; ++c) cells.insert({c, span.row});
            }
        };
        visit(root);
        return cells;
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
        for (const auto& run : c.added) addVisibleSpan(0, run.first, run.second);
        EXPECT_EQ(runsOf(rowSpans[0]), c.gathered);
        normalizeRowSpans();
        EXPECT_EQ(runsOf(rowSpans[0]), c.normalised);
    }
}

TEST_F(VisibilityTest, SingleRunRowIsLeftAsItIs) {
    useRows(16, 2);
    addVisibleSpan(0, 3, 6);
    const CellSpan* storage = rowSpans[0].data();
    normalizeRowSpans();
    EXPECT_EQ(rowSpans[0].data(), storage);
    EXPECT_EQ(runsOf(rowSpans[0]), (Runs{{3, 6}}));
    EXPECT_TRUE(rowSpans[1].empty());
}

TEST_F(VisibilityTest, LeavesInViewGiveAllTheirCells) {
    buildTree();
    // From the south edge looking north and slightly down, with a near far plane that
    // cuts through leaves.
    look({0, 6, 14}, 0.3f, 14);
    selectVisibleCells(root);
    std::set<std::pair<int, int>> expected = cellsOfVisibleLeaves();
    EXPECT_EQ(selectedCells(), expected);
    EXPECT_GT(expected.size(), 0u);
    EXPECT_LT(expected.size(), static_cast<size_t>(cellsX * cellsZ));

    // Some selected cell lies wholly beyond the far plane: its leaf reached into view.
    const float* far = frustum.planes[4];
    bool beyond = false;
    for (const auto& cell : expected) {
        const Vec3& corner = vertices[cell.second * (cellsX + 1) + cell.first];
        if (far[0] * corner.x + far[1] * corner.y + far[2] * corner.z + far[3] < -2) beyond = true;
    }
    EXPECT_TRUE(beyond);

    // Normalised rows: sorted, neither overlapping nor touching.
    for (int row = 0; row < cellsZ; ++row) {
        const std::vector<CellSpan>& list = rowSpans[row];
        for (size_t i = 1; i < list.size(); ++i) EXPECT_GT(list[i].first, list[i - 1].last + 1);
    }
}

TEST_F(VisibilityTest, HeldTKeepsTheGatheredRuns) {
    buildTree();
    look({0, 40, 40}, 0.8f, 200);  // the whole terrain in view
    KeyStates['T'] = 1;
    selectVisibleCells(root);
    EXPECT_EQ(selectedCells().size(), static_cast<size_t>(cellsX * cellsZ));
    size_t longest = 0;
    for (const auto& list : rowSpans) longest = std::max(longest, list.size());
    EXPECT_GT(longest, 1u);

    KeyStates['T'] = 0;
    selectVisibleCells(root);
    for (const auto& list : rowSpans) EXPECT_EQ(runsOf(list), (Runs{{0, cellsX - 1}}));
}

TEST_F(VisibilityTest, NothingInViewEmptiesEveryRowKeepingItsStorage) {
    buildTree();
    for (auto& list : rowSpans) list.push_back({0, static_cast<uint16_t>(cellsX - 1)});
    look({0, 10, 100}, -0.5f, 50);  // far away, looking up and away from the terrain
    selectVisibleCells(root);
    for (const auto& list : rowSpans) {
        EXPECT_TRUE(list.empty());
        EXPECT_GE(list.capacity(), 1u);
    }
}
