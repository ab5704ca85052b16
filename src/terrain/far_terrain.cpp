// The chunk tree's build (boxes, errors, colour pyramids), its selection by screen error
// and its meshes: grid, skirts and the per-vertex colours the methods draw with.
#include "terrain/far_terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/parallel.h"
#include "terrain/terrain.h"

namespace {

// Rounds up, so a last chunk that the grid fills only in part still counts: if a chunk spanned 64
// cells, 100 cells would give (100 + 63) / 64 = 2.
int chunksAlong(int cells, int level) {
    const int span = FarChunkCells << level;
    return (cells + span - 1) / span;
}

// The vertices lie row by row, cellsX + 1 to a row; the cast keeps the product from overflowing an
// int on large grids.
const Vec3& gridVertex(const Terrain& terrain, int column, int row) {
    return terrain.vertices[size_t(row) * (terrain.cellsX + 1) + column];
}

// The surface of a chunk's quads at full-grid vertex (c, r) inside it: the quad's two
// triangles meet along the bottom-left to top-right diagonal, as the near strips' do.
float chunkSurfaceAt(const ChunkTree& tree, const FarChunk& chunk, int c, int r) {
    const Terrain& terrain = *tree.terrain;
    const int stride = 1 << chunk.level;
    // A vertex on the chunk's far edge divides to FarChunkCells, one quad too many; the clamp puts
    // it in the last quad, with a fraction of 1.
    const int kx = std::min((c - chunk.column) / stride, FarChunkCells - 1);
    const int kz = std::min((r - chunk.row) / stride, FarChunkCells - 1);
    // Quads stop at the terrain's border, so the last one may be narrower than the stride, or have
    // no width at all, where the fraction is 0. With stride 4, 10 cells and a chunk at column 0, c
    // = 9 falls between c0 = 8 and c1 = 10, and fx is 0.5.
    const int c0 = std::min(chunk.column + kx * stride, terrain.cellsX);
    const int c1 = std::min(chunk.column + (kx + 1) * stride, terrain.cellsX);
    const int r0 = std::min(chunk.row + kz * stride, terrain.cellsZ);
    const int r1 = std::min(chunk.row + (kz + 1) * stride, terrain.cellsZ);
    const float fx = c1 > c0 ? float(c - c0) / float(c1 - c0) : 0.0f;
    const float fz = r1 > r0 ? float(r - r0) / float(r1 - r0) : 0.0f;
    const float tl = gridVertex(terrain, c0, r0).y, tr = gridVertex(terrain, c1, r0).y;
    const float bl = gridVertex(terrain, c0, r1).y, br = gridVertex(terrain, c1, r1).y;
    // Both planes give fx * tr + fz * bl on the diagonal, so the surface has no step there. In the
    // middle of the quad that is the mean of tr and bl; tl and br have no say.
    if (fx + fz <= 1) return tl + fx * (tr - tl) + fz * (bl - tl);
    return br + (1 - fx) * (bl - br) + (1 - fz) * (tr - br);
}

// The full-grid box of a level-0 chunk, from its vertices.
void levelZeroBox(const Terrain& terrain, FarChunk& chunk) {
    // The last column and row are inclusive: neighbouring chunks share their edge vertices, and
    // both boxes must hold them.
    const int lastColumn = std::min(chunk.column + FarChunkCells, terrain.cellsX);
    const int lastRow = std::min(chunk.row + FarChunkCells, terrain.cellsZ);
    float low = std::numeric_limits<float>::max(), high = -low;
    for (int r = chunk.row; r <= lastRow; r++) {
        for (int c = chunk.column; c <= lastColumn; c++) {
            const float y = gridVertex(terrain, c, r).y;
            low = std::min(low, y);
            high = std::max(high, y);
        }
    }
    const Vec3& first = gridVertex(terrain, chunk.column, chunk.row);
    const Vec3& last = gridVertex(terrain, lastColumn, lastRow);
    // The box takes x and z from two opposite corners alone, so it relies on x growing with the
    // column and z with the row. Both bounds are overwritten, which also undoes the lowering by
    // setSkirts from an earlier refresh.
    chunk.lowest[0] = first.x, chunk.lowest[1] = low, chunk.lowest[2] = first.z;
    chunk.highest[0] = last.x, chunk.highest[1] = high, chunk.highest[2] = last.z;
}

// A coarser chunk's error bounds its distance to the full grid: its children's error
// plus its own distance to their surface, which is greatest at their vertices since
// their triangles subdivide its own.
void coarseBoxAndError(const ChunkTree& tree, FarChunk& chunk) {
    // The children's boxes and errors must be final by now, and must not yet be lowered for their
    // skirts.
    float childError = 0;
    for (int i = 0; i < 3; i++) chunk.lowest[i] = std::numeric_limits<float>::max(), chunk.highest[i] = -chunk.lowest[i];
    for (int child : chunk.children) {
        if (child < 0) continue;
        const FarChunk& below = tree.chunks[size_t(child)];
        childError = std::max(childError, below.error);
        for (int i = 0; i < 3; i++) {
            chunk.lowest[i] = std::min(chunk.lowest[i], below.lowest[i]);
            chunk.highest[i] = std::max(chunk.highest[i], below.highest[i]);
        }
    }
    const Terrain& terrain = *tree.terrain;
    // The children's stride: sampling at their vertices is enough to find the greatest distance
    // between the two surfaces.
    const int fine = 1 << (chunk.level - 1);
    const int lastColumn = std::min(chunk.column + (FarChunkCells << chunk.level), terrain.cellsX);
    const int lastRow = std::min(chunk.row + (FarChunkCells << chunk.level), terrain.cellsZ);
    float own = 0;
    // The step is clamped so that the border is sampled even where it is no multiple of the
    // stride: from 0 to 10 by 4 it visits 0, 4, 8, 10. Since the clamp would then stay at the last
    // value for good, the loop ends by its break and not by a condition.
    for (int r = chunk.row;; r = std::min(r + fine, lastRow)) {
        for (int c = chunk.column;; c = std::min(c + fine, lastColumn)) {
            own = std::max(own, std::fabs(gridVertex(terrain, c, r).y - chunkSurfaceAt(tree, chunk, c, r)));
            if (c == lastColumn) break;
        }
        if (r == lastRow) break;
    }
    chunk.error = childError + own;
}

// Appends the chunk before its descendants, so the first call's chunk gets index 0, where
// selectFarChunks starts and setSkirts looks for the whole grid's width. Chunk (i, j) covers
// chunks (2i, 2j) to (2i + 1, 2j + 1) of the level below.
int addChunks(ChunkTree& tree, int level, int i, int j) {
    const int index = int(tree.chunks.size());
    FarChunk chunk;
    chunk.level = level;
    chunk.column = i * (FarChunkCells << level);
    chunk.row = j * (FarChunkCells << level);
    tree.chunks.push_back(chunk);
    if (level == 0) return index;
    const int below = level - 1;
    int n = 0;
    for (int b = 0; b < 2; b++) {
        for (int a = 0; a < 2; a++) {
            // On a grid that does not fill the chunk, children that would start beyond the border
            // are not made.
            if (2 * i + a >= chunksAlong(tree.terrain->cellsX, below) || 2 * j + b >= chunksAlong(tree.terrain->cellsZ, below))
                continue;
            const int child = addChunks(tree, below, 2 * i + a, 2 * j + b);
            // The parent is looked up again by its index: the recursion has pushed chunks, and a
            // reference held across it could dangle. Existing children fill the first slots
            // without gaps.
            tree.chunks[size_t(index)].children[n++] = child;
        }
    }
    return index;
}

// A chunk's skirt reaches below its neighbours' edges, which stand at most their own
// error from the full grid; neighbours the selection picks differ by a level or two.
void setSkirts(ChunkTree& tree, const std::vector<int>& parents) {
    // Chunk 0 spans the whole grid, so this is the mean width of a cell. A hundredth of it is
    // added to the skirts, which gives them some depth even where the errors are 0.
    const float cell = (tree.chunks[0].highest[0] - tree.chunks[0].lowest[0]) / float(tree.terrain->cellsX);
    for (size_t i = 0; i < tree.chunks.size(); i++) {
        int up = parents[i];
        // The grandparent stands for the coarsest likely neighbour, the parent where there is no
        // grandparent. Errors do not shrink from a coarse chunk to its parent, so the higher one
        // covers the nearer one too. The root has neither and takes its own error twice.
        if (up >= 0 && parents[size_t(up)] >= 0) up = parents[size_t(up)];
        FarChunk& chunk = tree.chunks[i];
        const float neighbour = up >= 0 ? tree.chunks[size_t(up)].error : chunk.error;
        // With an error of 0.5, a grandparent's error of 2 and cells 10 wide, the skirt hangs 0.5
        // + 2 + 0.1 = 2.6 down.
        chunk.skirtDepth = chunk.error + neighbour + cell * 0.01f;
        // The box must hold the skirt as well, or the frustum test could drop a chunk whose skirt
        // is still in view.
        chunk.lowest[1] -= chunk.skirtDepth;
    }
}

FarColor averageColor(const FarColor* colors[9], const int weights[9]) {
    int r = 0, g = 0, b = 0, sum = 0;
    for (int i = 0; i < 9; i++) {
        r += colors[i]->r * weights[i];
        g += colors[i]->g * weights[i];
        b += colors[i]->b * weights[i];
        sum += weights[i];
    }
    // Half the weight sum is added so that the division rounds to nearest: a sum of 40 over a
    // weight of 16 gives (40 + 8) / 16 = 3, not 2.
    return {uint8_t((r + sum / 2) / sum), uint8_t((g + sum / 2) / sum), uint8_t((b + sum / 2) / sum)};
}

// Each level's colours are the level below's under a 1-2-1 tent, so a far chunk's
// vertex shows the mean hue of the ground it stands for.
std::vector<std::vector<FarColor>> colorPyramid(const ChunkTree& tree, const std::vector<FarColor>& vertexColors) {
    // Sized for all levels at once, so the reference to the level below stays valid while the next
    // one is filled.
    std::vector<std::vector<FarColor>> pyramid(size_t(tree.levels));
    pyramid[0] = vertexColors;
    for (int level = 1; level < tree.levels; level++) {
        const std::vector<FarColor>& below = pyramid[size_t(level - 1)];
        const int belowX = tree.samplesX(level - 1), belowZ = tree.samplesZ(level - 1);
        const int sizeX = tree.samplesX(level), sizeZ = tree.samplesZ(level);
        std::vector<FarColor>& colors = pyramid[size_t(level)];
        colors.resize(size_t(sizeX) * sizeZ);
        // Rows can run in parallel: each writes its own row and reads the level below, which is
        // complete.
        parallelFor(sizeZ, [&](int m) {
            for (int k = 0; k < sizeX; k++) {
                const FarColor* taps[9];
                const int weights[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
                for (int dz = -1; dz <= 1; dz++) {
                    // Sample m stands at 2m on the level below. Taps past the edge repeat the
                    // border sample, and so does the centre tap where the border is off the
                    // stride: with 9 cells, sample 5 of level 1 maps to 10 and is clamped to 9.
                    const int z = std::clamp(2 * m + dz, 0, belowZ - 1);
                    for (int dx = -1; dx <= 1; dx++) {
                        const int x = std::clamp(2 * k + dx, 0, belowX - 1);
                        taps[(dz + 1) * 3 + dx + 1] = &below[size_t(z) * belowX + x];
                    }
                }
                colors[size_t(m) * sizeX + k] = averageColor(taps, weights);
            }
        });
    }
    return pyramid;
}

}  // namespace

// The vertices at the level's stride, plus one on the border if the stride does not end there. Ten
// cells at level 2 have (10 + 3) / 4 + 1 = 4 samples, at columns 0, 4, 8 and 10.
int ChunkTree::samplesX(int level) const {
    const int stride = 1 << level;
    return (terrain->cellsX + stride - 1) / stride + 1;
}

int ChunkTree::samplesZ(int level) const {
    const int stride = 1 << level;
    return (terrain->cellsZ + stride - 1) / stride + 1;
}

// The last sample may overshoot and is pulled back to the border: sample 3 of level 2 is column
// 12, clamped to 10 on a grid of ten cells.
int ChunkTree::sampleColumn(int level, int k) const { return std::min(k << level, terrain->cellsX); }
int ChunkTree::sampleRow(int level, int k) const { return std::min(k << level, terrain->cellsZ); }

// Works from the finest level up, because a coarse chunk's box and error are made from its
// children's. The vertices are read afresh and the chunks themselves stay, so it can run again
// after the heights have changed. Colours are not touched.
void refreshChunkBounds(ChunkTree& tree) {
    std::vector<std::vector<int>> byLevel(size_t(tree.levels));
    std::vector<int> parents(tree.chunks.size(), -1);
    for (size_t i = 0; i < tree.chunks.size(); i++) {
        byLevel[size_t(tree.chunks[i].level)].push_back(int(i));
        for (int child : tree.chunks[i].children)
            if (child >= 0) parents[size_t(child)] = int(i);
    }
    const Terrain& terrain = *tree.terrain;
    const std::vector<int>& finest = byLevel[0];
    parallelFor(int(finest.size()), [&](int i) { levelZeroBox(terrain, tree.chunks[size_t(finest[size_t(i)])]); });
    for (int level = 1; level < tree.levels; level++) {
        const std::vector<int>& chunks = byLevel[size_t(level)];
        // Chunks of one level do not read each other, so they may run in parallel; the levels
        // themselves must follow in order.
        parallelFor(int(chunks.size()), [&](int i) { coarseBoxAndError(tree, tree.chunks[size_t(chunks[size_t(i)])]); });
    }
    // Last, because it needs the errors of all levels, and because lowered boxes would otherwise
    // be carried into the parents' boxes.
    setSkirts(tree, parents);
}

// The tree keeps a pointer to the terrain and reads its vertices later, so the terrain must
// outlive it and stay at its address. Empty drape colours leave the tree without a drape pyramid,
// which is how buildFarChunkMesh tells that there is no drape.
void buildChunkTree(const Terrain& terrain, const std::vector<FarColor>& groundVertexColors,
                    const std::vector<FarColor>& drapeVertexColors, ChunkTree& tree) {
    tree = ChunkTree();
    tree.terrain = &terrain;
    // Levels are added until one chunk spans the longer side: if FarChunkCells were 64, 300 cells
    // would need spans of 64, 128, 256 and 512, so four levels.
    tree.levels = 1;
    while ((FarChunkCells << (tree.levels - 1)) < std::max(terrain.cellsX, terrain.cellsZ)) tree.levels++;

    addChunks(tree, tree.levels - 1, 0, 0);
    refreshChunkBounds(tree);
    tree.groundColors = colorPyramid(tree, groundVertexColors);
    if (!drapeVertexColors.empty()) tree.drapeColors = colorPyramid(tree, drapeVertexColors);
}

namespace {

// n counts colours, not cells: a transition cell held by two textures weighs twice as much in a
// vertex's mean as a plain cell.
struct ColorSum {
    int r = 0, g = 0, b = 0, n = 0;
    void add(FarColor c) { r += c.r, g += c.g, b += c.b, n++; }
    void add(const ColorSum& s) { r += s.r, g += s.g, b += s.b, n += s.n; }
};

// One row's cells: the colour of a plain cell's texture; a transition cell (255) those
// of both textures whose lists hold it.
void cellRowColors(const Terrain& terrain, const std::vector<FarColor>& textureColors, int row,
                   std::vector<ColorSum>& cells) {
    cells.assign(size_t(terrain.cellsX), ColorSum());
    for (int c = 0; c < terrain.cellsX; c++) {
        const uint8_t index = terrain.textureMap[size_t(row) * terrain.cellsX + c];
        // An index past the colour list adds nothing here; such a cell gets its colour from the
        // transition lists below, or stays empty.
        if (index < textureColors.size()) cells[size_t(c)].add(textureColors[index]);
    }
    if (!terrain.transitions) return;
    // The lists lie texture by texture, with cellsZ rows to each, so one row's cells are gathered
    // without a pass over the other rows.
    for (uint32_t t = 0; t < terrain.textureCount && t < textureColors.size(); t++)
        for (const TransitionCell& cell : terrain.transitions[size_t(t) * terrain.cellsZ + row])
            if (cell.column < terrain.cellsX) cells[cell.column].add(textureColors[t]);
}

}  // namespace

// Each vertex row takes the two cell rows around it afresh, so that no array of the
// whole grid's cells is needed beside the colours.
std::vector<FarColor> groundVertexColors(const Terrain& terrain, const std::vector<FarColor>& textureColors) {
    const int cellsX = terrain.cellsX, cellsZ = terrain.cellsZ;
    std::vector<FarColor> colors(size_t(cellsX + 1) * (cellsZ + 1));
    parallelFor(cellsZ + 1, [&](int r) {
        // Local to the row, so the threads share nothing they write but their separate rows of the
        // result. The first vertex row has no cells above it and the last none below; that vector
        // stays empty and is skipped.
        std::vector<ColorSum> above, below;
        if (r > 0) cellRowColors(terrain, textureColors, r - 1, above);
        if (r < cellsZ) cellRowColors(terrain, textureColors, r, below);
        for (int c = 0; c <= cellsX; c++) {
            ColorSum sum;
            for (const std::vector<ColorSum>* cells : {&above, &below}) {
                if (cells->empty()) continue;
                if (c > 0) sum.add((*cells)[size_t(c - 1)]);
                if (c < cellsX) sum.add((*cells)[size_t(c)]);
            }
            // Mid grey stands in where no cell around the vertex has a colour, which also avoids a
            // division by zero.
            FarColor color{128, 128, 128};
            if (sum.n > 0) color = {uint8_t(sum.r / sum.n), uint8_t(sum.g / sum.n), uint8_t(sum.b / sum.n)};
            colors[size_t(r) * (cellsX + 1) + c] = color;
        }
    });
    return colors;
}

namespace {

// Distance from the eye to the nearest point of the chunk's box; inside it, the error
// is taken at a tenth of a unit, so the chunk always gives way to finer ones.
float chunkScreenError(const FarChunk& chunk, Vec3 eye, FarErrorBound bound) {
    const float p[3] = {eye.x, eye.y, eye.z};
    float squared = 0;
    for (int i = 0; i < 3; i++) {
        // The distance along one axis, 0 when the eye is between the two bounds: for a box from 0
        // to 10 an eye at 13 is 3 away, one at 4 is 0 away.
        const float d = std::max({chunk.lowest[i] - p[i], 0.0f, p[i] - chunk.highest[i]});
        squared += d * d;
    }
    const float distance = std::max(std::sqrt(squared), 0.1f);
    // An error of 2 units at distance 400, with 800 pixels per unit at distance 1, shows as 4
    // pixels.
    return chunk.error * bound.pixelsPerUnit / distance;
}

}  // namespace

// Walks down from the root with its own stack. A chunk is either taken whole or replaced by its
// children, so the chosen ones do not overlap. Their order is that of the walk, not of distance.
void selectFarChunks(const ChunkTree& tree, const Frustum& frustum, Vec3 eye, FarErrorBound bound,
                     std::vector<int>& chunks) {
    chunks.clear();
    if (tree.chunks.empty()) return;
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int index = stack.back();
        stack.pop_back();
        const FarChunk& chunk = tree.chunks[size_t(index)];
        // A box out of view drops the whole subtree, as the children's boxes went into this one.
        if (!frustum.boxVisible(chunk.lowest, chunk.highest)) continue;
        // Level 0 is taken however large its error, since there is nothing finer to go to.
        if (chunk.level == 0 || chunkScreenError(chunk, eye, bound) <= bound.pixels) {
            chunks.push_back(index);
            continue;
        }
        for (int child : chunk.children)
            if (child >= 0) stack.push_back(child);
    }
}

