// Synthetic terrains for the micro-benchmarks: fractal heights made in memory at any
// power-of-two grid size, built step by step with the viewer's own functions, no GL.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "common/view_matrix.h"
#include "octree/frustum.h"
#include "octree/octree.h"
#include "octree/visibility.h"
#include "peak_resident.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

namespace benchgrid {

// The shipped description's height bands: upper sample bound and texture, lowest first.
struct Band {
    double upper;
    int texture;
};
const Band Bands[] = {{40, 0}, {100, 1}, {150, 2}, {205, 3}, {255, 4}};
const int TextureCount = 5;
const float ClipDistance = 100;  // the viewer's start value

// The load's steps are timed with one thread and with all the threads the program
// starts with (every core unless KVAREL_THREADS says otherwise): argument 0 is all.
inline void useThreads(int64_t threads) {
    static const int all = WorkerThreads;
    WorkerThreads = threads > 0 ? int(threads) : all;
}

// One world unit per cell; the relief grows with the side as in the data tool's sets.
inline float heightScaleFor(int cells) { return 0.2f * std::sqrt(cells / 256.0f); }

// ---------------------------------------------------------------------------------
// Diamond-square heights on (cells + 1)^2 samples (cells a power of two), scaled to
// 0 ... 255. A fixed seed gives the same landscape in every run.
// ---------------------------------------------------------------------------------
inline std::vector<uint8_t> fractalHeights(int cells) {
    const int n = cells + 1;
    std::vector<float> h(size_t(n) * n, 0.0f);
    uint32_t state = 2463534242u;
    auto random = [&]() {  // xorshift32, -1 ... 1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state) / 2147483648.0f - 1.0f;
    };
    auto at = [&](int c, int r) -> float& { return h[size_t(r) * n + c]; };
    float amplitude = 1.0f;
    for (int step = cells; step > 1; step /= 2, amplitude *= 0.55f) {
        int half = step / 2;
        for (int r = half; r < n; r += step)
            for (int c = half; c < n; c += step)
                at(c, r) = (at(c - half, r - half) + at(c + half, r - half) + at(c - half, r + half) +
                            at(c + half, r + half)) * 0.25f + random() * amplitude;
        for (int r = 0; r < n; r += half) {
            for (int c = (r / half) % 2 == 0 ? half : 0; c < n; c += step) {
                float sum = 0;
                int count = 0;
                if (c >= half) sum += at(c - half, r), ++count;
                if (c + half < n) sum += at(c + half, r), ++count;
                if (r >= half) sum += at(c, r - half), ++count;
                if (r + half < n) sum += at(c, r + half), ++count;
                at(c, r) = sum / count + random() * amplitude;
            }
        }
    }
    auto [low, high] = std::minmax_element(h.begin(), h.end());
    float lowest = *low, range = std::max(1e-6f, *high - *low);
    std::vector<uint8_t> samples(h.size());
    for (size_t i = 0; i < h.size(); ++i) samples[i] = uint8_t(std::lround((h[i] - lowest) / range * 255.0f));
    return samples;
}

// The model fields the description file would leave: heights, grid and world, and a
// texture map from the height bands over five textures.
inline void describe(Terrain& t, int cells) {
    std::vector<uint8_t> samples = fractalHeights(cells);
    t.heightMapSizeX = t.heightMapSizeZ = cells + 1;
    t.heightMap = new uint8_t[samples.size()];
    std::memcpy(t.heightMap, samples.data(), samples.size());
    t.cellsX = t.cellsZ = t.textureMapSizeX = t.textureMapSizeZ = cells;
    t.worldSizeX = t.worldSizeZ = float(cells);
    t.heightScale = heightScaleFor(cells);
    t.textureMap = new uint8_t[size_t(cells) * cells];
    std::memset(t.textureMap, 255, size_t(cells) * cells);
    double lower = -1;
    for (const Band& band : Bands) {
        applyTextureInterval(t, lower, band.upper, band.texture);
        lower = band.upper;
    }
    t.textureCount = TextureCount;
}

inline void buildCentredVertices(Terrain& t) {
    buildVertices(t, -t.worldSizeX / 2, t.worldSizeX, -t.worldSizeZ / 2, t.worldSizeZ);
}


// Everything the load sequence builds, the octree made rather than read.
inline void buildAll(Terrain& t, TerrainView& view, int cells) {
    describe(t, cells);
    buildCentredVertices(t);
    t.vertexColors = new ColorRgb[size_t(cells + 1) * (cells + 1)];
    buildNormals(t);
    t.computeVertexColors(LoadLight, LightFactors());
    createRowSpans(t, view);
    t.transitions = new std::vector<TransitionCell>[size_t(t.textureCount) * cells];
    buildTransitions(t);
    OctreeContext octree;
    t.octree = createRoot(octree, t.vertices, octreeCubeSize(t), cells, cells);
    subdivide(octree, t.octree);
    createFogVolumes(t);
}

struct BuiltTerrain {
    Terrain model;
    TerrainView view;
};

// One fully built terrain per size, kept for the whole run.
inline BuiltTerrain& builtTerrain(int cells) {
    static std::map<int, std::unique_ptr<BuiltTerrain>> terrains;
    std::unique_ptr<BuiltTerrain>& slot = terrains[cells];
    if (!slot) {
        slot = std::make_unique<BuiltTerrain>();
        buildAll(slot->model, slot->view, cells);
    }
    return *slot;
}

// The viewer's perspective in an 800 x 600 window, looking from `eye` along `forward`.
inline void lookFrom(Frustum& frustum, Vec3 eye, Vec3 forward, float far) {
    float projection[16], view[16];
    perspectiveMatrix(projection, FieldOfViewY, 800.0 / 600.0, NearPlane, far);
    lookAtMatrix(view, eye, eye + forward, {0, 1, 0});
    frustum.extractPlanesFrom(projection, view);
}

// Fixed poses: 0 the viewer's start pose, one unit above the ground at (0, 8) looking
// along -z with the start clipping distance; 1 high over the south edge looking down
// over the whole terrain; 2 low in a corner looking along the diagonal.
struct View {
    Vec3 eye;
    Vec3 forward;
    float far;
};
const int PoseCount = 3;
inline View pose(const Terrain& t, int index) {
    float w = t.worldSizeX;
    switch (index) {
        case 0: return {{0, t.terrainHeightAt(0, 8) + 1, 8}, {0, 0, -1}, ClipDistance};
        case 1: return {{0, 0.6f * w, 0.8f * w}, {0, -0.6f, -1}, 2.0f * w};
        default: {
            float x = -0.45f * w, z = 0.45f * w;
            return {{x, t.terrainHeightAt(x, z) + 5, z}, {1, 0, -1}, ClipDistance};
        }
    }
}

// Points the frustum at a pose and selects its visible cells into the row spans.
inline View selectPose(const Terrain& t, TerrainView& cells, Frustum& frustum, int index) {
    View view = pose(t, index);
    lookFrom(frustum, view.eye, view.forward, view.far);
    selectVisibleCells(t.octree, frustum, cells.rowSpans, {t.cellsX, t.cellsZ}, true);
    return view;
}

inline void selectWholeGrid(const Terrain& t, TerrainView& view) {
    for (int row = 0; row < t.cellsZ; ++row) view.rowSpans[row].assign(1, CellSpan{0, uint16_t(t.cellsX - 1)});
}

inline long visibleCells(const Terrain& t, const TerrainView& view) {
    long cells = 0;
    for (int row = 0; row < t.cellsZ; ++row)
        for (const CellSpan& span : view.rowSpans[row]) cells += span.last - span.first + 1;
    return cells;
}

// Bytes held by the terrain's arrays, lists and octree.
inline size_t octreeBytes(const OctreeNode* node) {
    if (!node) return 0;
    size_t bytes = sizeof(OctreeNode) + node->spans.capacity() * sizeof(NodeSpan);
    for (const OctreeNode* child : node->children) bytes += octreeBytes(child);
    return bytes;
}

struct TerrainBytes {
    size_t grids = 0;        // height map, texture map, vertices, normals, colours, fog factors
    size_t lists = 0;        // row spans and transition lists
    size_t octree = 0;
    size_t total() const { return grids + lists + octree; }
};

inline TerrainBytes countBytes(const Terrain& t, const TerrainView& view) {
    TerrainBytes bytes;
    size_t vertices = size_t(t.cellsX + 1) * (t.cellsZ + 1);
    bytes.grids = size_t(t.heightMapSizeX) * t.heightMapSizeZ + size_t(t.cellsX) * t.cellsZ +
                  vertices * (2 * sizeof(Vec3) + sizeof(ColorRgb) + sizeof(float));
    for (int row = 0; row < t.cellsZ; ++row)
        bytes.lists += sizeof(std::vector<CellSpan>) + view.rowSpans[row].capacity() * sizeof(CellSpan);
    for (size_t i = 0; i < size_t(t.textureCount) * t.cellsZ; ++i)
        bytes.lists += sizeof(std::vector<TransitionCell>) + t.transitions[i].capacity() * sizeof(TransitionCell);
    bytes.octree = octreeBytes(t.octree);
    return bytes;
}

// A scratch folder for files the benchmarks write; removed at exit.
inline const std::filesystem::path& scratchFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            path = std::filesystem::temp_directory_path() / ("kvarel-bench-" + std::to_string(getpid()));
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    };
    static Folder folder;
    return folder.path;
}

}  // namespace benchgrid
