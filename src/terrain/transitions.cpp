// Texture transitions: border cells between consecutive texture indices become blended
// cells listed under both textures with complementary corner codes.

#include <algorithm>

#include "common/parallel.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

namespace {

// Work-map values besides the codes 0 ... 13.
constexpr uint8_t CellOfA = 90;     // mask 0000
constexpr uint8_t CellOfB = 91;     // mask 1111
constexpr uint8_t OtherCell = 255;  // not of the pair
constexpr uint8_t Keep = 255;       // table entry that leaves the cell as it is

// Vertical pass: the new value of a cell from the value U of the cell above (rows: U =
// 0 ... 13, 90, 91) and its own value P (columns: P = 0, 1, 90, 91). It copies the upper
// neighbour's bottom corners into the cell's top corners.
constexpr uint8_t VerticalTable[16][4] = {
    {Keep, 12, 6, 11}, {13, Keep, 10, 7}, {9, 5, 3, Keep}, {4, 8, Keep, 2},
    {Keep, 12, 6, 11}, {13, Keep, 10, 7}, {4, 8, Keep, 2}, {9, 5, 3, Keep},
    {13, Keep, 10, 7}, {Keep, 12, 6, 11}, {4, 8, Keep, 2}, {9, 5, 3, Keep},
    {13, Keep, 10, 7}, {Keep, 12, 6, 11}, {4, 8, Keep, 2}, {9, 5, 3, Keep},
};

int verticalTableRow(uint8_t upper) {
    if (upper <= 13) return upper;
    if (upper == CellOfA) return 14;
    if (upper == CellOfB) return 15;
    return -1;
}

int verticalTableColumn(uint8_t cell) {
    if (cell <= 1) return cell;
    if (cell == CellOfA) return 2;
    if (cell == CellOfB) return 3;
    return -1;
}

// The vertical pass's new value for every pair of byte values (upper, cell).
struct VerticalRule {
    uint8_t next[256][256];
    VerticalRule() {
        for (int upper = 0; upper < 256; upper++) {
            for (int cell = 0; cell < 256; cell++) {
                int tableRow = verticalTableRow(uint8_t(upper));
                int tableColumn = verticalTableColumn(uint8_t(cell));
                uint8_t entry = tableRow < 0 || tableColumn < 0 ? Keep : VerticalTable[tableRow][tableColumn];
                next[upper][cell] = entry != Keep ? entry : uint8_t(cell);
            }
        }
    }
};
const VerticalRule Vertical;

// Columns are independent in the vertical pass; each thread takes a strip this wide
// down all the rows.
const int VerticalStrip = 256;

// The left corners of a cell take the right corners of its left neighbour.
uint8_t horizontalRule(uint8_t left, uint8_t cell) {
    if (left == CellOfA && cell == CellOfB) return 0;
    if (left == CellOfB && cell == CellOfA) return 1;
    if (left == 0 && cell == CellOfA) return 1;
    if (left == 1 && cell == CellOfB) return 0;
    return cell;
}

// The work map's rows are independent in the horizontal pass and in the collecting,
// its columns in the vertical pass: each pass is spread over the threads that way.
BuildResult classifyTexturePair(Terrain& terrain, uint8_t a, uint8_t b) {
    const size_t cellCount = size_t(terrain.cellsX) * terrain.cellsZ;
    uint8_t* work = allocateTerrainArray<uint8_t>(cellCount);
    if (!work) return memoryFailure("Malo pamete pre prechody");
    parallelFor(terrain.cellsZ, [&](int r) {
        const uint8_t* texture = terrain.textureMap + size_t(r) * terrain.cellsX;
        uint8_t* row = work + size_t(r) * terrain.cellsX;
        for (int c = 0; c < terrain.cellsX; c++) {
            row[c] = texture[c] == a ? CellOfA : texture[c] == b ? CellOfB : OtherCell;
        }
        for (int c = 0; c + 1 < terrain.cellsX; c++) row[c + 1] = horizontalRule(row[c], row[c + 1]);
    });

    parallelForBlocks(terrain.cellsX, VerticalStrip, [&](int first, int end) {
        for (int r = 0; r + 1 < terrain.cellsZ; r++) {
            const uint8_t* upper = work + size_t(r) * terrain.cellsX;
            uint8_t* row = work + size_t(r + 1) * terrain.cellsX;
            for (int c = first; c < end; c++) row[c] = Vertical.next[upper[c]][row[c]];
        }
    });

    parallelFor(terrain.cellsZ, [&](int r) {
        std::vector<TransitionCell>& listA = terrain.transitions[size_t(a) * terrain.cellsZ + r];
        std::vector<TransitionCell>& listB = terrain.transitions[size_t(b) * terrain.cellsZ + r];
        for (int c = 0; c < terrain.cellsX; c++) {
            const size_t index = size_t(r) * terrain.cellsX + c;
            const uint8_t code = work[index];
            if (code >= CellOfA) continue;
            listA.push_back({uint16_t(c), uint8_t(code ^ 1)});
            listB.push_back({uint16_t(c), code});
            terrain.textureMap[index] = 255;
        }
    });
    delete[] work;
    return {};
}

}  // namespace

BuildResult buildTransitions(Terrain& terrain) {
    for (uint32_t t = 0; t + 1 < terrain.textureCount; t++) {
        BuildResult classified = classifyTexturePair(terrain, uint8_t(t), uint8_t(t + 1));
        if (!classified) return classified;
    }
    orderTransitionLists(terrain);
    return {};
}

// The drawing takes the even codes from the front of a list in its opaque half and the
// odd ones from the back in its additive half.
void orderTransitionLists(Terrain& terrain) {
    parallelFor(terrain.cellsZ, [&](int r) {
        for (uint32_t k = 0; k < terrain.textureCount; k++) {
            std::vector<TransitionCell>& list = terrain.transitions[size_t(k) * terrain.cellsZ + r];
            std::stable_partition(list.begin(), list.end(),
                                  [](const TransitionCell& cell) { return cell.code % 2 == 0; });
        }
    });
}
