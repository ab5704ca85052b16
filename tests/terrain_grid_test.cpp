// Height queries and the vertex grid: interpolation, borders, the mirror and the wrap
// beyond the edges, grids and maps of different resolutions.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/build_result.h"
#include "support/test_support.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

namespace {

// A terrain over a given height map; the map storage is handed to the terrain.
void setHeights(Terrain& terrain, int sizeX, int sizeZ, const std::vector<uint8_t>& samples) {
    // The sizes are not checked against the samples, so the caller must pass sizeX x sizeZ of
    // them, row by row along x.
    terrain.heightMapSizeX = sizeX;
    terrain.heightMapSizeZ = sizeZ;
    terrain.heightMap = new uint8_t[samples.size()];
    std::copy(samples.begin(), samples.end(), terrain.heightMap);
}

std::vector<uint8_t> patternedSamples(int sizeX, int sizeZ) {
    std::vector<uint8_t> samples(size_t(sizeX) * sizeZ);
    // Neighbours in a row differ by 37 modulo 256, and each new row adds a further 11, so a wrong
    // column or row stride shows up as a wrong height. In a map 257 wide, sample 1 is 37 and the
    // first sample of row 1 is (9509 + 11) % 256 = 48.
    for (size_t i = 0; i < samples.size(); i++) samples[i] = uint8_t((i * 37 + i / sizeX * 11) % 256);
    return samples;
}

// Installed as TerrainAllocationFails, it makes the build step behave as if memory had run out.
bool FailAllocations() { return true; }

}  // namespace

TEST(TerrainHeightAt, FlatMapGivesTheSameHeightEverywhereIncludingTheBorders) {
    Terrain terrain;
    setHeights(terrain, 5, 4, std::vector<uint8_t>(20, 10));
    terrain.worldSizeX = 100;
    terrain.worldSizeZ = 60;
    terrain.heightScale = 0.5f;
    // The corners and edge midpoints sit exactly on the first or last column or row, where
    // interpolation has no further neighbour on one side. A sample other than 10 mixed in there
    // would move the height away from 10 x 0.5 = 5.
    const float points[][2] = {{0, 0},    {-50, -30}, {50, 30},   {-50, 30}, {50, -30},
                               {-50, 0},  {50, 0},    {0, -30},   {0, 30},   {12.3f, -7.7f}};
    for (const auto& p : points) EXPECT_FLOAT_EQ(terrain.terrainHeightAt(p[0], p[1]), 5.0f) << p[0] << "," << p[1];
}

TEST(TerrainHeightAt, EdgesHitTheFirstAndLastSamplesMirrorAndWrap) {
    // One row of samples 0, 10, 20, 30, 40 over x in [-40, 40]: 20 units per sample.
    Terrain terrain;
    // With a single row there is no second row to blend with along z, so the query at z = 0 must
    // manage with row 0 alone.
    setHeights(terrain, 5, 1, {0, 10, 20, 30, 40});
    terrain.worldSizeX = 80;
    terrain.worldSizeZ = 80;
    terrain.heightScale = 1;
    struct Case {
        float x;
        float height;
        const char* what;
    } cases[] = {
        {-40, 0, "negative edge: first column"},
        {40, 40, "positive edge: last column, nothing past the map"},
        {-30, 5, "between the first two samples"},
        {-60, 10, "a quarter beyond the negative edge mirrors a quarter inside"},
        {-45, 2.5f, "just beyond the negative edge"},
        {50, 40, "beyond the positive edge by less than a sample spacing"},
        {70, 5, "one spacing farther: columns 0 and 1 with the fraction of u"},
    };
    // The column is |x + 40| / 80 x 4. For x = -60 that is 1, giving 10; for x = 50 it is 4.5,
    // still in the last column, giving 40; for x = 70 it is 5.5, which wraps to column 0 with
    // fraction 0.5, giving 5.
    for (const Case& c : cases) EXPECT_NEAR(terrain.terrainHeightAt(c.x, 0), c.height, 1e-4) << c.what;
    EXPECT_FLOAT_EQ(terrain.terrainHeightAt(-60, 0), terrain.terrainHeightAt(-20, 0));
}

TEST(TerrainHeightAt, InterpolatesBilinearlyInBothDirections) {
    Terrain terrain;
    // The first two samples are the row at z = -1, the last two the row at z = 1. The centre
    // cannot reveal swapped axes, but the second point can: swapped, it would give 25 + 0.75 x 75
    // = 81.25 steps instead of 106.25.
    setHeights(terrain, 2, 2, {0, 100, 50, 250});
    terrain.worldSizeX = 2;
    terrain.worldSizeZ = 2;
    terrain.heightScale = 2;
    // At the centre: a = 50, b = 150, result (100) x 2.
    EXPECT_FLOAT_EQ(terrain.terrainHeightAt(0, 0), 200);
    // Three quarters along x, a quarter along z: a = 75, b = 200, 75 + 125 / 4 = 106.25.
    EXPECT_FLOAT_EQ(terrain.terrainHeightAt(0.5f, -0.5f), 212.5f);
}

