// Vertex normals from the grid and the CPU lighting colours.

#include <gtest/gtest.h>

#include <cmath>

#include "support/build_result.h"
#include "support/test_support.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

namespace {


// A grid of cellsX x cellsZ unit cells with the heights given per vertex.
void makeGrid(Terrain& terrain, int cellsX, int cellsZ, const float* heights) {
    // Writes the vertices directly, without a height map, so the normals are tested on exact
    // positions. Null heights give flat ground; otherwise the array must hold (cellsX + 1) x
    // (cellsZ + 1) values, row by row along x.
    terrain.cellsX = cellsX;
    terrain.cellsZ = cellsZ;
    const int count = (cellsX + 1) * (cellsZ + 1);
    terrain.vertices = new Vec3[count];
    for (int r = 0; r <= cellsZ; r++) {
        for (int c = 0; c <= cellsX; c++) {
            int v = r * (cellsX + 1) + c;
            terrain.vertices[v] = {float(c), heights ? heights[v] : 0.0f, float(r)};
        }
    }
    // Allocated here because the colour computations write into it; the normals are left for
    // buildNormals to create.
    terrain.vertexColors = new ColorRgb[count];
}

void expectVec(const Vec3& v, float x, float y, float z, const char* what) {
    EXPECT_NEAR(v.x, x, 1e-5) << what;
    EXPECT_NEAR(v.y, y, 1e-5) << what;
    EXPECT_NEAR(v.z, z, 1e-5) << what;
}

// Number of allocations that still succeed before one fails. The initial -1 never reaches zero by
// counting down, so nothing fails.
int CallsToFail = -1;
// The comparison uses the value before the decrement. Starting from 1, the first call sees 1 and
// passes, the second sees 0 and fails, and the counter is left at -1, so later calls pass again.
bool FailChosenCall() { return CallsToFail-- == 0; }

}  // namespace

TEST(BuildNormals, FlatGroundPointsUpAndLightsEvenly) {
    Terrain terrain;
    makeGrid(terrain, 3, 2, nullptr);
    ASSERT_TRUE(shown(buildNormals(terrain)));
    for (int v = 0; v < 12; v++) expectVec(terrain.normals[v], 0, 1, 0, "flat");
    terrain.computeVertexColors(LoadLight, LightFactors());
    for (int v = 0; v < 12; v++) {
        // With the normal straight up, the diffuse term is the light direction's upward part,
        // 0.83666. Weighted by 0.8 and with 0.2 ambient added, the colour is about 0.8693.
        EXPECT_NEAR(terrain.vertexColors[v].r, 0.8366600f * 0.8f + 0.2f, 1e-6);
        EXPECT_EQ(terrain.vertexColors[v].r, terrain.vertexColors[v].g);
        EXPECT_EQ(terrain.vertexColors[v].r, terrain.vertexColors[v].b);
    }
}

TEST(BuildNormals, SingleCellGivesAllFourVerticesItsFaceNormal) {
    // Heights rising along x by 1 per unit: face normal (-1, 1, 0) / sqrt 2.
    const float heights[] = {0, 1, 0, 1};
    Terrain terrain;
    makeGrid(terrain, 1, 1, heights);
    ASSERT_TRUE(shown(buildNormals(terrain)));
    const float s = 1 / std::sqrt(2.0f);
    // No vertex has a second cell to share, so averaging must leave the face normal unchanged at
    // all four.
    for (int v = 0; v < 4; v++) expectVec(terrain.normals[v], -s, s, 0, "1 x 1");
}

TEST(BuildNormals, VerticalStepSharesTheSumOfBothFaces) {
    // Two cells along x; the right cell rises 1 along x, the left is flat.
    const float heights[] = {0, 0, 1, 0, 0, 1};
    Terrain terrain;
    makeGrid(terrain, 2, 1, heights);
    ASSERT_TRUE(shown(buildNormals(terrain)));
    const float s = 1 / std::sqrt(2.0f);
    // The unit normals are summed, so both faces weigh the same: (-0.707, 1.707, 0) becomes about
    // (-0.383, 0.924, 0). Weighting by area would count the longer rising face more and give
    // (-0.447, 0.894, 0).
    Vec3 shared = normalize(Vec3{0, 1, 0} + Vec3{-s, s, 0});
    expectVec(terrain.normals[0], 0, 1, 0, "left corner: the flat face only");
    expectVec(terrain.normals[1], shared.x, shared.y, shared.z, "shared top vertex");
    expectVec(terrain.normals[4], shared.x, shared.y, shared.z, "shared bottom vertex");
    expectVec(terrain.normals[2], -s, s, 0, "right corner: the rising face only");
}

