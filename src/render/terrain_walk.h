// The terrain walk: which cells the terrain passes draw and in which order, as visits
// that a drawing pass turns into vertices — immediate mode in the viewer, vertex arrays
// in the benchmark's limit row.
#pragma once

#include <cstdint>
#include <vector>

#include "common/grid.h"
#include "terrain/terrain.h"

// What goes with each vertex besides its position and texture coordinate.
enum class Shading { Unlit, GlLighting, CpuLighting };

// Weights TL, TR, BL, BR of the list's texture for each transition code.
const uint8_t CornerWeights[14][4] = {
    {0, 1, 0, 1}, {1, 0, 1, 0}, {0, 0, 1, 1}, {1, 1, 0, 0}, {0, 0, 0, 1},
    {1, 1, 1, 0}, {0, 1, 0, 0}, {1, 0, 1, 1}, {0, 0, 1, 0}, {1, 1, 0, 1},
    {1, 0, 0, 0}, {0, 1, 1, 1}, {0, 1, 1, 0}, {1, 0, 0, 1},
};
const uint8_t HighestTransitionCode = 13;

// The lit walks' material between the transition halves.
const float MaterialWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

inline bool columnVisible(const std::vector<CellSpan>& spans, int column) {
    for (const CellSpan& span : spans)
        if (span.first <= column && column <= span.last) return true;
    return false;
}

// ---------------------------------------------------------------------------------
// forEachPlainRun: run(row, first, last) for every maximal run of cells of `texture`
// inside the row spans, row by row and span by span, left to right.
// ---------------------------------------------------------------------------------
template <class Run>
void forEachPlainRun(const Terrain& terrain, unsigned texture, Run run) {
    for (int row = 0; row < terrain.cellsZ; ++row) {
        const uint8_t* cells = terrain.textureMap + size_t(row) * terrain.cellsX;
        for (const CellSpan& span : terrain.rowSpans[row]) {
            int k = span.first;
            while (k <= span.last) {
                if (cells[k] != texture) {
                    ++k;
                    continue;
                }
                int first = k;
                while (k <= span.last && cells[k] == texture) ++k;
                run(row, first, k - 1);
            }
        }
    }
}

// ---------------------------------------------------------------------------------
// forEachTransitionCell: cell(row, column, weights) for the visible cells of one half
// in the lists of `texture`, row by row. Even codes (the opaque half) stand at the
// front of every list and the first odd one ends them; odd codes (the additive half)
// stand at the back, walked backwards until the first even one. Codes outside the
// weight table are never visited.
// ---------------------------------------------------------------------------------
template <class Cell>
void forEachTransitionCell(const Terrain& terrain, unsigned texture, bool additive, Cell cell) {
    for (int row = 0; row < terrain.cellsZ; ++row) {
        const std::vector<CellSpan>& spans = terrain.rowSpans[row];
        if (spans.empty()) continue;
        const std::vector<TransitionCell>& list = terrain.transitions[texture * terrain.cellsZ + row];
        auto visit = [&](const TransitionCell& entry) {
            if (entry.code <= HighestTransitionCode && columnVisible(spans, entry.column))
                cell(row, int(entry.column), CornerWeights[entry.code]);
        };
        if (!additive) {
            for (const TransitionCell& entry : list) {
                if (entry.code % 2 != 0) break;
                visit(entry);
            }
        } else {
            for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
                if (entry->code % 2 == 0) break;
                visit(*entry);
            }
        }
    }
}