// The same interpolation over 16-bit samples, which reach far beyond a byte.
TEST(TerrainHeightAt, SixteenBitSamplesInterpolateTheSameWay) {
    Terrain terrain;
    terrain.heightMapSizeX = terrain.heightMapSizeZ = 2;
    // Only the 16-bit pointer is set, so the height query and the vertex grid must both pick their
    // samples from it.
    terrain.heightMap16 = new uint16_t[4]{0, 1000, 500, 65535};
    terrain.worldSizeX = 2;
    terrain.worldSizeZ = 2;
    terrain.heightScale = 0.001f;
    EXPECT_FLOAT_EQ(terrain.terrainHeightAt(-1, -1), 0);
    EXPECT_FLOAT_EQ(terrain.terrainHeightAt(1, 1), 65.535f);
    // At the centre: a = 500, b = 33017.5, (a + b) / 2 = 16758.75 steps.
    EXPECT_FLOAT_EQ(terrain.terrainHeightAt(0, 0), 16.75875f);
    // One cell each way gives two vertices per row, so the four vertices fall on the four samples:
    // vertex 1 reads 1000 and vertex 2, the start of the second row, reads 500.
    terrain.cellsX = terrain.cellsZ = 1;
    ASSERT_TRUE(shown(buildVertices(terrain, -1, 2, -1, 2)));
    EXPECT_FLOAT_EQ(terrain.vertices[1].y, 1);
    EXPECT_FLOAT_EQ(terrain.vertices[2].y, 0.5f);
}

TEST(BuildVertices, SampleOnEveryVertexFor257Over256) {
    Terrain terrain;
    std::vector<uint8_t> samples = patternedSamples(257, 257);
    setHeights(terrain, 257, 257, samples);
    terrain.worldSizeX = 512;
    terrain.worldSizeZ = 1024;
    terrain.heightScale = 0.25f;
    // The arguments are the start and the extent along x, then along z. Over the default 256 cells
    // they give steps of 512 / 256 = 2 and 1024 / 256 = 4 units.
    ASSERT_TRUE(shown(buildVertices(terrain, -256, 512, -512, 1024)));
    // Strides of 17 and 13 keep the number of checks small but stop at row 255 and column 247,
    // which is why the far corner is checked separately below.
    for (int r = 0; r <= 256; r += 17) {
        for (int c = 0; c <= 256; c += 13) {
            const Vec3& v = terrain.vertices[r * 257 + c];
            EXPECT_FLOAT_EQ(v.x, c * 2.0f - 256);
            EXPECT_FLOAT_EQ(v.z, r * 4.0f - 512);
            EXPECT_FLOAT_EQ(v.y, samples[r * 257 + c] * 0.25f) << c << "," << r;
        }
    }
    const Vec3& last = terrain.vertices[257 * 257 - 1];
    EXPECT_FLOAT_EQ(last.y, samples.back() * 0.25f);
}

TEST(BuildVertices, NonSquareMapIsSampledRowByRow) {
    // 129 x 257 samples over 256 x 256 cells: every even column and every row hits a sample.
    Terrain terrain;
    // The two sizes differ so that mixing them up shows: rows of the map are 129 samples apart,
    // while rows of the grid are 257 vertices apart.
    std::vector<uint8_t> samples = patternedSamples(129, 257);
    setHeights(terrain, 129, 257, samples);
    terrain.worldSizeX = 256;
    terrain.worldSizeZ = 256;
    terrain.heightScale = 1;
    ASSERT_TRUE(shown(buildVertices(terrain, -128, 256, -128, 256)));
    for (int r = 0; r <= 256; r += 31) {
        // Columns advance by two because 128 sample intervals span 256 cells: vertex column c lies
        // at sample column c / 2, a whole number for even c.
        for (int c = 0; c <= 256; c += 2) {
            EXPECT_FLOAT_EQ(terrain.vertices[r * 257 + c].y, samples[r * 129 + c / 2]) << c << "," << r;
        }
    }
    // An odd column lies halfway between two samples.
    EXPECT_FLOAT_EQ(terrain.vertices[3].y, (samples[1] + samples[2]) * 0.5f);
}

TEST(BuildVertices, NoMemoryReportsAndLeavesTheGridAbsent) {
    MessageBoxLog log;
    Terrain terrain;
    setHeights(terrain, 2, 2, {1, 2, 3, 4});
    terrain.worldSizeX = terrain.worldSizeZ = 10;
    TerrainAllocationFails = FailAllocations;
    EXPECT_FALSE(shown(buildVertices(terrain, -5, 10, -5, 10)));
    // After a failure the pointer must remain null, so that nobody takes the grid for a built one.
    EXPECT_EQ(terrain.vertices, nullptr);
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].text, "Chyba");
    EXPECT_EQ(log.boxes[0].caption, "Malo pamete pre vertex !");
    EXPECT_EQ(log.boxes[0].icon, IconError);
    EXPECT_FALSE(log.boxes[0].owned);
}
