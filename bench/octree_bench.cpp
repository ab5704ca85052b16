// Octree timings on synthetic fractal grids, 256 to 8192 cells a side: building it on
// one thread and on all, writing and reading the cache file, and the visible-cell
// selection from fixed poses.
#include <benchmark/benchmark.h>

#include "bench_grid.h"
#include "octree/frustum.h"
#include "format/octree_file.h"

namespace {

using namespace benchgrid;

// A terrain with only what the octree reads: vertices and row spans.
struct OctreeGrid {
    Terrain terrain;
    TerrainView view;
    OctreeContext octree;
    // The describe step comes first because it alone is given the cell count; the vertices and row
    // spans are then made from the terrain by itself.
    explicit OctreeGrid(int cells) {
        describe(terrain, cells);
        buildCentredVertices(terrain);
        createRowSpans(terrain, view);
    }
    // A fresh root spanning the whole grid, not yet subdivided. The caller owns it and hands it to
    // release when done; each call makes another one.
    OctreeNode* root() {
        return createRoot(octree, terrain.vertices, octreeCubeSize(terrain), terrain.cellsX, terrain.cellsZ);
    }
    OctreeNode* built() {
        OctreeNode* node = root();
        subdivide(octree, node);
        return node;
    }
};

// Two steps, because releaseNode leaves the root itself allocated. The caller's pointer dangles
// afterwards.
void release(OctreeNode* root) {
    releaseNode(root);
    delete root;
}

// One file per grid size, so 256 cells give kvarel256.oct. The write and read benchmarks share
// these names and overwrite each other's file.
std::string cachePath(int cells) { return (scratchFolder() / ("kvarel" + std::to_string(cells) + ".oct")).string(); }

void BM_BuildOctree(benchmark::State& state) {
    OctreeGrid grid(int(state.range(0)));
    useThreads(state.range(1));
    // Overwritten on each pass rather than summed, so the counter shows the nodes of a single
    // tree.
    int nodes = 0;
    for (auto _ : state) {
        OctreeNode* root = grid.built();
        // Counting and freeing the tree stay off the clock; the time covers creating the root and
        // subdividing it.
        state.PauseTiming();
        nodes = countNodes(root);
        release(root);
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
}
// Arguments: grid size, threads (1, or 0 for all).
BENCHMARK(BM_BuildOctree)
    ->ArgsProduct({{256, 1024, 4096, 8192}, {1, 0}})
    ->ArgNames({"cells", "threads"})
    ->Unit(benchmark::kMillisecond);

void BM_WriteOctreeFile(benchmark::State& state) {
    int cells = int(state.range(0));
    OctreeGrid grid(cells);
    // Built once before the loop, so the timing holds only the writing, over the same file on each
    // pass.
    OctreeNode* root = grid.built();
    std::string reason;
    for (auto _ : state) {
        if (!writeOctreeFile(root, cachePath(cells).c_str(), {cells, cells}, grid.octree.maxCellsPerLeaf, reason)) state.SkipWithError(reason.c_str());
    }
    state.counters["file_MiB"] = double(std::filesystem::file_size(cachePath(cells))) / (1024.0 * 1024.0);
    release(root);
}
BENCHMARK(BM_WriteOctreeFile)->Arg(256)->Arg(1024)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_ReadOctreeFile(benchmark::State& state) {
    int cells = int(state.range(0));
    OctreeGrid grid(cells);
    OctreeNode* written = grid.built();
    std::string reason;
    // The file is written here, untimed, so this benchmark can run alone through a filter without
    // BM_WriteOctreeFile before it.
    writeOctreeFile(written, cachePath(cells).c_str(), {cells, cells}, grid.octree.maxCellsPerLeaf, reason);
    release(written);
    for (auto _ : state) {
        // Reading fills in a tree below an existing root, so each pass needs a new one, and its
        // creation is part of the measured time.
        OctreeNode* root = grid.root();
        if (!readOctreeFile(grid.octree, root, cachePath(cells).c_str(), {cells, cells}, reason)) state.SkipWithError(reason.c_str());
        state.PauseTiming();
        release(root);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadOctreeFile)->Arg(256)->Arg(1024)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

// Arguments: grid size, pose (0 start pose, 1 overview, 2 corner; see bench_grid.h).
void BM_SelectVisibleCells(benchmark::State& state) {
    BuiltTerrain& built = builtTerrain(int(state.range(0)));
    const Terrain& terrain = built.model;
    Frustum frustum;
    // Sets the frustum once, before the clock starts; the passes then repeat the same selection.
    selectPose(terrain, built.view, frustum, int(state.range(1)));
    for (auto _ : state)
        selectVisibleCells(terrain.octree, frustum, built.view.rowSpans, {terrain.cellsX, terrain.cellsZ}, true);
    // Counted after the loop, so the count adds nothing to the measured time.
    state.counters["cells"] = double(visibleCells(terrain, built.view));
}
BENCHMARK(BM_SelectVisibleCells)
    ->ArgsProduct({{256, 1024, 4096, 8192}, {0, 1, 2}})
    ->ArgNames({"cells", "pose"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
