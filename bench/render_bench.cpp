// The blending fog's CPU work on synthetic fractal grids of 256 to 8192 cells a side:
// its three computing steps and the overlay's strip walk (without GL, through a
// counting sink), for the cells seen from the start pose and, up to 1024, for the
// whole grid.
#include <benchmark/benchmark.h>

#include "bench_grid.h"
#include "octree/frustum.h"
#include "render/blending_fog.h"

namespace {

using namespace benchgrid;

// Arguments: grid size, and 0 for the cells in view from the start pose with the start
// clipping distance, 1 for the whole grid (what a viewer without culling processes).
struct FogView {
    Terrain& terrain;
    TerrainView& cells;
    Frustum frustum;
    Vec3 eye;

    explicit FogView(const benchmark::State& state) : FogView(builtTerrain(int(state.range(0)))) {
        eye = selectPose(terrain, cells, frustum, 0).eye;
        if (state.range(1) == 1) selectWholeGrid(terrain, cells);
    }
    explicit FogView(BuiltTerrain& built) : terrain(built.model), cells(built.view) {}

    void computeAll() {
        computeFogFactors(terrain, cells, eye, ClipDistance);
        applyFogSpheres(terrain, cells, eye, frustum, {});
        applyFogLayers(terrain, cells, eye);
    }
};

void addCounters(benchmark::State& state, const FogView& view) {
    state.counters["cells"] = double(visibleCells(view.terrain, view.cells));
}

void BM_ComputeFogFactors(benchmark::State& state) {
    FogView view(state);
    for (auto _ : state) computeFogFactors(view.terrain, view.cells, view.eye, ClipDistance);
    addCounters(state, view);
}

void BM_ApplyFogSpheres(benchmark::State& state) {
    FogView view(state);
    for (auto _ : state) applyFogSpheres(view.terrain, view.cells, view.eye, view.frustum, {});
    addCounters(state, view);
}

void BM_ApplyFogLayers(benchmark::State& state) {
    FogView view(state);
    for (auto _ : state) applyFogLayers(view.terrain, view.cells, view.eye);
    addCounters(state, view);
}

// The three steps together: what a frame with a moved camera spends before the overlay.
void BM_BlendingFogSteps(benchmark::State& state) {
    FogView view(state);
    for (auto _ : state) view.computeAll();
    addCounters(state, view);
}

struct CountingSink {
    long strips = 0;
    long pairs = 0;
    void beginStrip() { ++strips; }
    void pair(int) { ++pairs; }
    void endStrip() {}
};

void BM_FogOverlayWalk(benchmark::State& state) {
    FogView view(state);
    view.computeAll();
    int triangles = 0;
    for (auto _ : state) {
        CountingSink sink;
        triangles = 0;
        for (int row = 0; row < view.terrain.cellsZ; ++row) triangles += walkFogOverlayRow(view.terrain, view.cells, row, sink);
        benchmark::DoNotOptimize(sink);
    }
    state.counters["triangles"] = triangles;
    addCounters(state, view);
}

#define FOG_BENCHMARK(name)                                                                     \
    BENCHMARK(name)                                                                             \
        ->Args({256, 0})->Args({1024, 0})->Args({4096, 0})->Args({8192, 0})->Args({256, 1})->Args({1024, 1}) \
        ->ArgNames({"cells", "whole"})                                                          \
        ->Unit(benchmark::kMicrosecond)
FOG_BENCHMARK(BM_ComputeFogFactors);
FOG_BENCHMARK(BM_ApplyFogSpheres);
FOG_BENCHMARK(BM_ApplyFogLayers);
FOG_BENCHMARK(BM_BlendingFogSteps);
FOG_BENCHMARK(BM_FogOverlayWalk);

}  // namespace