TEST(ComputeVertexColors, LightBelowTheHorizonAndFactorsAboveOne) {
    Terrain terrain;
    makeGrid(terrain, 2, 2, nullptr);
    ASSERT_TRUE(shown(buildNormals(terrain)));
    // On flat ground the diffuse term is the light's y component, cut off at zero from below. So
    // -0.9 leaves the ambient 0.2, while 1 x 1.0 + 0.5 gives 1.5 without being clamped to 1.
    struct Case {
        float light[4];
        float diffuse, ambient, colour;
        const char* what;
    } cases[] = {
        {{0.3f, -0.9f, 0.1f, 1}, 0.8f, 0.2f, 0.2f, "below the horizon: ambient only"},
        {{0, 1, 0, 0}, 1.0f, 0.5f, 1.5f, "no upper limit"},
        {{0, 1, 0, 0}, 0.8f, 0.2f, 1.0f, "facing the light"},
    };
    for (const Case& c : cases) {
        terrain.computeVertexColors(c.light, {c.diffuse, c.ambient});
        for (int v = 0; v < 9; v++) EXPECT_FLOAT_EQ(terrain.vertexColors[v].g, c.colour) << c.what;
    }
}

TEST(BuildNormals, NoMemoryForEitherArrayReportsIt) {
    const char* texts[] = {"Malo pamete pre pomocne normalove vektory", "Malo pamete pre normal"};
    // Pass 0 fails the first allocation, that of the helper vectors, and pass 1 the second, that
    // of the normals. The texts stand in the same order as the allocations.
    for (int call = 0; call < 2; call++) {
        MessageBoxLog log;
        Terrain terrain;
        makeGrid(terrain, 2, 2, nullptr);
        // Has to be set again in each pass, since the failing call leaves the counter at -1.
        CallsToFail = call;
        TerrainAllocationFails = FailChosenCall;
        const BuildResult built = buildNormals(terrain);
        EXPECT_TRUE(log.boxes.empty());  // the step only hands its box back
        EXPECT_FALSE(shown(built));
        // Holds in both passes: either the normals were never reached, or their own allocation is
        // the one that failed.
        EXPECT_EQ(terrain.normals, nullptr);
        ASSERT_EQ(log.boxes.size(), 1u);
        EXPECT_EQ(log.boxes[0].text, texts[call]);
        EXPECT_EQ(log.boxes[0].caption, "Chyba");
        EXPECT_EQ(log.boxes[0].icon, IconError);
    }
}

TEST(ComputeVisibleVertexColors, ReachesExactlyTheCornersOfTheSpansCells) {
    // 4 x 3 cells; row 0 shows cells 1 ... 2, row 1 nothing, row 2 cell 3.
    Terrain terrain;
    makeGrid(terrain, 4, 3, nullptr);
    ASSERT_TRUE(shown(buildNormals(terrain)));
    TerrainView view;
    // One list of spans per row of cells, so the array needs cellsZ = 3 entries. Entry 1 stays
    // empty and stands for a row with nothing visible.
    view.rowSpans = new std::vector<CellSpan>[3];
    // Both ends of a span are inclusive cells, so cells 1 to 2 have their corners in vertex
    // columns 1 to 3, on vertex rows 0 and 1.
    view.rowSpans[0] = {{1, 2}};
    view.rowSpans[2] = {{3, 3}};
    // Lighting cannot produce -1 here, so the value marks vertices that the call left untouched.
    // There are 5 x 4 = 20 of them.
    for (int v = 0; v < 20; v++) terrain.vertexColors[v] = {-1, -1, -1};
    terrain.computeVisibleVertexColors(LoadLight, LightFactors(), view);

    const float lit = 0.8366600f * 0.8f + 0.2f;
    const bool expected[4][5] = {
        {false, true, true, true, false},   // vertex row 0: top edge of row 0's span
        {false, true, true, true, false},   // vertex row 1: its bottom edge
        {false, false, false, true, true},  // vertex row 2: top edge of row 2's cell
        {false, false, false, true, true},  // vertex row 3
    };
    for (int r = 0; r <= 3; r++) {
        for (int c = 0; c <= 4; c++) {
            float colour = terrain.vertexColors[r * 5 + c].r;
            // A vertex outside the spans is compared exactly, because it must not have been
            // written at all; the lit ones allow for rounding.
            if (expected[r][c]) EXPECT_NEAR(colour, lit, 1e-6) << c << ", " << r;
            else EXPECT_EQ(colour, -1) << c << ", " << r;
        }
    }
}