// Grid vertex (i, j) is i + j * FarChunkSide; the skirts follow, edge by edge (north,
// south, west, east), each FarChunkSide vertices.
const std::vector<uint16_t>& farChunkIndices() {
    // Built once, at the first call, and shared by all chunks: buildFarChunkMesh gives each mesh
    // the same vertex layout. The indices are 16 bits wide, so FarChunkVertices must not exceed
    // 65536.
    static const std::vector<uint16_t> indices = [] {
        std::vector<uint16_t> list;
        auto grid = [](int i, int j) { return uint16_t(i + j * FarChunkSide); };
        auto triangle = [&list](uint16_t a, uint16_t b, uint16_t c) { list.insert(list.end(), {a, b, c}); };
        for (int j = 0; j < FarChunkCells; j++) {
            for (int i = 0; i < FarChunkCells; i++) {
                const uint16_t tl = grid(i, j), tr = grid(i + 1, j), bl = grid(i, j + 1), br = grid(i + 1, j + 1);
                // Split from bottom left to top right, the same diagonal chunkSurfaceAt measures
                // along; splitting the other way would make the chunk errors wrong.
                triangle(tl, bl, tr);
                triangle(tr, bl, br);
            }
        }
        // Each skirt quad joins two neighbouring edge vertices, a and b, to their lowered copies,
        // a2 and b2. Opposite edges run in the same direction but face opposite ways, hence the
        // two windings.
        for (int edge = 0; edge < 4; edge++) {
            const uint16_t base = uint16_t(FarChunkGridVertices + edge * FarChunkSide);
            for (int k = 0; k < FarChunkCells; k++) {
                const uint16_t a = edge == 0 ? grid(k, 0) : edge == 1 ? grid(k, FarChunkCells)
                                 : edge == 2 ? grid(0, k) : grid(FarChunkCells, k);
                const uint16_t b = edge == 0 ? grid(k + 1, 0) : edge == 1 ? grid(k + 1, FarChunkCells)
                                 : edge == 2 ? grid(0, k + 1) : grid(FarChunkCells, k + 1);
                const uint16_t a2 = uint16_t(base + k), b2 = uint16_t(base + k + 1);
                // Facing out of the chunk: a crack is seen from the neighbour's side, where
                // this skirt then faces the eye.
                if (edge == 0 || edge == 3) {
                    triangle(a, b, a2);
                    triangle(b, b2, a2);
                } else {
                    triangle(a, a2, b);
                    triangle(b, a2, b2);
                }
            }
        }
        return list;
    }();
    return indices;
}

