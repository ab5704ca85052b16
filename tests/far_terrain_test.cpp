// The far terrain's chunk tree without GL: the chosen chunks cover what is in view once
// each, and their surface stands within the bound on screen of the full grid's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "bench_grid.h"
#include "common/view_matrix.h"
#include "terrain/far_terrain.h"

namespace {

// Keeps the terrain beside its tree because surfaceAt reads the heights back through tree.terrain.
struct FarFixture {
    Terrain terrain;
    ChunkTree tree;

    // The order matters: the description gives the grid's size, the normals are computed from the
    // vertices, and the tree is built last from the finished terrain.
    explicit FarFixture(int cells) {
        benchgrid::describe(terrain, cells);
        benchgrid::buildCentredVertices(terrain);
        buildNormals(terrain);
        // One colour for every texture is enough, since the tests here check only geometry and the
        // cache.
        const std::vector<FarColor> textures(benchgrid::TextureCount, FarColor{100, 150, 50});
        buildChunkTree(terrain, groundVertexColors(terrain, textures), {}, tree);
    }
};

FarFixture& fixture() {
    // Built on the first call and then shared by the tests, which only read it.
    static FarFixture built(512);
    return built;
}

// A 640 x 480 view and its bound, as the viewer's frame makes them.
struct FarPose {
    // forward need not have unit length: projectedView only adds it to the eye to get a point to
    // look at.
    Vec3 eye;
    Vec3 forward;
    float nearPlane;
};

const int ViewWidth = 640, ViewHeight = 480;

struct ProjectedView {
    float projection[16];
    float modelview[16];
    Frustum frustum;
    FarErrorBound bound;
};

ProjectedView projectedView(const FarPose& pose, float farPlane) {
    ProjectedView view;
    perspectiveMatrix(view.projection, FieldOfViewY, double(ViewWidth) / ViewHeight, pose.nearPlane, farPlane);
    lookAtMatrix(view.modelview, pose.eye, pose.eye + pose.forward, {0, 1, 0});
    view.frustum.extractPlanesFrom(view.projection, view.modelview);
    // Pixels covered by one unit at distance one: half the window height over the tangent of half
    // the view angle, with pi / 360 halving the degrees and turning them into radians. A 90-degree
    // angle would give 240 / 1 = 240, so a height error of 0.5 seen from 120 units would be one
    // pixel.
    view.bound.pixelsPerUnit = float(ViewHeight / (2 * std::tan(FieldOfViewY * 3.14159265358979 / 360)));
    view.bound.pixels = 1;
    return view;
}

// Window coordinates of a world point; false behind the eye.
bool project(const ProjectedView& view, Vec3 p, float& x, float& y) {
    // The matrices are column-major, as OpenGL keeps them, so row i is read at i, 4 + i, 8 + i and
    // 12 + i.
    float eye[4], clip[4];
    const float in[4] = {p.x, p.y, p.z, 1};
    for (int i = 0; i < 4; i++)
        eye[i] = view.modelview[i] * in[0] + view.modelview[4 + i] * in[1] + view.modelview[8 + i] * in[2] +
                 view.modelview[12 + i] * in[3];
    for (int i = 0; i < 4; i++)
        clip[i] = view.projection[i] * eye[0] + view.projection[4 + i] * eye[1] + view.projection[8 + i] * eye[2] +
                  view.projection[12 + i] * eye[3];
    // Leaves x and y unset, so callers must test the result before using them.
    if (clip[3] <= 0) return false;
    // Maps -1..1 to 0..640; a point in the middle of the view gives 320.
    x = (clip[0] / clip[3] + 1) * 0.5f * ViewWidth;
    y = (clip[1] / clip[3] + 1) * 0.5f * ViewHeight;
    return true;
}

// The chunk's surface at a full-grid vertex, by its own triangles.
float surfaceAt(const ChunkTree& tree, const FarChunk& chunk, int c, int r) {
    const Terrain& t = *tree.terrain;
    // Full-grid cells along one side of a chunk cell: 1 at level 0, 4 at level 2.
    const int s = 1 << chunk.level;
    // The clamp puts a vertex on the chunk's far edge into the last cell, with a fraction of 1,
    // instead of into a cell beyond it.
    const int kx = std::min((c - chunk.column) / s, FarChunkCells - 1);
    const int kz = std::min((r - chunk.row) / s, FarChunkCells - 1);
    // Cells that reach past the grid are cut at its edge and may shrink to no width, which is why
    // the fractions below test for it before dividing.
    const int c0 = std::min(chunk.column + kx * s, t.cellsX), c1 = std::min(chunk.column + (kx + 1) * s, t.cellsX);
    const int r0 = std::min(chunk.row + kz * s, t.cellsZ), r1 = std::min(chunk.row + (kz + 1) * s, t.cellsZ);
    auto h = [&](int x, int z) { return t.vertices[size_t(z) * (t.cellsX + 1) + x].y; };
    const float fx = c1 > c0 ? float(c - c0) / float(c1 - c0) : 0, fz = r1 > r0 ? float(r - r0) / float(r1 - r0) : 0;
    // The cell is split along the diagonal from (c1, r0) to (c0, r1). Both formulas agree on it:
    // at fx = fz = 0.5 each gives the mean of those two corners.
    if (fx + fz <= 1) return h(c0, r0) + fx * (h(c1, r0) - h(c0, r0)) + fz * (h(c0, r1) - h(c0, r0));
    return h(c1, r1) + (1 - fx) * (h(c0, r1) - h(c1, r1)) + (1 - fz) * (h(c1, r0) - h(c1, r1));
}

// Positions scale with the world's width, and the eyes near the ground take their height from the
// terrain, so they stay above it if its shape changes.
std::vector<FarPose> poses(const Terrain& t) {
    const float w = t.worldSizeX;
    return {
        {{0, t.terrainHeightAt(0, 8) + 1, 8}, {0, 0, -1}, 98},                      // the start, on the ground
        {{0, 0.5f * w, 0.7f * w}, {0, -0.6f, -1}, 98},                             // high over the south edge
        {{-0.45f * w, t.terrainHeightAt(-0.45f * w, 0.45f * w) + 5, 0.45f * w}, {1, -0.05f, -1}, 20},  // a corner
    };
}

}  // namespace

