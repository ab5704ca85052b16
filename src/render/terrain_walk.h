// The terrain walk: which cells the terrain passes draw, in which order and with which
// strips, texture coordinates and corner weights, emitted to a sink that draws them —
// immediate mode in the viewer, vertex arrays in the benchmark's limit row; and the
// drape's walk over the same row spans, tile by tile.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/grid.h"
#include "render/terrain_pass.h"
#include "terrain/terrain.h"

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
void forEachPlainRun(const Terrain& terrain, const TerrainView& view, unsigned texture, Run run) {
    for (int row = 0; row < terrain.cellsZ; ++row) {
        const uint8_t* cells = terrain.textureMap + size_t(row) * terrain.cellsX;
        for (const CellSpan& span : view.rowSpans[row]) {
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
void forEachTransitionCell(const Terrain& terrain, const TerrainView& view, unsigned texture, bool additive,
                           Cell cell) {
    for (int row = 0; row < terrain.cellsZ; ++row) {
        const std::vector<CellSpan>& spans = view.rowSpans[row];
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

// The CPU-lit strips restart once s passes this, keeping s small.
const float StripRestartS = 10.0f;
const float StripStartS = -11.0f;

// ---------------------------------------------------------------------------------
// The walks emit to a sink:
//   texture(t)                    before the cells of texture t (also while Z hides them)
//   endTexture()                  after them (transition halves only)
//   beginStrip(), endStrip()      around every triangle strip
//   plainVertex(index, s, t)      a plain-strip vertex, top and bottom of each column
//   corner(index, weight, s, t)   a transition corner: TL, BL, TR, BR of its cell
// and return the triangles they emitted, two a cell.
// ---------------------------------------------------------------------------------

// Plain cells texture by texture: each run one strip of column pairs, top vertex (k, r)
// with t = 1, bottom (k, r + 1) with t = 0, s counting up by one from StripStartS.
template <Shading S, class Sink>
int walkPlainCells(const Terrain& terrain, const TerrainView& view, bool hidden, Sink& sink) {
    const int stride = terrain.cellsX + 1;
    int triangles = 0;
    for (unsigned texture = 0; texture < terrain.textureCount; ++texture) {
        sink.texture(texture);
        if (hidden) continue;
        forEachPlainRun(terrain, view, texture, [&](int row, int first, int last) {
            auto pair = [&](int column, float s) {
                int top = row * stride + column;
                sink.plainVertex(top, s, 1.0f);
                sink.plainVertex(top + stride, s, 0.0f);
            };
            float s = StripStartS;
            sink.beginStrip();
            for (int k = first; k <= last; ++k) {
                pair(k, s);
                s += 1.0f;
                if (S == Shading::CpuLighting && s > StripRestartS) {
                    sink.endStrip();
                    sink.beginStrip();
                    pair(k, StripStartS);
                    s = StripStartS + 1.0f;
                }
                triangles += 2;
            }
            pair(last + 1, s);
            sink.endStrip();
        });
    }
    return triangles;
}

// One half of the transitions texture by texture, each cell a strip of its four corners
// with the whole texture over the cell.
template <class Sink>
int walkTransitionHalf(const Terrain& terrain, const TerrainView& view, bool additive, Sink& sink) {
    const int stride = terrain.cellsX + 1;
    int triangles = 0;
    for (unsigned texture = 0; texture < terrain.textureCount; ++texture) {
        sink.texture(texture);
        forEachTransitionCell(terrain, view, texture, additive, [&](int row, int column, const uint8_t* weight) {
            int topLeft = row * stride + column;
            int bottomLeft = topLeft + stride;
            sink.beginStrip();
            sink.corner(topLeft, weight[0] != 0, 0.0f, 1.0f);
            sink.corner(bottomLeft, weight[2] != 0, 0.0f, 0.0f);
            sink.corner(topLeft + 1, weight[1] != 0, 1.0f, 1.0f);
            sink.corner(bottomLeft + 1, weight[3] != 0, 1.0f, 0.0f);
            sink.endStrip();
            triangles += 2;
        });
        sink.endTexture();
    }
    return triangles;
}

// ---------------------------------------------------------------------------------
// The drape's texture coordinates: the centres of a tile's first and last texel columns
// on its block's west and east edges, of its first and last image rows on the north and
// south edges. Images come bottom row first, so the first row of the picture, the one
// at the block's first cell row, is the texture's top: t runs down from there.
// ---------------------------------------------------------------------------------
inline float drapeS(const DrapeTile& tile, const DrapeTexture& image, int column) {
    return (0.5f + float(column - tile.column) * float(image.width - 1) / float(tile.cellsX)) / float(image.width);
}
inline float drapeT(const DrapeTile& tile, const DrapeTexture& image, int row) {
    return 1.0f - (0.5f + float(row - tile.row) * float(image.height - 1) / float(tile.cellsZ)) / float(image.height);
}

// Every visible cell under the drape, tile by tile (drapeTile(i) before the cells of
// tile i): for each row of its block, each row span clipped to the block's columns one
// strip of column pairs, top vertex (k, r) then bottom (k, r + 1) as plainVertex with
// its place in the tile. Transition cells too: the one image covers the ground. The
// tiles' textures stand beside the terrain's tiles, one each.
template <class Sink>
int walkDrape(const Terrain& terrain, const TerrainTextures& textures, const TerrainView& view, Sink& sink) {
    const int stride = terrain.cellsX + 1;
    int triangles = 0;
    for (size_t i = 0; i < terrain.drapeTiles.size() && i < textures.drape.size(); ++i) {
        const DrapeTile& tile = terrain.drapeTiles[i];
        const DrapeTexture& image = textures.drape[i];
        sink.drapeTile(i);
        for (int row = tile.row; row < tile.row + tile.cellsZ; ++row) {
            const float top = drapeT(tile, image, row), bottom = drapeT(tile, image, row + 1);
            for (const CellSpan& span : view.rowSpans[row]) {
                const int first = std::max(int(span.first), tile.column);
                const int last = std::min(int(span.last), tile.column + tile.cellsX - 1);
                if (first > last) continue;
                sink.beginStrip();
                for (int k = first; k <= last + 1; ++k) {
                    const float s = drapeS(tile, image, k);
                    sink.plainVertex(row * stride + k, s, top);
                    sink.plainVertex((row + 1) * stride + k, s, bottom);
                }
                sink.endStrip();
                triangles += 2 * (last - first + 1);
            }
        }
    }
    return triangles;
}