// The same for every chunk; triangles that collapse at the terrain's border are counted too.
int farChunkTriangles() { return int(farChunkIndices().size() / 3); }

// Below level 0 the normals come from central differences at the chunk's own stride:
// the full grid's would shade detail the chunk's surface does not have.
void buildFarChunkMesh(const ChunkTree& tree, int index, FarChunkMesh& mesh) {
    const Terrain& terrain = *tree.terrain;
    const FarChunk& chunk = tree.chunks[size_t(index)];
    const int stride = 1 << chunk.level;
    const bool drape = !tree.drapeColors.empty();
    mesh = FarChunkMesh();
    mesh.positions.resize(size_t(FarChunkVertices) * 3);
    mesh.normals.resize(size_t(FarChunkVertices) * 3);
    mesh.ground.resize(size_t(FarChunkVertices) * 4);
    if (drape) mesh.drape.resize(size_t(FarChunkVertices) * 4);
    const std::vector<FarColor>& ground = tree.groundColors[size_t(chunk.level)];
    const int colorRow = tree.samplesX(chunk.level);
    // Exact, as addChunks places chunks at multiples of their span: these are the chunk's first
    // column and row counted in samples of its level.
    const int firstK = chunk.column >> chunk.level, firstM = chunk.row >> chunk.level;

    auto setVertex = [&](int v, int i, int j, float drop) {
        // Past the border the last sample repeats, so a partly filled chunk still has all its
        // vertices and the surplus triangles have no area. With stride 4 and 10 cells, i = 5 in
        // the first chunk becomes sample 3, at column 10.
        const int k = std::min(firstK + i, colorRow - 1);
        const int m = std::min(firstM + j, tree.samplesZ(chunk.level) - 1);
        const int c = tree.sampleColumn(chunk.level, k), r = tree.sampleRow(chunk.level, m);
        const Vec3& p = gridVertex(terrain, c, r);
        mesh.positions[size_t(v) * 3] = p.x;
        // A skirt vertex differs from its edge vertex in height alone; the same normal and colour
        // keep the skirt from standing out in shade.
        mesh.positions[size_t(v) * 3 + 1] = p.y - drop;
        mesh.positions[size_t(v) * 3 + 2] = p.z;
        Vec3 n = terrain.normals[size_t(r) * (terrain.cellsX + 1) + c];
        if (chunk.level > 0) {
            // At the border the difference becomes one-sided, and the slope divides by the real
            // distance. From 2 in the west to 6 in the east over 8 units the slope is 0.5, and the
            // normal leans to (-0.5, 1, 0) before it is normalised.
            const int cl = std::max(c - stride, 0), cr = std::min(c + stride, terrain.cellsX);
            const int ru = std::max(r - stride, 0), rd = std::min(r + stride, terrain.cellsZ);
            const Vec3 &west = gridVertex(terrain, cl, r), &east = gridVertex(terrain, cr, r);
            const Vec3 &north = gridVertex(terrain, c, ru), &south = gridVertex(terrain, c, rd);
            const float slopeX = (east.y - west.y) / (east.x - west.x);
            const float slopeZ = (south.y - north.y) / (south.z - north.z);
            n = normalize({-slopeX, 1, -slopeZ});
        }
        mesh.normals[size_t(v) * 3] = n.x;
        mesh.normals[size_t(v) * 3 + 1] = n.y;
        mesh.normals[size_t(v) * 3 + 2] = n.z;
        const FarColor g = ground[size_t(m) * colorRow + k];
        uint8_t* out = &mesh.ground[size_t(v) * 4];
        out[0] = g.r, out[1] = g.g, out[2] = g.b, out[3] = 255;
        if (drape) {
            const FarColor d = tree.drapeColors[size_t(chunk.level)][size_t(m) * colorRow + k];
            out = &mesh.drape[size_t(v) * 4];
            out[0] = d.r, out[1] = d.g, out[2] = d.b, out[3] = 255;
        }
    };
    for (int j = 0; j < FarChunkSide; j++)
        for (int i = 0; i < FarChunkSide; i++) setVertex(i + j * FarChunkSide, i, j, 0);

    // The terrain's own border hangs no skirt: nothing lies beyond it to meet.
    const int span = FarChunkCells << chunk.level;
    // North, south, west, east, the order farChunkIndices gives the skirts. The far tests use >=
    // because a chunk's span may reach past the grid.
    const bool border[4] = {chunk.row == 0, chunk.row + span >= terrain.cellsZ, chunk.column == 0,
                            chunk.column + span >= terrain.cellsX};
    for (int edge = 0; edge < 4; edge++) {
        const float drop = border[edge] ? 0.0f : chunk.skirtDepth;
        for (int k = 0; k < FarChunkSide; k++) {
            const int v = FarChunkGridVertices + edge * FarChunkSide + k;
            if (edge == 0) setVertex(v, k, 0, drop);
            else if (edge == 1) setVertex(v, k, FarChunkCells, drop);
            else if (edge == 2) setVertex(v, 0, k, drop);
            else setVertex(v, FarChunkCells, k, drop);
        }
    }
}

