// Texture transitions: classification of consecutive texture pairs into corner codes,
// the lists of both textures, the marks in the texture map and the list order.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "support/build_result.h"
#include "support/test_support.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

namespace {

struct ListContent {
    int texture, row;
    std::vector<std::pair<int, int>> cells;  // (column, code) in list order
};

struct Case {
    const char* what;
    int cellsX, cellsZ, textureCount;
    std::vector<int> map, after;
    std::vector<ListContent> lists;  // every list not named here stays empty
};

const Case Cases[] = {
    {"a then b along one row", 3, 1, 2, {0, 1, 1}, {0, 255, 1}, {{0, 0, {{1, 1}}}, {1, 0, {{1, 0}}}}},
    {"alternating a b a b", 4, 1, 2, {0, 1, 0, 1}, {0, 255, 255, 255},
     {{0, 0, {{2, 0}, {1, 1}, {3, 1}}}, {1, 0, {{1, 0}, {3, 0}, {2, 1}}}}},
    {"a above b in one column", 1, 2, 2, {0, 1}, {0, 255}, {{0, 1, {{0, 3}}}, {1, 1, {{0, 2}}}}},
    {"b with a to the left and above", 2, 2, 2, {0, 0, 0, 1}, {0, 0, 0, 255},
     {{0, 1, {{1, 5}}}, {1, 1, {{1, 4}}}}},
    {"b surrounded by a", 3, 3, 2, {0, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 255, 255, 0, 255, 255},
     {{0, 1, {{1, 5}, {2, 9}}}, {1, 1, {{1, 4}, {2, 8}}}, {0, 2, {{1, 7}, {2, 11}}}, {1, 2, {{1, 6}, {2, 10}}}}},
    {"0 beside 2 stays a hard seam", 2, 1, 3, {0, 2}, {0, 2}, {}},
    {"a cell taken by pair (0, 1) is out of pair (1, 2)", 3, 1, 3, {0, 1, 2}, {0, 255, 2},
     {{0, 0, {{1, 1}}}, {1, 0, {{1, 0}}}}},
    {"lists of a middle texture from both pairs, evens first", 4, 1, 3, {2, 1, 0, 1}, {2, 255, 255, 255},
     {{0, 0, {{2, 0}, {3, 1}}}, {1, 0, {{3, 0}, {1, 0}, {2, 1}}}, {2, 0, {{1, 1}}}}},
    {"a single texture makes no transitions", 3, 1, 1, {0, 0, 0}, {0, 0, 0}, {}},
};

void prepare(Terrain& terrain, const Case& c) {
    terrain.cellsX = terrain.textureMapSizeX = c.cellsX;
    terrain.cellsZ = terrain.textureMapSizeZ = c.cellsZ;
    terrain.textureCount = c.textureCount;
    terrain.textureMap = new uint8_t[c.map.size()];
    for (size_t i = 0; i < c.map.size(); i++) terrain.textureMap[i] = uint8_t(c.map[i]);
    terrain.transitions = new std::vector<TransitionCell>[c.textureCount * c.cellsZ];
}

std::string describe(const std::vector<TransitionCell>& list) {
    std::string text;
    for (const TransitionCell& cell : list) text += "(" + std::to_string(cell.column) + "," + std::to_string(cell.code) + ")";
    return text;
}

std::string describe(const std::vector<std::pair<int, int>>& cells) {
    std::string text;
    for (const auto& cell : cells) text += "(" + std::to_string(cell.first) + "," + std::to_string(cell.second) + ")";
    return text;
}

bool FailAllocations() { return true; }

}  // namespace

TEST(BuildTransitions, SmallGridsGiveTheirCodesListsAndMarks) {
    for (const Case& c : Cases) {
        Terrain terrain;
        prepare(terrain, c);
        ASSERT_TRUE(shown(buildTransitions(terrain))) << c.what;
        for (size_t i = 0; i < c.after.size(); i++) EXPECT_EQ(terrain.textureMap[i], c.after[i]) << c.what << ", cell " << i;
        for (int k = 0; k < c.textureCount; k++) {
            for (int r = 0; r < c.cellsZ; r++) {
                std::vector<std::pair<int, int>> expected;
                for (const ListContent& list : c.lists)
                    if (list.texture == k && list.row == r) expected = list.cells;
                EXPECT_EQ(describe(terrain.transitions[k * c.cellsZ + r]), describe(expected))
                    << c.what << ", texture " << k << ", row " << r;
            }
        }
    }
}

