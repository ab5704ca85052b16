// The texture map: interval lines, generation from height intervals and resampling to
// the grid.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/build_result.h"
#include "support/test_support.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

namespace {

// Installed as TerrainAllocationFails, it makes the first allocation that asks the hook fail.
bool FailAllocations() { return true; }

// Generates a grid-sized map from (upper bound, texture) pairs the way the reader does.
void generate(Terrain& terrain, const std::vector<std::pair<double, int>>& intervals) {
    // Overwrites the map pointer without releasing the old array, so a test that generates twice
    // deletes the map in between.
    terrain.textureMapSizeX = terrain.cellsX;
    terrain.textureMapSizeZ = terrain.cellsZ;
    terrain.textureMap = new uint8_t[size_t(terrain.cellsX) * terrain.cellsZ];
    // 255 stands for a cell that no interval has covered; whatever the intervals leave out keeps
    // it.
    std::memset(terrain.textureMap, 255, size_t(terrain.cellsX) * terrain.cellsZ);
    // An interval excludes its lower bound, so the first one starts below 0 to take in the sample
    // 0.
    double lower = -1;
    for (const auto& interval : intervals) {
        applyTextureInterval(terrain, lower, interval.first, interval.second);
        lower = interval.first;
    }
}

// entry is a plain function pointer taking column, then row, so a lambda passed here must not
// capture anything. The map is stored row by row.
void setMap(Terrain& terrain, int sizeX, int sizeZ, uint8_t (*entry)(int c, int r)) {
    terrain.textureMapSizeX = sizeX;
    terrain.textureMapSizeZ = sizeZ;
    terrain.textureMap = new uint8_t[size_t(sizeX) * sizeZ];
    for (int r = 0; r < sizeZ; r++)
        for (int c = 0; c < sizeX; c++) terrain.textureMap[r * sizeX + c] = entry(c, r);
}

}  // namespace

TEST(IntervalLine, SplitsAtTheFirstMinusSign) {
    // The text before the first minus is the bound and the rest is the texture. "255-3-7" leaves
    // "3-7", read as 3, and "120--1" leaves "-1". A part that is empty or not a number counts as
    // 0, and the line is still valid. A line is rejected when it has no minus at all, as "40"
    // shows.
    struct Case {
        const char* word;
        bool valid;
        double upper;
        int texture;
    } cases[] = {
        {"40-2", true, 40, 2},     {"40.5-1", true, 40.5, 1}, {"-3", true, 0, 3},
        {"255-3-7", true, 255, 3}, {"120--1", true, 120, -1}, {"abc-x", true, 0, 0},
        {"40", false, 0, 0},
    };
    for (const Case& c : cases) {
        // The reader gets a writable buffer of the line size used for descriptions, not the
        // literal itself.
        char line[DescriptionLineSize];
        std::strcpy(line, c.word);
        TextureInterval interval = {};
        ASSERT_EQ(readIntervalLine(line, &interval), c.valid) << c.word;
        if (!c.valid) continue;
        EXPECT_DOUBLE_EQ(interval.upper, c.upper) << c.word;
        EXPECT_EQ(interval.texture, c.texture) << c.word;
    }
}

TEST(TextureIntervals, AscendingBoundsClassifyEverySample) {
    // One row of 256 cells over the samples 0 ... 255.
    Terrain terrain;
    terrain.cellsX = 256;
    terrain.cellsZ = 1;
    terrain.heightMapSizeX = 256;
    terrain.heightMapSizeZ = 1;
    terrain.heightMap = new uint8_t[256];
    // Sample i has the value i, so an index into the texture map below is also the sample it was
    // classified from.
    for (int i = 0; i < 256; i++) terrain.heightMap[i] = uint8_t(i);

    generate(terrain, {{40, 0}, {120, 1}, {255, 2}});
    // Upper bounds are inclusive: 40 is texture 0, 41 and 120 are texture 1, and 121 is texture 2.
    for (int s = 0; s < 256; s++) EXPECT_EQ(terrain.textureMap[s], s <= 40 ? 0 : s <= 120 ? 1 : 2) << s;
    delete[] terrain.textureMap;

    generate(terrain, {{255, 3}});
    for (int s = 0; s < 256; s++) EXPECT_EQ(terrain.textureMap[s], 3);
    delete[] terrain.textureMap;

    // 40.5 includes 40; samples above the last bound keep 255.
    generate(terrain, {{40.5, 4}, {100, 5}});
    EXPECT_EQ(terrain.textureMap[40], 4);
    EXPECT_EQ(terrain.textureMap[41], 5);
    EXPECT_EQ(terrain.textureMap[100], 5);
    EXPECT_EQ(terrain.textureMap[101], 255);
    delete[] terrain.textureMap;

    // A bound not above the previous one covers nothing; the next one starts from it.
    generate(terrain, {{100, 1}, {50, 2}, {200, 3}});
    EXPECT_EQ(terrain.textureMap[50], 1);
    EXPECT_EQ(terrain.textureMap[51], 3);
    EXPECT_EQ(terrain.textureMap[200], 3);
}

