// Octree timings on synthetic fractal grids: building it, writing and reading the cache
// file at 256, 1024 and 4096 cells a side, and the visible-cell selection from fixed
// poses at 256 and 1024.
#include <benchmark/benchmark.h>

#include "bench_grid.h"
#include "octree/frustum.h"
#include "octree/octree_file.h"

namespace {

using namespace benchgrid;

// A terrain with only what the octree reads: vertices and row spans.
struct OctreeGrid {
    Terrain terrain;
    explicit OctreeGrid(int cells) {
        describe(terrain, cells);
        buildVertices(terrain);
        terrain.createRowSpans();
    }
    OctreeNode* root() {
        return createRoot(terrain.vertices, terrain.octreeCubeSize(), terrain.cellsX,
                          terrain.cellsZ);
    }
    OctreeNode* built() {
        OctreeNode* node = root();
        subdivide(node);
        return node;
    }
};

void release(OctreeNode* root) {
    releaseNode(root);
    delete root;
}

std::string cachePath(int cells) { return (scratchFolder() / ("kvarel" + std::to_string(cells) + ".oct")).string(); }

void BM_BuildOctree(benchmark::State& state) {
    OctreeGrid grid(int(state.range(0)));
    int nodes = 0;
    for (auto _ : state) {
        OctreeNode* root = grid.built();
        nodes = countNodes(root);
        release(root);
    }
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_BuildOctree)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_WriteOctreeFile(benchmark::State& state) {
    int cells = int(state.range(0));
    OctreeGrid grid(cells);
    OctreeNode* root = grid.built();
    for (auto _ : state) {
        if (!writeOctreeFile(root, cachePath(cells).c_str(), {cells, cells})) state.SkipWithError("write failed");
    }
    state.counters["file_MiB"] = double(std::filesystem::file_size(cachePath(cells))) / (1024.0 * 1024.0);
    release(root);
}
BENCHMARK(BM_WriteOctreeFile)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_ReadOctreeFile(benchmark::State& state) {
    int cells = int(state.range(0));
    OctreeGrid grid(cells);
    OctreeNode* written = grid.built();
    writeOctreeFile(written, cachePath(cells).c_str(), {cells, cells});
    release(written);
    for (auto _ : state) {
        OctreeNode* root = grid.root();
        if (!readOctreeFile(root, cachePath(cells).c_str(), {cells, cells})) state.SkipWithError("read failed");
        release(root);
    }
}
BENCHMARK(BM_ReadOctreeFile)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// Arguments: grid size, pose (0 start pose, 1 overview, 2 corner; see bench_grid.h).
void BM_SelectVisibleCells(benchmark::State& state) {
    Terrain& terrain = builtTerrain(int(state.range(0)));
    Frustum frustum;
    selectPose(terrain, frustum, int(state.range(1)));
    for (auto _ : state)
        selectVisibleCells(terrain.octree, frustum, terrain.rowSpans, {terrain.cellsX, terrain.cellsZ}, true);
    state.counters["cells"] = double(visibleCells(terrain));
}
BENCHMARK(BM_SelectVisibleCells)
    ->ArgsProduct({{256, 1024}, {0, 1, 2}})
    ->ArgNames({"cells", "pose"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
