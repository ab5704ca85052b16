// The blending fog: distance factors, fog balls and slabs on worked examples, which
// vertices the steps reach, the density keys, and the overlay's strips.
#include "render/blending_fog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "octree/frustum.h"
#include "platform/gl.h"
#include "support/feedback.h"
#include "support/test_support.h"
#include "support/viewed_terrain.h"
#include "terrain/terrain.h"

namespace {

// A grid whose every row spans all its cells; vertex (c, r) lies at (c, 0, r) until a
// test places it, and every factor starts at `factor`.
std::unique_ptr<ViewedTerrain> makeGrid(int cellsX, int cellsZ, float factor = 1.0f) {
    auto terrain = std::make_unique<ViewedTerrain>();
    terrain->cellsX = terrain->textureMapSizeX = cellsX;
    terrain->cellsZ = terrain->textureMapSizeZ = cellsZ;
    // A grid of cells has one more vertex than cells each way, so 6 x 1 cells need 7 x 2 = 14
    // vertices and as many factors. Vertex (c, r) has the index r * (cellsX + 1) + c, which the
    // tests below rely on when they name vertices by number.
    int vertexCount = (cellsX + 1) * (cellsZ + 1);
    terrain->vertices = new Vec3[vertexCount];
    terrain->fogFactors = new float[vertexCount];
    for (int r = 0; r <= cellsZ; ++r)
        for (int c = 0; c <= cellsX; ++c)
            terrain->vertices[r * (cellsX + 1) + c] = {float(c), 0, float(r)};
    std::fill(terrain->fogFactors, terrain->fogFactors + vertexCount, factor);
    // There is one list of spans per row of cells, not per row of vertices. Both ends of a span
    // are inclusive, so the last cell is cellsX - 1.
    terrain->view.rowSpans = new std::vector<CellSpan>[cellsZ];
    for (int r = 0; r < cellsZ; ++r)
        terrain->view.rowSpans[r].push_back({0, static_cast<uint16_t>(cellsX - 1)});
    return terrain;
}

const Vec3 Origin{0, 0, 0};
const Frustum SeesAll;  // zero planes reject nothing

// The expected factors fit (40² - d²) / 800, capped at 1: at 31.62 that is 600 / 800 = 0.75, and
// at 10 it would be 1.875 and becomes 1. There is no floor at 0, so a vertex at 50, beyond the
// clipping distance, gets -900 / 800 = -1.125.
TEST(FogFactors, FallFromOneToZeroTowardsTheClippingDistance) {
    auto terrain = makeGrid(3, 1);
    const float distances[4] = {10, 31.62f, 40, 50};
    const float expected[4] = {1, 0.75f, 0, -1.125f};
    for (int c = 0; c < 4; ++c) terrain->vertices[c] = {0, 0, -distances[c]};
    computeFogFactors(*terrain, terrain->view, Origin, 40);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(terrain->fogFactors[c], expected[c], 1e-3) << distances[c];
}

// Factors set to 7 beforehand show which vertices a step left alone.
std::vector<int> untouchedVertices(const Terrain& terrain) {
    // The exact comparison is sound because an untouched factor keeps the very bits it was given,
    // and a computed one does not exceed 1, so it cannot come out as 7.
    std::vector<int> result;
    int count = (terrain.cellsX + 1) * (terrain.cellsZ + 1);
    for (int i = 0; i < count; ++i)
        if (terrain.fogFactors[i] == 7.0f) result.push_back(i);
    return result;
}

TEST(FogFactors, StepsReachEveryCornerOfTheSpansCells) {
    // 2 x 3 cells; vertex rows hold indices 0-2, 3-5, 6-8, 9-11.
    struct Case {
        std::vector<std::vector<CellSpan>> spans;
        std::vector<int> untouched;
    };
    // A cell reaches its four corners, so cell 0 of row 0 alone touches vertices 0, 1, 3 and 4. In
    // the third case row 0 covers 0 to 5, cell 0 of row 1 adds 6 and 7, and cell 1 of row 2 adds
    // 8, 10 and 11, which leaves 9.
    const Case cases[] = {
        {{{{0, 1}}, {{0, 1}}, {{0, 1}}}, {}},
        {{{{0, 0}}, {}, {}}, {2, 5, 6, 7, 8, 9, 10, 11}},
        {{{{0, 1}}, {{0, 0}}, {{1, 1}}}, {9}},
        {{{}, {}, {}}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        auto terrain = makeGrid(2, 3, 7.0f);
        for (int r = 0; r < 3; ++r) terrain->view.rowSpans[r] = c.spans[r];
        computeFogFactors(*terrain, terrain->view, Origin, 1000);
        EXPECT_EQ(untouchedVertices(*terrain), c.untouched);
    }
}

// A layer subtracts from the factor already there, so a vertex visited once for each row of cells
// touching it would lose its fog twice. Vertices 3 and 4 belong to rows 0 and 1 and vertex 7 to
// rows 1 and 2; vertex 9 is in no span's cell and keeps its 1.
TEST(FogFactors, CornersSharedByTwoRowsAreThinnedOnce) {
    auto terrain = makeGrid(2, 3);
    terrain->view.rowSpans[1] = {{0, 0}};
    terrain->view.rowSpans[2] = {{1, 1}};
    // The planes are y = 30 and y = 50. From a camera at height 100 to the ground at 0 the slab
    // takes 20 of 100 units of height, so a fifth of any sight line lies in it. Straight below,
    // that is 100 * 0.2 * 0.01 = 0.2 of fog.
    terrain->fogLayers = {{{0, 1, 0, -30}, {0, 1, 0, -50}, 0.01f}};
    const Vec3 camera{0, 100, 0};
    applyFogLayers(*terrain, terrain->view, camera);
    for (int i = 0; i < 12; ++i) {
        float once = 1.0f - length(terrain->vertices[i] - camera) * 0.2f * 0.01f;
        EXPECT_NEAR(terrain->fogFactors[i], i == 9 ? 1.0f : once, 1e-5) << i;
    }
}

// The fog is the length of the sight line inside the ball times the density. The ball covers x
// from 3 to 7, so the vertex at 4 has 1 unit of it and loses 0.5, while the one at 8 has the whole
// 4 units and loses 2, ending at -1: the factor is not held at 0 here either.
TEST(FogSpheres, BallOnTheLineOfSightThinsTheFactor) {
    auto terrain = makeGrid(1, 1);
    terrain->vertices[0] = {4, 0, 0};
    terrain->vertices[1] = {8, 0, 0};
    terrain->vertices[2] = {0, 0, 8};  // misses the ball
    terrain->vertices[3] = {-8, 0, 0};  // ball behind the camera
    terrain->fogSpheres = {{5, 0, 0, 2, 0.5f}};
    applyFogSpheres(*terrain, terrain->view, Origin, SeesAll, {});
    EXPECT_NEAR(terrain->fogFactors[0], 0.5f, 1e-5);
    EXPECT_NEAR(terrain->fogFactors[1], -1.0f, 1e-5);
    EXPECT_EQ(terrain->fogFactors[2], 1.0f);
    EXPECT_EQ(terrain->fogFactors[3], 1.0f);
}

// Both balls are centred on the sight line, so their chords are their diameters: 4 * 0.5 = 2 and 2
// * 0.25 = 0.5. The second is taken off what the first left, even though that is already negative.
TEST(FogSpheres, BallsAddUpInListOrder) {
    auto terrain = makeGrid(1, 1);
    terrain->vertices[0] = {8, 0, 0};
    terrain->fogSpheres = {{5, 0, 0, 2, 0.5f}, {5, 0, 0, 1, 0.25f}};
    applyFogSpheres(*terrain, terrain->view, Origin, SeesAll, {});
    EXPECT_NEAR(terrain->fogFactors[0], 1.0f - 2.0f - 0.5f, 1e-5);
}

// The ball's centre lies 95 units on the wrong side of the plane, far more than its radius of 2,
// so the ball is skipped. Without the frustum this vertex would end at -1, as in the test of the
// line of sight.
TEST(FogSpheres, BallOutsideTheFrustumAddsNoFog) {
    auto terrain = makeGrid(1, 1);
    terrain->vertices[0] = {8, 0, 0};
    Frustum farRight;
    farRight.planes[0][0] = 1;
    farRight.planes[0][3] = -100;  // keeps x > 100
    terrain->fogSpheres = {{5, 0, 0, 2, 0.5f}};
    applyFogSpheres(*terrain, terrain->view, Origin, farRight, {});
    EXPECT_EQ(terrain->fogFactors[0], 1.0f);
}

// From inside a ball only the part of the sight line ahead of the camera is in it.
TEST(FogSpheres, CameraInsideABallGathersFogFromItsEyeOn) {
    struct Case {
        Vec3 camera, vertex;
        float factor;
    } cases[] = {
        {{5, 0, 0}, {6, 0, 0}, 0.5f},    // the vertex inside the ball too
        {{5, 0, 0}, {5, 0, 1.5f}, 0.25f},
        {{5, 0, 0}, {9, 0, 0}, 0},       // beyond the far side: the radius in fog
        {{4, 0, 0}, {10, 0, 0}, -0.5f},  // off the centre, towards the far side
        {{4, 0, 0}, {0, 0, 0}, 0.5f},    // towards the near side
    };
    for (const Case& c : cases) {
        auto terrain = makeGrid(1, 1);
        terrain->vertices[0] = c.vertex;
        terrain->fogSpheres = {{5, 0, 0, 2, 0.5f}};
        applyFogSpheres(*terrain, terrain->view, c.camera, SeesAll, {});
        EXPECT_NEAR(terrain->fogFactors[0], c.factor, 1e-5)
            << "camera x " << c.camera.x << ", vertex " << c.vertex.x << " " << c.vertex.z;
    }
}

// A sight line of length 0 has no direction, and dividing by that length would give a NaN. The
// exact comparison would fail on one, since a NaN equals nothing.
TEST(FogSpheres, VertexAtTheCameraGetsNoFog) {
    auto terrain = makeGrid(1, 1);
    terrain->vertices[0] = {5, 0, 0};
    terrain->fogSpheres = {{5, 0, 0, 2, 0.5f}};
    applyFogSpheres(*terrain, terrain->view, {5, 0, 0}, SeesAll, {});
    EXPECT_EQ(terrain->fogFactors[0], 1.0f);
}

// One call with the denser key moves the density by 0.001, so 100 calls take the first ball from
// 0.5 to 0.6. The tolerance leaves room for the rounding of 100 additions. Only the first ball in
// the list answers to the keys.
TEST(DensityKeys, DenserAHundredTimesThickensTheFirstBallByATenth) {
    auto terrain = makeGrid(1, 1);
    terrain->fogSpheres = {{5, 0, 0, 2, 0.5f}, {9, 0, 0, 2, 0.25f}};
    for (int i = 0; i < 100; ++i) applyFogSpheres(*terrain, terrain->view, Origin, SeesAll, {true, false});
    EXPECT_NEAR(terrain->fogSpheres[0].density, 0.6f, 1e-4);
    EXPECT_EQ(terrain->fogSpheres[1].density, 0.25f);
}

// W with + or - (the frame's input) makes a ball denser or thinner.
TEST(DensityKeys, ThinnerGoesBelowZeroAndBothCancel) {
    struct Case {
        bool denser, thinner;
        float density;
    };
    // The density starts at 0 in each case, so a single step down already makes it negative: it
    // has no lower limit there. With both keys the two steps of 0.001 cancel.
    const Case cases[] = {{false, true, -0.001f}, {true, true, 0}, {false, false, 0}, {true, false, 0.001f}};
    for (const Case& c : cases) {
        auto terrain = makeGrid(1, 1);
        terrain->fogSpheres = {{5, 0, 0, 2, 0}};
        applyFogSpheres(*terrain, terrain->view, Origin, SeesAll, {c.denser, c.thinner});
        EXPECT_NEAR(terrain->fogSpheres[0].density, c.density, 1e-7) << c.denser << c.thinner;
    }
}

// The vertex is straight below the camera, so lengths are differences of height, and the fog is
// the length between 30 and 50 times 0.01. From 40 down to 0 only the stretch from 40 to 30
// counts, which gives 0.1.
TEST(FogLayers, SlabTakesThePartOfTheSegmentBetweenItsPlanes) {
    struct Case {
        float cameraHeight, vertexHeight, amount;
    };
    const Case cases[] = {
        {100, 0, 0.2f},   // crosses the whole slab
        {40, 0, 0.1f},    // starts inside
        {45, 35, 0.1f},   // wholly inside: its full length
        {20, 0, 0.0f},    // stays below
        {60, 55, 0.0f},   // stays above
    };
    for (const Case& c : cases) {
        auto terrain = makeGrid(1, 1);
        terrain->vertices[0] = {0, c.vertexHeight, 0};
        terrain->fogLayers = {{{0, 1, 0, -30}, {0, 1, 0, -50}, 0.01f}};
        applyFogLayers(*terrain, terrain->view, {0, c.cameraHeight, 0});
        EXPECT_NEAR(terrain->fogFactors[0], 1.0f - c.amount, 1e-5) << c.cameraHeight;
    }
}

// The camera is on the lower plane and the vertex below it, so the sight line only touches the
// slab in a point and no fog is due. A NaN from a distance of 0 to the plane would fail the exact
// comparison.
TEST(FogLayers, CameraOnAPlaneGivesNoNotANumber) {
    auto terrain = makeGrid(1, 1);
    terrain->vertices[0] = {0, 0, 0};
    terrain->fogLayers = {{{0, 1, 0, -30}, {0, 1, 0, -50}, 0.01f}};
    applyFogLayers(*terrain, terrain->view, {0, 30, 0});
    EXPECT_EQ(terrain->fogFactors[0], 1.0f);
}

// The slabs meet at height 50 without overlapping. The lower one holds 20 units at 0.01 and the
// upper one 25 at 0.02, so 0.2 and 0.5 come off the factor.
TEST(FogLayers, SlabsAddUp) {
    auto terrain = makeGrid(1, 1);
    terrain->vertices[0] = {0, 0, 0};
    terrain->fogLayers = {{{0, 1, 0, -30}, {0, 1, 0, -50}, 0.01f}, {{0, 1, 0, -50}, {0, 1, 0, -75}, 0.02f}};
    applyFogLayers(*terrain, terrain->view, {0, 100, 0});
    EXPECT_NEAR(terrain->fogFactors[0], 1.0f - 0.2f - 0.5f, 1e-5);
}

// Takes the place of the drawing sink in walkFogOverlayRow and keeps the columns of each strip.
// Its checks hold the walker to the order a strip needs: begin, then pairs, then end, with no
// strip opened inside another.
struct RecordingSink {
    std::vector<std::vector<int>> strips;
    bool open = false;
    void beginStrip() {
        EXPECT_FALSE(open);
        open = true;
        strips.emplace_back();
    }
    // One call stands for the two vertices of a column, on the row's upper and lower edge. A strip
    // of n pairs therefore makes 2 * (n - 1) triangles, and one of a single pair makes none.
    void pair(int column) {
        EXPECT_TRUE(open);
        strips.back().push_back(column);
    }
    void endStrip() {
        EXPECT_TRUE(open);
        open = false;
    }
};

// One row of six cells whose vertex columns listed in `clearColumns` have factor 1.
std::unique_ptr<ViewedTerrain> makeOverlayRow(std::vector<int> clearColumns) {
    auto terrain = makeGrid(6, 1, 0.5f);
    // Six cells have 7 vertices in a row, so 7 + c lies across the row of cells from c. Both must
    // be clear for a cell beside the column to count as clear.
    for (int c : clearColumns) terrain->fogFactors[c] = terrain->fogFactors[7 + c] = 1.0f;
    return terrain;
}

// A cell is left out only when all four of its corners are clear. A span opens its strip at its
// first column before it looks at the cell, so a clear first cell leaves a strip of one pair that
// draws nothing. After a clear stretch a new strip starts at the left column of the next cell to
// be drawn. A stretch that runs to the end of the span starts none.
TEST(FogOverlay, ClearCellsBreakTheStrips) {
    struct Case {
        std::vector<int> clearColumns;
        std::vector<std::vector<int>> strips;
        int triangles;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {{0, 1}, {4, 5, 6}}, 6},               // cells 1 to 3 clear
        {{0, 1, 2, 3, 4, 5, 6}, {{0}}, 0},                    // every cell clear
        {{}, {{0, 1, 2, 3, 4, 5, 6}}, 12},                    // none clear
        {{3, 4, 5, 6}, {{0, 1, 2, 3}}, 6},                    // clear to the span's end
        {{0, 1, 3, 4}, {{0}, {1, 2, 3}, {4, 5, 6}}, 8},       // two clear stretches
        {{0, 2, 4, 6}, {{0, 1, 2, 3, 4, 5, 6}}, 12},          // no cell wholly clear
    };
    for (const Case& c : cases) {
        auto terrain = makeOverlayRow(c.clearColumns);
        RecordingSink sink;
        EXPECT_EQ(walkFogOverlayRow(*terrain, terrain->view, 0, sink), c.triangles);
        EXPECT_EQ(sink.strips, c.strips);
        EXPECT_FALSE(sink.open);
    }
}

TEST(FogOverlay, CornerAtTheThresholdIsNotClear) {
    auto terrain = makeOverlayRow({0, 1, 2, 3, 4, 5, 6});
    // Only the upper vertex of column 3 is lowered to the threshold, while the lower one stays at
    // 1. That is enough for cells 2 and 3, which share it, to be drawn with 4 triangles: a factor
    // has to lie above the threshold to be clear.
    terrain->fogFactors[3] = ClearFogFactor;
    RecordingSink sink;
    EXPECT_EQ(walkFogOverlayRow(*terrain, terrain->view, 0, sink), 4);
    EXPECT_EQ(sink.strips, (std::vector<std::vector<int>>{{0}, {2, 3, 4}}));
}

// Cells 2 and 3 are in no span, so nothing may bridge columns 2 and 4. Each span has two cells and
// gives 4 triangles.
TEST(FogOverlay, EverySpanOfTheRowGetsItsOwnStrips) {
    auto terrain = makeOverlayRow({});
    terrain->view.rowSpans[0] = {{0, 1}, {4, 5}};
    RecordingSink sink;
    EXPECT_EQ(walkFogOverlayRow(*terrain, terrain->view, 0, sink), 8);
    EXPECT_EQ(sink.strips, (std::vector<std::vector<int>>{{0, 1, 2}, {4, 5, 6}}));
}

TEST(FogOverlay, DrawsGreyWithTheFactorAsAlphaAndCountsTriangles) {
    GlContext context;
    ASSERT_TRUE(context.ok());
    useWindowPixels();
    // Culled triangles would be missing from the feedback, so culling is off and the winding of
    // the strips in this pixel layout does not matter.
    glDisable(GL_CULL_FACE);
    // Texturing is switched on beforehand so that the check at the end can show that the overlay
    // leaves it on.
    glEnable(GL_TEXTURE_2D);
    auto terrain = makeOverlayRow({1, 2, 3, 4});
    // The grid is laid out in window pixels, columns 100 apart from x = 50 and the two vertex rows
    // at y = 50 and 150, so that the column of a drawn vertex can be read back from its x.
    for (int i = 0; i < 14; ++i) terrain->vertices[i] = {100.0f * (i % 7) + 50, 100.0f * (i / 7) + 50, 0};
    terrain->view.trianglesDrawn = 5;
    std::vector<FeedbackPrimitive> drawn = captureFeedback([&] { drawFogOverlay(*terrain, terrain->view); });
    // The overlay adds its 6 triangles to the 5 already counted instead of starting the count
    // again.
    EXPECT_EQ(terrain->view.trianglesDrawn, 11);
    ASSERT_EQ(drawn.size(), 6u);
    for (const FeedbackPrimitive& polygon : drawn) {
        ASSERT_EQ(polygon.token, GL_POLYGON_TOKEN);
        ASSERT_EQ(polygon.vertices.size(), 3u);
        for (const FeedbackVertex& vertex : polygon.vertices) {
            EXPECT_NEAR(vertex.r, 0.6f, 1e-6);
            float column = (vertex.x - 50) / 100;
            // Columns 1 to 4 are the clear ones. The bounds lie half way between columns, so small
            // errors in the feedback's coordinates cannot move a vertex to the wrong side.
            bool clearColumn = column > 0.5f && column < 4.5f;
            EXPECT_NEAR(vertex.a, clearColumn ? 1.0f : 0.5f, 1e-6);
        }
    }
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    // With these factors the result is grey * (1 - alpha) + picture * alpha: a factor of 1 leaves
    // the picture as it is and 0 gives plain grey. The blend function can still be queried after
    // blending has been disabled.
    EXPECT_EQ(source, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(destination, GL_SRC_ALPHA);
}

}  // namespace