TEST(FarTerrain, TreeSpansTheGridWithErrorsThatGrowUpTheLevels) {
    const ChunkTree& tree = fixture().tree;
    // The root spans 32 << 4 = 512 cells. The checks below rely on it being chunk 0.
    ASSERT_EQ(tree.levels, 5);  // 32, 64, 128, 256 and 512 cells a chunk
    EXPECT_EQ(tree.chunks[0].level, 4);
    EXPECT_FLOAT_EQ(tree.chunks[0].lowest[0], -256);
    EXPECT_FLOAT_EQ(tree.chunks[0].highest[2], 256);
    for (const FarChunk& chunk : tree.chunks) {
        if (chunk.level == 0) {
            EXPECT_EQ(chunk.error, 0);
        }
        // A negative index marks an absent child.
        for (int child : chunk.children) {
            if (child >= 0) {
                // A parent that meets the bound therefore never hides a child with a larger error.
                EXPECT_GE(chunk.error, tree.chunks[size_t(child)].error);
            }
        }
    }
}

// Every level-0 chunk in view lies under exactly one chosen chunk: no hole, no overlap.
TEST(FarTerrain, ChosenChunksCoverTheViewOnce) {
    const ChunkTree& tree = fixture().tree;
    for (const FarPose& pose : poses(fixture().terrain)) {
        const ProjectedView view = projectedView(pose, 2000);
        std::vector<int> chosen;
        selectFarChunks(tree, view.frustum, pose.eye, view.bound, chosen);
        ASSERT_FALSE(chosen.empty());
        for (const FarChunk& cell : tree.chunks) {
            // Chunks outside the frustum may be left out of the choice, so they are not counted.
            if (cell.level != 0 || !view.frustum.boxVisible(cell.lowest, cell.highest)) continue;
            int covering = 0;
            for (int index : chosen) {
                const FarChunk& c = tree.chunks[size_t(index)];
                const int span = FarChunkCells << c.level;
                // Half-open ranges: a level-0 chunk starting where a chosen one ends belongs to
                // the neighbour and is not counted twice.
                if (cell.column >= c.column && cell.column < c.column + span && cell.row >= c.row &&
                    cell.row < c.row + span)
                    covering++;
            }
            EXPECT_EQ(covering, 1) << "chunk at " << cell.column << ", " << cell.row;
        }
    }
}