TEST(OrderTransitionLists, EvenCodesFirstEachGroupInItsOrder) {
    Terrain terrain;
    terrain.cellsZ = 1;
    terrain.textureCount = 1;
    terrain.transitions = new std::vector<TransitionCell>[1];
    terrain.transitions[0] = {{4, 1}, {5, 0}, {6, 3}, {7, 2}};
    orderTransitionLists(terrain);
    EXPECT_EQ(describe(terrain.transitions[0]), "(5,0)(7,2)(4,1)(6,3)");
}

TEST(BuildTransitions, NoMemoryForTheWorkMapStopsWithAMessage) {
    MessageBoxLog log;
    Terrain terrain;
    prepare(terrain, Cases[0]);
    TerrainAllocationFails = FailAllocations;
    EXPECT_FALSE(shown(buildTransitions(terrain)));
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].text, "Chyba");
    EXPECT_EQ(log.boxes[0].caption, "Malo pamete pre prechody");
    EXPECT_EQ(log.boxes[0].icon, IconError);
    EXPECT_EQ(terrain.textureMap[1], 1);
}

namespace {

// Corner masks of texture b, bits TL TR BL BR from high to low, for the codes 0 ... 13.
const int CodeMasks[14] = {0b0101, 0b1010, 0b0011, 0b1100, 0b0001, 0b1110, 0b0100,
                           0b1011, 0b0010, 0b1101, 0b1000, 0b0111, 0b0110, 0b1001};

int maskToValue(int mask) {
    if (mask == 0b0000) return 90;
    if (mask == 0b1111) return 91;
    for (int code = 0; code < 14; code++)
        if (CodeMasks[code] == mask) return code;
    return -1;
}

// The corner rule both passes follow: a cell of the pair takes its left corners from the
// right corners of a left neighbour of the pair, then its top corners from the bottom
// corners of an upper neighbour of the pair. -1 marks a cell of neither texture.
std::vector<int> expectedValues(const std::vector<int>& map, int cellsX, int cellsZ) {
    std::vector<int> mask(map.size());
    for (size_t i = 0; i < map.size(); i++) mask[i] = map[i] == 0 ? 0b0000 : map[i] == 1 ? 0b1111 : -1;
    for (int r = 0; r < cellsZ; r++)
        for (int c = 1; c < cellsX; c++) {
            int left = mask[r * cellsX + c - 1];
            int& cell = mask[r * cellsX + c];
            if (left < 0 || cell < 0) continue;
            int rightOfLeft = left & 0b0101;  // TR and BR of the neighbour
            cell = (cell & 0b0101) | (rightOfLeft << 1);
        }
    for (int c = 0; c < cellsX; c++)
        for (int r = 1; r < cellsZ; r++) {
            int upper = mask[(r - 1) * cellsX + c];
            int& cell = mask[r * cellsX + c];
            if (upper < 0 || cell < 0) continue;
            int bottomOfUpper = upper & 0b0011;  // BL and BR of the neighbour
            cell = (cell & 0b0011) | (bottomOfUpper << 2);
        }
    std::vector<int> values(map.size());
    for (size_t i = 0; i < map.size(); i++) values[i] = mask[i] < 0 ? 255 : maskToValue(mask[i]);
    return values;
}

const int GridCellsX = 3, GridCellsZ = 3, GridCellCount = 9, GridCount = 19683;  // 3 to the 9th

// Grid number `grid` of every 3 x 3 grid of the textures 0, 1 and 2, one base-3 digit a cell.
std::vector<int> gridMap(int grid) {
    std::vector<int> map(GridCellCount);
    for (int i = 0, rest = grid; i < GridCellCount; i++, rest /= 3) map[i] = rest % 3;
    return map;
}

// The grids whose building is checked. Under wine a build costs twenty times what it
// does on Linux, so the Windows build checks only the grids that reach something no
// grid before them does: a pair of neighbouring cells, across or down, with their
// textures and expected values. Together they reach every pair the whole table does.
std::vector<int> gridsChecked() {
    std::vector<int> grids;
#ifdef _WIN32
    std::set<std::vector<int>> reached;
    for (int grid = 0; grid < GridCount; grid++) {
        const std::vector<int> map = gridMap(grid);
        const std::vector<int> values = expectedValues(map, GridCellsX, GridCellsZ);
        bool reachesNew = false;
        for (int i = 0; i < GridCellCount; i++) {
            const int c = i % GridCellsX, r = i / GridCellsX;
            for (int next : {c + 1 < GridCellsX ? i + 1 : -1, r + 1 < GridCellsZ ? i + GridCellsX : -1})
                if (next >= 0) reachesNew |= reached.insert({next - i, map[i], values[i], map[next], values[next]}).second;
        }
        if (reachesNew) grids.push_back(grid);
    }
#else
    for (int grid = 0; grid < GridCount; grid++) grids.push_back(grid);
#endif
    return grids;
}

}  // namespace

