// The normal-vector display, captured in GL feedback mode: one segment per vertex of
// the spans, the extra bottom row, the colours and the texturing left behind.
#include "render/normal_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gl.h"
#include "support/feedback.h"
#include "support/test_support.h"
#include "terrain/terrain.h"

namespace {

// Vertex (c, r) lies at window position (10 c + 5, 10 r + 5) with normal (0, 1, 0).
// A grid and its view, no row span yet.
struct Grid {
    Terrain model;
    TerrainView view;
};

// The grid has one more vertex than cells each way, stored row by row: cells 4 x 3 give 5 x 4 = 20
// vertices, and vertex (c, r) is at index r * 5 + c. Every row starts with an empty span list, so
// a test fills in just the rows it wants drawn.
std::unique_ptr<Grid> makeGrid(int cellsX, int cellsZ) {
    auto grid = std::make_unique<Grid>();
    Terrain* terrain = &grid->model;
    terrain->cellsX = cellsX;
    terrain->cellsZ = cellsZ;
    int vertexCount = (cellsX + 1) * (cellsZ + 1);
    terrain->vertices = new Vec3[vertexCount];
    terrain->normals = new Vec3[vertexCount];
    for (int r = 0; r <= cellsZ; ++r) {
        for (int c = 0; c <= cellsX; ++c) {
            terrain->vertices[r * (cellsX + 1) + c] = {10.0f * c + 5, 10.0f * r + 5, 0};
            terrain->normals[r * (cellsX + 1) + c] = {0, 1, 0};
        }
    }
    grid->view.rowSpans = new std::vector<CellSpan>[cellsZ];
    return grid;
}

struct Segment {
    int column, row;  // of the vertex it starts at
    float length;
    float red, green, blue;
};

// Turns each captured line back into the vertex it started at by undoing the placement of
// makeGrid: a start at x = 35 gives (35 - 5) / 10 = column 3. Rounding absorbs small errors of the
// window coordinates. As the normals point along y, the difference in y is the whole length.
std::vector<Segment> capture(const Grid& grid) {
    std::vector<Segment> segments;
    for (const FeedbackPrimitive& line : captureFeedback([&] { drawNormals(grid.model, grid.view); })) {
        EXPECT_TRUE(line.token == GL_LINE_TOKEN || line.token == GL_LINE_RESET_TOKEN) << line.token;
        const FeedbackVertex& from = line.vertices[0];
        const FeedbackVertex& to = line.vertices[1];
        segments.push_back({static_cast<int>(std::lround((from.x - 5) / 10)),
                            static_cast<int>(std::lround((from.y - 5) / 10)), to.y - from.y,
                            from.r, from.g, from.b});
    }
    return segments;
}

class NormalDisplayTest : public ::testing::Test {
protected:
    // The colour is neither white nor yellow, so a colour the tests find afterwards must have been
    // set by drawNormals itself.
    void SetUp() override {
        ASSERT_TRUE(context.ok());
        useWindowPixels();
        glEnable(GL_TEXTURE_2D);
        glColor3f(0.2f, 0.3f, 0.4f);
    }
    GlContext context;
};

TEST_F(NormalDisplayTest, SpansOfEveryRowAndTheBottomRowOfTheLastGiveElevenSegments) {
    auto grid = makeGrid(4, 3);
    grid->view.rowSpans[0] = {{0, 1}};
    grid->view.rowSpans[1] = {{3, 3}};
    grid->view.rowSpans[2] = {{1, 2}};
    std::vector<Segment> segments = capture(*grid);
    // A span of cells first..last gives the vertices first..last + 1 of its upper row: 3, 2 and 3
    // here. The last row's span {1, 2} gives columns 1 to 3 once more on vertex row 3, so 3 + 2 +
    // 3 + 3 = 11.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {1, 2},
                                                       {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}};
    ASSERT_EQ(segments.size(), expected.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        EXPECT_EQ(std::make_pair(segments[i].column, segments[i].row), expected[i]) << i;
        EXPECT_FLOAT_EQ(segments[i].length, 1.0f);
        EXPECT_FLOAT_EQ(segments[i].red, 1.0f);
        EXPECT_FLOAT_EQ(segments[i].green, 1.0f);
        EXPECT_FLOAT_EQ(segments[i].blue, 0.0f);
    }
}

TEST_F(NormalDisplayTest, RowsWithoutSpansGiveNoSegment) {
    auto grid = makeGrid(4, 3);
    grid->view.rowSpans[1] = {{0, 3}};
    // Cells 0 to 3 have the vertices 0 to 4, hence five.
    EXPECT_EQ(capture(*grid).size(), 5u);  // the last row has no span: no bottom row
}

TEST_F(NormalDisplayTest, LeavesWhiteAndTexturingOn) {
    auto grid = makeGrid(2, 1);
    grid->view.rowSpans[0] = {{0, 1}};
    // Called without feedback capture, so the state read below is what drawNormals left.
    drawNormals(grid->model, grid->view);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[2], 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

}  // namespace