// The bound measured: every full-grid vertex of a chosen chunk, projected at its own
// height and at the chunk's surface, lands within a pixel of itself.
TEST(FarTerrain, ChosenChunksStayWithinAPixelOfTheFullGrid) {
    const ChunkTree& tree = fixture().tree;
    const Terrain& t = fixture().terrain;
    for (const FarPose& pose : poses(t)) {
        const ProjectedView view = projectedView(pose, 2000);
        std::vector<int> chosen;
        selectFarChunks(tree, view.frustum, pose.eye, view.bound, chosen);
        float worst = 0;
        for (int index : chosen) {
            const FarChunk& chunk = tree.chunks[size_t(index)];
            const int span = FarChunkCells << chunk.level;
            // The end is included because a span of cells has one more vertex than cells; vertices
            // on shared edges are measured for each chunk.
            for (int r = chunk.row; r <= std::min(chunk.row + span, t.cellsZ); r++) {
                for (int c = chunk.column; c <= std::min(chunk.column + span, t.cellsX); c++) {
                    const Vec3 p = t.vertices[size_t(r) * (t.cellsX + 1) + c];
                    float x0, y0, x1, y1;
                    // A chunk only partly in view can have vertices behind the eye, which have no
                    // place on screen.
                    if (!project(view, p, x0, y0) || !project(view, {p.x, surfaceAt(tree, chunk, c, r), p.z}, x1, y1))
                        continue;
                    worst = std::max(worst, std::hypot(x1 - x0, y1 - y0));
                }
            }
        }
        // The same one pixel that projectedView hands to the selection as its bound.
        EXPECT_LE(worst, 1.0f) << "pose at " << pose.eye.x << ", " << pose.eye.y << ", " << pose.eye.z;
        std::printf("pose (%.0f, %.0f, %.0f): %zu chunks, largest error on screen %.3f px\n", pose.eye.x,
                    pose.eye.y, pose.eye.z, chosen.size(), worst);
    }
}

TEST(FarTerrain, CacheKeepsAFramesChunksAndDropsTheOldestBeyondItsCapacity) {
    const ChunkTree& tree = fixture().tree;
    FarChunkCache cache(4);
    std::vector<FarChunkMesh*> meshes;
    // Six chunks against a capacity of four: trimming within the frame would leave some of the
    // returned pointers without a mesh.
    cache.prepare(tree, {1, 2, 3, 4, 5, 6}, meshes);
    EXPECT_EQ(cache.size(), 6u);  // one frame's chunks stay, however many
    FarChunkMesh* kept = meshes[0];
    // Now only chunk 1 is in use, so two of the other five go. The refilled list also drops the
    // old pointers, which may no longer be valid.
    cache.prepare(tree, {1}, meshes);
    EXPECT_EQ(meshes[0], kept);  // built once
    EXPECT_EQ(cache.size(), 4u);
    ASSERT_EQ(kept->positions.size(), size_t(FarChunkVertices) * 3);
    // The first grid vertex is the full grid's own.
    const FarChunk& chunk = tree.chunks[1];
    // Vertices are stored row by row, cellsX + 1 to a row.
    const Vec3 corner = fixture().terrain.vertices[size_t(chunk.row) * (fixture().terrain.cellsX + 1) + chunk.column];
    EXPECT_EQ(kept->positions[0], corner.x);
    EXPECT_EQ(kept->positions[1], corner.y);
}
