// The blending fog's three computing steps and the overlay's strip walk on the shipped
// terrain seen from the start pose, built without GL from data/height_map.raw.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "octree/frustum.h"
#include "octree/octree.h"
#include "octree/visibility.h"
#include "render/blending_fog.h"
#include "scene/scene.h"
#include "terrain/terrain.h"

namespace {

// The shipped description: 256 x 256 cells over 256 x 256 units, height step 0.2.
const int Cells = 256;
const float WorldSize = 256;
const float HeightScale = 0.2f;
const float ClipDistance = 100;  // the Scene's start value
const float Pi = 3.14159265f;

std::string dataPath(const char* name) {
    const char* source = std::getenv("KVAREL_SOURCE_DIR");
    return std::string(source ? source : ".") + "/data/" + name;
}

// A column-major gluPerspective(45, 4 / 3, 0.1, far).
void perspective(float far, float* m) {
    const float near = 0.1f, f = 1.0f / std::tan(22.5f * Pi / 180.0f), aspect = 800.0f / 600.0f;
    for (int i = 0; i < 16; ++i) m[i] = 0;
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (far + near) / (near - far);
    m[11] = -1;
    m[14] = 2 * far * near / (near - far);
}

struct StartPose {
    std::unique_ptr<Terrain> terrain = std::make_unique<Terrain>();
    Frustum frustum;
    Vec3 eye{0, 0, 8};

    StartPose() {
        Terrain& t = *terrain;
        t.heightMapSizeX = t.heightMapSizeZ = Cells + 1;
        t.heightMap = new uint8_t[(Cells + 1) * (Cells + 1)]();
        if (FILE* file = std::fopen(dataPath("height_map.raw").c_str(), "rb")) {
            if (std::fread(t.heightMap, 1, (Cells + 1) * (Cells + 1), file) == 0)
                std::fprintf(stderr, "height map unreadable: flat terrain\n");
            std::fclose(file);
        }
        t.cellsX = t.cellsZ = t.textureMapSizeX = t.textureMapSizeZ = Cells;
        t.worldSizeX = t.worldSizeZ = WorldSize;
        t.heightScale = HeightScale;
        t.buildVertices(-WorldSize / 2, WorldSize, -WorldSize / 2, WorldSize);
        t.createRowSpans();
        t.createFogVolumes();

        // The start pose looks along -z from one unit above the ground at (0, 8).
        eye.y = t.terrainHeightAt(eye.x, eye.z) + 1;
        float projection[16], view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -eye.x, -eye.y, -eye.z, 1};
        perspective(ClipDistance, projection);
        frustum.extractPlanesFrom(projection, view);
        ActiveFrustum = &frustum;
        t.octree = createRoot(t.vertices, t.rowSpans, t.octreeCubeSize(), Cells, Cells);
        subdivide(t.octree);
        selectVisibleCells(t.octree);
    }

    int visibleCells() const {
        int cells = 0;
        for (int row = 0; row < terrain->cellsZ; ++row)
            for (const CellSpan& span : terrain->rowSpans[row]) cells += span.last - span.first + 1;
        return cells;
    }
};

// Argument 0: the cells in view from the start pose; 1: the whole grid, as before the
// first selection.
StartPose& pose(const benchmark::State& state) {
    static StartPose startView;
    static StartPose wholeGrid;
    static bool wholeGridReset = false;
    if (state.range(0) == 0) return startView;
    if (!wholeGridReset) {
        for (int row = 0; row < Cells; ++row) wholeGrid.terrain->rowSpans[row] = {{0, Cells - 1}};
        wholeGridReset = true;
    }
    return wholeGrid;
}

void BM_ComputeFogFactors(benchmark::State& state) {
    StartPose& p = pose(state);
    for (auto _ : state) computeFogFactors(*p.terrain, p.eye, ClipDistance);
}
BENCHMARK(BM_ComputeFogFactors)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ApplyFogSpheres(benchmark::State& state) {
    StartPose& p = pose(state);
    for (auto _ : state) applyFogSpheres(*p.terrain, p.eye, p.frustum);
}
BENCHMARK(BM_ApplyFogSpheres)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ApplyFogLayers(benchmark::State& state) {
    StartPose& p = pose(state);
    for (auto _ : state) applyFogLayers(*p.terrain, p.eye);
}
BENCHMARK(BM_ApplyFogLayers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a frame with a moved camera costs the CPU before the overlay is drawn.
void BM_BlendingFogSteps(benchmark::State& state) {
    StartPose& p = pose(state);
    for (auto _ : state) {
        computeFogFactors(*p.terrain, p.eye, ClipDistance);
        applyFogSpheres(*p.terrain, p.eye, p.frustum);
        applyFogLayers(*p.terrain, p.eye);
    }
    state.counters["visibleCells"] = p.visibleCells();
}
BENCHMARK(BM_BlendingFogSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

struct CountingSink {
    int strips = 0;
    int pairs = 0;
    void beginStrip() { ++strips; }
    void pair(int) { ++pairs; }
    void endStrip() {}
};

void BM_FogOverlayWalk(benchmark::State& state) {
    StartPose& p = pose(state);
    computeFogFactors(*p.terrain, p.eye, ClipDistance);
    applyFogSpheres(*p.terrain, p.eye, p.frustum);
    applyFogLayers(*p.terrain, p.eye);
    CountingSink sink;
    int triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        for (int row = 0; row < p.terrain->cellsZ; ++row)
            triangles += walkFogOverlayRow(*p.terrain, row, sink);
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_FogOverlayWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
