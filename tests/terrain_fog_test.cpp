// Fog volumes: the pseudo-random fog balls, the five fog slabs and the fog factors.

#include <gtest/gtest.h>

#include <cmath>

#include "support/build_result.h"
#include "support/test_support.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

namespace {

// A flat terrain of the given size, 2 x 2 cells, height 10 samples.
void makeFlat(Terrain& terrain, float worldX, float worldZ, float heightScale) {
    terrain.worldSizeX = worldX;
    terrain.worldSizeZ = worldZ;
    terrain.heightScale = heightScale;
    terrain.cellsX = terrain.cellsZ = 2;
    terrain.heightMapSizeX = terrain.heightMapSizeZ = 2;
    terrain.heightMap = new uint8_t[4]{10, 10, 10, 10};
}

bool FailAllocations() { return true; }

}  // namespace

TEST(FogRandom, StartsWithTheKnownSequence) {
    EXPECT_EQ(drawFogRandom(), 41);
    EXPECT_EQ(drawFogRandom(), 18467);
    EXPECT_EQ(drawFogRandom(), 6334);
}

TEST(FogVolumes, TenSpheresAndFiveLayersOnTheFirstLoad) {
    Terrain terrain;
    makeFlat(terrain, 1000, 800, 1);
    ASSERT_TRUE(shown(createFogVolumes(terrain)));
    ASSERT_EQ(terrain.fogSpheres.size(), 10u);
    ASSERT_EQ(terrain.fogLayers.size(), 5u);
    for (int v = 0; v < 9; v++) EXPECT_EQ(terrain.fogFactors[v], 0.0f);

    const FogSphere& first = terrain.fogSpheres[0];
    EXPECT_NEAR(first.x, -498.75f, 0.01f);
    EXPECT_NEAR(first.z, (18467 * 3.0518509e-05f - 0.5f) * 800, 1e-3);
    for (const FogSphere& sphere : terrain.fogSpheres) {
        EXPECT_NEAR(sphere.density * sphere.radius, 0.3f, 1e-6);
        EXPECT_GE(sphere.radius, 4.0f);
        EXPECT_LE(sphere.radius, 14.0f);
        EXPECT_GE(sphere.y, 10.0f);  // the flat ground
        EXPECT_LE(sphere.y, 18.0f);
        EXPECT_LE(std::abs(sphere.x), 500.0f);
        EXPECT_LE(std::abs(sphere.z), 400.0f);
    }
}

TEST(FogVolumes, ARebuildContinuesTheSequence) {
    Terrain first;
    makeFlat(first, 1000, 1000, 1);
    ASSERT_TRUE(shown(createFogVolumes(first)));
    Terrain second;
    makeFlat(second, 1000, 1000, 1);
    ASSERT_TRUE(shown(createFogVolumes(second)));
    EXPECT_NE(first.fogSpheres[0].x, second.fogSpheres[0].x);
    EXPECT_EQ(FogRandomState, [] {
        uint32_t state = 1;
        for (int n = 0; n < 80; n++) state = state * 214013u + 2531011u;
        return state;
    }());
}

TEST(FogVolumes, LayersFollowTheHeightScale) {
    struct Expected {
        float lower, upper, density;
    };
    const Expected forScale1[5] = {{30, 50, 0.016f}, {50, 75, 0.012f}, {75, 100, 0.008f}, {100, 125, 0.004f},
                                   {210, 255, 0.4f / 45}};
    for (float h : {1.0f, 2.0f, 0.0f}) {
        Terrain terrain;
        makeFlat(terrain, 100, 100, h);
        ASSERT_TRUE(shown(createFogVolumes(terrain)));
        for (int i = 0; i < 5; i++) {
            const FogLayer& layer = terrain.fogLayers[i];
            const float plane[2][4] = {{0, 1, 0, -forScale1[i].lower * h}, {0, 1, 0, -forScale1[i].upper * h}};
            for (int k = 0; k < 4; k++) {
                EXPECT_FLOAT_EQ(layer.lowerPlane[k], plane[0][k]) << "layer " << i << ", h " << h;
                EXPECT_FLOAT_EQ(layer.upperPlane[k], plane[1][k]) << "layer " << i << ", h " << h;
            }
            // A flat terrain has no fog in its slabs rather than an infinite one.
            const float density = h == 0 ? 0 : forScale1[i].density / h;
            EXPECT_NEAR(layer.density, density, 1e-6) << "layer " << i << ", h " << h;
        }
    }
}

// A 16-bit map's step is 1/257 of an 8-bit one's: the slabs lie where they would over
// the same relief in bytes, the first from 30 x 257 x h to 50 x 257 x h.
TEST(FogVolumes, SixteenBitLayersLieAt257TimesTheirSteps) {
    Terrain terrain;
    makeFlat(terrain, 100, 100, 0.01f);
    delete[] terrain.heightMap;
    terrain.heightMap = nullptr;
    terrain.heightMap16 = new uint16_t[4]{2570, 2570, 2570, 2570};
    ASSERT_TRUE(shown(createFogVolumes(terrain)));
    EXPECT_FLOAT_EQ(terrain.fogLayers[0].lowerPlane[3], -77.1f);
    EXPECT_FLOAT_EQ(terrain.fogLayers[0].upperPlane[3], -128.5f);
    EXPECT_NEAR(terrain.fogLayers[0].density, 0.4f / (25 * 2.57f), 1e-6);
    EXPECT_FLOAT_EQ(terrain.fogLayers[4].upperPlane[3], -655.35f);
    // The balls float over the ground of the 16-bit map: 2570 x 0.01 = 25.7 units.
    for (const FogSphere& sphere : terrain.fogSpheres) EXPECT_GE(sphere.y, 25.7f - 1e-4f);
}

TEST(FogVolumes, NoMemoryForTheFogFactorsReportsIt) {
    MessageBoxLog log;
    Terrain terrain;
    makeFlat(terrain, 100, 100, 1);
    TerrainAllocationFails = FailAllocations;
    EXPECT_FALSE(shown(createFogVolumes(terrain)));
    EXPECT_TRUE(terrain.fogSpheres.empty());
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].text, "Chyba");
    EXPECT_EQ(log.boxes[0].caption, "Malo pamete pre fog");
}

// Each ball takes four draws, x, z, height above the ground and radius, in that order.
TEST(FogVolumes, EachSphereTakesItsFourDrawsInOrder) {
    int draws[40];
    for (int& draw : draws) draw = drawFogRandom();
    FogRandomState = 1;
    Terrain terrain;
    makeFlat(terrain, 1000, 800, 0.5f);  // the ground lies at 5
    ASSERT_TRUE(shown(createFogVolumes(terrain)));
    for (int n = 0; n < 10; n++) {
        const FogSphere& sphere = terrain.fogSpheres[n];
        const int* d = draws + 4 * n;
        EXPECT_FLOAT_EQ(sphere.x, (d[0] * 3.0518509e-05f - 0.5f) * 1000) << n;
        EXPECT_FLOAT_EQ(sphere.z, (d[1] * 3.0518509e-05f - 0.5f) * 800) << n;
        EXPECT_FLOAT_EQ(sphere.y, d[2] * 0.00024414808f + 5) << n;
        EXPECT_FLOAT_EQ(sphere.radius, d[3] * 0.00030518509f + 4) << n;
        EXPECT_FLOAT_EQ(sphere.density, 0.3f / sphere.radius) << n;
    }
}