// GL clamps a vertex colour to 1 before it modulates: so does the brightness here.
void lightFarChunkMesh(FarChunkMesh& mesh, const float* light, float diffuse, float ambient, bool drape) {
    // Everything the result depends on besides the mesh itself; while it is unchanged the lit
    // colours are kept. With `drape` set the mesh must have been built with drape colours, as the
    // loop reads a full set of them.
    const float key[6] = {light[0], light[1], light[2], diffuse, ambient, drape ? 1.0f : 0.0f};
    if (mesh.litValid && std::equal(key, key + 6, mesh.litFor)) return;
    std::copy(key, key + 6, mesh.litFor);
    mesh.litValid = true;
    const std::vector<uint8_t>& base = drape ? mesh.drape : mesh.ground;
    mesh.lit.resize(base.size());
    for (size_t v = 0; v < size_t(FarChunkVertices); v++) {
        const float* n = &mesh.normals[v * 3];
        const float d = std::max(n[0] * light[0] + n[1] * light[1] + n[2] * light[2], 0.0f);
        const float b = std::clamp(d * diffuse + ambient, 0.0f, 1.0f);
        // The clamped brightness keeps the product within a byte: a base of 200 with d = 0.5,
        // diffuse 0.8 and ambient 0.3 has brightness 0.7 and gives 140.
        for (int i = 0; i < 3; i++) mesh.lit[v * 4 + i] = uint8_t(std::lround(base[v * 4 + i] * b));
        mesh.lit[v * 4 + 3] = 255;
    }
}