// A 16-bit sample s is compared with 257 times the bounds: 40 covers 0 ... 10280, the
// samples of the 8-bit levels 0 ... 40, and 40.5 reaches up to 10408.5.
TEST(TextureIntervals, SixteenBitSamplesMeetTheBoundsTimes257) {
    Terrain terrain;
    terrain.cellsX = 6;
    terrain.cellsZ = 1;
    terrain.heightMapSizeX = 6;
    terrain.heightMapSizeZ = 1;
    // The samples lie on both sides of the bounds 10280 and 10408.5. The last, 65535, equals 255 x
    // 257 and so still belongs to the interval that ends at 255.
    terrain.heightMap16 = new uint16_t[6]{0, 10280, 10281, 10408, 10409, 65535};
    generate(terrain, {{40, 0}, {40.5, 1}, {255, 2}});
    const uint8_t expected[6] = {0, 0, 1, 1, 2, 2};
    for (int c = 0; c < 6; c++) EXPECT_EQ(terrain.textureMap[c], expected[c]) << c;
    delete[] terrain.textureMap;
    generate(terrain, {{254.9, 3}});
    EXPECT_EQ(terrain.textureMap[4], 3);
    EXPECT_EQ(terrain.textureMap[5], 255);  // 65535 > 65509.3
}

TEST(TextureIntervals, MapOf257SamplesOver256CellsNeverUsesTheLastColumn) {
    Terrain terrain;
    terrain.cellsX = 256;
    terrain.cellsZ = 1;
    terrain.heightMapSizeX = 257;
    terrain.heightMapSizeZ = 1;
    terrain.heightMap = new uint8_t[257];
    for (int i = 0; i < 257; i++) terrain.heightMap[i] = 0;
    // Cell c reads sample c, so cell 255 sees 200 and gets texture 2. Had it read the last sample,
    // 100, it would have got texture 1.
    terrain.heightMap[255] = 200;
    terrain.heightMap[256] = 100;
    generate(terrain, {{50, 0}, {150, 1}, {255, 2}});
    EXPECT_EQ(terrain.textureMap[255], 2);
    EXPECT_EQ(terrain.textureMap[254], 0);
}

TEST(ResampleTextureMap, LargerSmallerAndEqualMaps) {
    // The remainder by 251 keeps the entries below the mark 255, and neighbours differ across and
    // down, so an entry taken from the wrong column or row shows.
    auto numbered = [](int c, int r) { return uint8_t((r * 7 + c) % 251); };
    {
        Terrain terrain;  // 512 x 512 over the default 256 x 256 grid
        setMap(terrain, 512, 512, numbered);
        ASSERT_TRUE(shown(resampleTextureMap(terrain)));
        EXPECT_EQ(terrain.textureMapSizeX, 256);
        EXPECT_EQ(terrain.textureMapSizeZ, 256);
        // With two entries to a cell each way, cell (c, r) takes entry (2c, 2r), the first of its
        // 2 x 2 block; nothing is averaged. The steps 5 and 3 just thin out the checks.
        for (int r = 0; r < 256; r += 5)
            for (int c = 0; c < 256; c += 3) EXPECT_EQ(terrain.textureMap[r * 256 + c], numbered(2 * c, 2 * r));
    }
    {
        Terrain terrain;  // 128 x 128: each entry covers a 2 x 2 block
        setMap(terrain, 128, 128, numbered);
        ASSERT_TRUE(shown(resampleTextureMap(terrain)));
        for (int r = 0; r < 256; r += 3)
            for (int c = 0; c < 256; c += 7) EXPECT_EQ(terrain.textureMap[r * 256 + c], numbered(c / 2, r / 2));
    }
    {
        Terrain terrain;
        terrain.cellsX = 8;
        terrain.cellsZ = 4;
        setMap(terrain, 8, 4, numbered);
        uint8_t* before = terrain.textureMap;
        ASSERT_TRUE(shown(resampleTextureMap(terrain)));
        // A map that already has the grid's size is kept: the same array, not an equal copy.
        EXPECT_EQ(terrain.textureMap, before);
    }
}

TEST(ResampleTextureMap, NoMemoryReportsAndKeepsTheOldMap) {
    MessageBoxLog log;
    Terrain terrain;
    // 4 x 4 differs from the default 256 x 256 grid, so resampling has to ask for a new array.
    setMap(terrain, 4, 4, [](int, int) { return uint8_t(1); });
    TerrainAllocationFails = FailAllocations;
    EXPECT_FALSE(shown(resampleTextureMap(terrain)));
    // The old map is given up after the new array has been obtained, so a failure leaves the
    // terrain with its map.
    EXPECT_NE(terrain.textureMap, nullptr);
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].text, "Chyba");
    EXPECT_EQ(log.boxes[0].caption, "Malo pamete pre pomocnu vyskovu mapu");
}