// Every 3 x 3 grid of texture 0, texture 1 and a texture of neither: the middle row takes
// all sixteen values above the bottom row's 0, 1, 90 and 91, so the whole vertical table
// and every horizontal rule are reached.
TEST(BuildTransitions, EveryThreeByThreeGridFollowsTheCornerRule) {
    const int cellsX = GridCellsX, cellsZ = GridCellsZ;
    for (int grid : gridsChecked()) {
        const std::vector<int> map = gridMap(grid);
        Terrain terrain;
        prepare(terrain, {"", cellsX, cellsZ, 2, map, {}, {}});
        ASSERT_TRUE(shown(buildTransitions(terrain)));
        const std::vector<int> values = expectedValues(map, cellsX, cellsZ);
        for (int r = 0; r < cellsZ; r++) {
            std::vector<std::pair<int, int>> evensA, oddsA, evensB, oddsB;
            for (int c = 0; c < cellsX; c++) {
                const int i = r * cellsX + c, value = values[i];
                ASSERT_GE(value, 0) << "grid " << grid << ", cell " << i;
                EXPECT_EQ(terrain.textureMap[i], value < 90 ? 255 : map[i]) << "grid " << grid << ", cell " << i;
                if (value >= 90) continue;
                ((value ^ 1) % 2 == 0 ? evensA : oddsA).push_back({c, value ^ 1});
                (value % 2 == 0 ? evensB : oddsB).push_back({c, value});
            }
            evensA.insert(evensA.end(), oddsA.begin(), oddsA.end());
            evensB.insert(evensB.end(), oddsB.begin(), oddsB.end());
            EXPECT_EQ(describe(terrain.transitions[r]), describe(evensA)) << "grid " << grid << ", row " << r;
            EXPECT_EQ(describe(terrain.transitions[cellsZ + r]), describe(evensB)) << "grid " << grid << ", row " << r;
        }
    }
}

// Three textures scattered over a grid of three vertical strips, the last one short: only
// a grid wider than one strip spreads the vertical pass over threads, and a thousand rows
// keep each strip busy long enough for the threads to work on them side by side.
TEST(BuildTransitions, ThreadsGiveTheOneThreadResultOnAGridOfManyStrips) {
    const int cellsX = 700, cellsZ = 1000, textureCount = 3;
    std::vector<int> map(cellsX * cellsZ);
    uint32_t state = 1;
    for (int& texture : map) {
        state = state * 1103515245u + 12345u;
        texture = int(state >> 16) % textureCount;
    }
    const Case grid = {"", cellsX, cellsZ, textureCount, map, {}, {}};
    WorkerThreads = 1;
    Terrain single;
    prepare(single, grid);
    ASSERT_TRUE(shown(buildTransitions(single)));
    for (int threads : {2, 8}) {
        WorkerThreads = threads;
        Terrain threaded;
        prepare(threaded, grid);
        ASSERT_TRUE(shown(buildTransitions(threaded)));
        int cellsMarkedOtherwise = 0;
        for (size_t i = 0; i < map.size(); i++) cellsMarkedOtherwise += threaded.textureMap[i] != single.textureMap[i];
        EXPECT_EQ(cellsMarkedOtherwise, 0) << threads << " threads";
        for (int list = 0; list < textureCount * cellsZ; list++)
            ASSERT_EQ(describe(threaded.transitions[list]), describe(single.transitions[list]))
                << threads << " threads, texture " << list / cellsZ << ", row " << list % cellsZ;
    }
}