void fogFarChunkMesh(FarChunkMesh& mesh, Vec3 eye, float fogEnd, float grey) {
    const float key[4] = {eye.x, eye.y, eye.z, fogEnd};
    if (mesh.fogValid && std::equal(key, key + 4, mesh.fogFor)) return;
    std::copy(key, key + 4, mesh.fogFor);
    mesh.fogValid = true;
    mesh.fog.resize(size_t(FarChunkVertices) * 4);
    // fogEnd must not be 0.
    const float inverse = 1.0f / fogEnd;
    mesh.fogged = false;
    const uint8_t greyByte = uint8_t(std::lround(grey * 255));
    for (size_t v = 0; v < size_t(FarChunkVertices); v++) {
        const Vec3 d = Vec3{mesh.positions[v * 3], mesh.positions[v * 3 + 1], mesh.positions[v * 3 + 2]} - eye;
        // q falls with the square of the distance. Up to q = 0.5, about 0.71 of fogEnd, there is
        // no fog; from there the factor drops to 0 at fogEnd. With fogEnd 100, distance 50 gives q
        // = 0.75 and factor 1, distance 80 gives q = 0.36 and factor 0.72, stored as 184.
        const float q = 1.0f - (dot(d, d) * inverse) * inverse;
        const float factor = q >= 0.5f ? 1.0f : std::max(2.0f * q, 0.0f);
        mesh.fog[v * 4] = mesh.fog[v * 4 + 1] = mesh.fog[v * 4 + 2] = greyByte;
        mesh.fog[v * 4 + 3] = uint8_t(std::lround(factor * 255));
        if (factor < 1) mesh.fogged = true;
    }
}

// Hands out one mesh per chunk, in the order of `chunks`. A mesh found in the cache is not
// rebuilt. Pointers from an earlier call may dangle afterwards, as their entries can be erased
// here.
void FarChunkCache::prepare(const ChunkTree& tree, const std::vector<int>& chunks,
                            std::vector<FarChunkMesh*>& meshes) {
    frame_++;
    meshes.clear();
    std::vector<int> missing;
    for (int chunk : chunks) {
        auto found = entries_.find(chunk);
        if (found == entries_.end()) {
            missing.push_back(chunk);
            // The entry is made now and filled below, so the threads only look entries up and do
            // not change the container. Pointers are taken while more entries may follow, so the
            // container must keep its elements in place as it grows.
            found = entries_.emplace(chunk, Entry()).first;
        }
        found->second.lastUsed = frame_;
        meshes.push_back(&found->second.mesh);
    }
    parallelFor(int(missing.size()),
                [&](int i) { buildFarChunkMesh(tree, missing[size_t(i)], entries_.at(missing[size_t(i)]).mesh); });
    if (entries_.size() <= capacity_) return;
    std::vector<std::pair<uint64_t, int>> byAge;
    // Meshes handed out in this call are exempt, so the cache can stay above its capacity: with
    // room for 100, 130 entries and 110 of them in use, the 20 others go and 110 remain.
    for (const auto& [chunk, entry] : entries_)
        if (entry.lastUsed != frame_) byAge.emplace_back(entry.lastUsed, chunk);
    // Longest unused first; entries of the same age go by chunk number.
    std::sort(byAge.begin(), byAge.end());
    for (size_t i = 0; i < byAge.size() && entries_.size() > capacity_; i++) entries_.erase(byAge[i].second);
}
