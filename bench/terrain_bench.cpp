// Terrain build steps on synthetic fractal grids: the description file with its height
// map and texture intervals, vertices, normals, vertex colours and transitions, each on
// one thread and on all, and the memory a fully built terrain holds, at 256 to 8192
// cells a side.
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench_grid.h"
#include "terrain/far_terrain.h"

namespace {

using namespace benchgrid;

// Arguments: grid size, threads (1, or 0 for all).
void loadStepArguments(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({{256, 1024, 4096, 8192}, {1, 0}})->ArgNames({"cells", "threads"})->Unit(benchmark::kMillisecond);
}

// A description of the synthetic grid with its raw height map, both in the scratch
// folder; the texture section names no images, so no GL context is needed.
std::string writeDescription(int cells) {
    std::filesystem::path folder = scratchFolder() / std::to_string(cells);
    std::filesystem::create_directories(folder);
    std::filesystem::path heights = folder / "heights.raw";
    std::vector<uint8_t> samples = fractalHeights(cells);
    std::ofstream(heights, std::ios::binary).write(reinterpret_cast<const char*>(samples.data()), samples.size());
    std::filesystem::path description = folder / "kvarel.txt";
    std::ofstream out(description);
    out << "TERRAIN_SETTING\n" << cells << "\n" << cells << "\n" << cells << "\n" << cells << "\n100\n"
        << heightScaleFor(cells) << "\nHEIGHT_MAP\n" << heights.string() << "\n" << cells + 1 << "\n"
        << cells + 1 << "\n0\nTEXTURE\n4\nEND\nTEXTURE_INTERVAL\n";
    for (const Band& band : Bands) out << band.upper << "-" << band.texture << "\n";
    out << "END\nENDFILE\n";
    return description.string();
}

void BM_ReadDescriptionFile(benchmark::State& state) {
    int cells = int(state.range(0));
    useThreads(state.range(1));
    std::string path = writeDescription(cells);
    for (auto _ : state) {
        Terrain terrain;
        TerrainTextures textures;
        if (!readDescriptionFile(terrain, textures, "", path.c_str(), LoadProgress()) || !terrain.textureMap)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(terrain.textureMap);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(cells + 1) * (cells + 1));
}
BENCHMARK(BM_ReadDescriptionFile)->Apply(loadStepArguments);

void BM_BuildVertices(benchmark::State& state) {
    Terrain terrain;
    describe(terrain, int(state.range(0)));
    useThreads(state.range(1));
    for (auto _ : state) {
        delete[] terrain.vertices;
        buildCentredVertices(terrain);
        benchmark::DoNotOptimize(terrain.vertices);
    }
}
BENCHMARK(BM_BuildVertices)->Apply(loadStepArguments);

void BM_BuildNormals(benchmark::State& state) {
    Terrain terrain;
    describe(terrain, int(state.range(0)));
    buildCentredVertices(terrain);
    useThreads(state.range(1));
    for (auto _ : state) {
        delete[] terrain.normals;
        buildNormals(terrain);
        benchmark::DoNotOptimize(terrain.normals);
    }
}
BENCHMARK(BM_BuildNormals)->Apply(loadStepArguments);

// What CPU lighting costs in every frame in which the light turns.
void BM_ComputeVertexColors(benchmark::State& state) {
    Terrain terrain;
    int cells = int(state.range(0));
    describe(terrain, cells);
    buildCentredVertices(terrain);
    buildNormals(terrain);
    terrain.vertexColors = new ColorRgb[size_t(cells + 1) * (cells + 1)];
    useThreads(state.range(1));
    for (auto _ : state) {
        terrain.computeVertexColors(LoadLight, LightFactors());
        benchmark::DoNotOptimize(terrain.vertexColors[0]);
    }
    state.counters["vertices"] = double(cells + 1) * (cells + 1);
}
BENCHMARK(BM_ComputeVertexColors)->Apply(loadStepArguments);

// The step rewrites the texture map, so every run starts again from the banded map.
void BM_BuildTransitions(benchmark::State& state) {
    Terrain terrain;
    int cells = int(state.range(0));
    describe(terrain, cells);
    const std::vector<uint8_t> banded(terrain.textureMap, terrain.textureMap + size_t(cells) * cells);
    terrain.transitions = new std::vector<TransitionCell>[size_t(terrain.textureCount) * cells];
    useThreads(state.range(1));
    size_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(terrain.textureMap, banded.data(), banded.size());
        for (size_t i = 0; i < size_t(terrain.textureCount) * cells; ++i) terrain.transitions[i].clear();
        state.ResumeTiming();
        buildTransitions(terrain);
    }
    for (size_t i = 0; i < size_t(terrain.textureCount) * cells; ++i) entries += terrain.transitions[i].size();
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_BuildTransitions)->Apply(loadStepArguments);

// The far terrain's chunk tree: boxes, errors and colour pyramids over the grid.
void BM_BuildChunkTree(benchmark::State& state) {
    Terrain terrain;
    describe(terrain, int(state.range(0)));
    buildCentredVertices(terrain);
    buildNormals(terrain);
    const std::vector<FarColor> colors = groundVertexColors(terrain, std::vector<FarColor>(TextureCount, {90, 120, 60}));
    useThreads(state.range(1));
    ChunkTree tree;
    for (auto _ : state) {
        buildChunkTree(terrain, colors, {}, tree);
        benchmark::DoNotOptimize(tree.chunks.data());
    }
    state.counters["chunks"] = double(tree.chunks.size());
}
BENCHMARK(BM_BuildChunkTree)->Apply(loadStepArguments);

// X with + or - let go: what the viewer rebuilds for new heights, the vertices, normals
// and octree, the vertex colours and the far chunks' bounds (alternately taller and back).
void BM_RescaleHeights(benchmark::State& state) {
    BuiltTerrain& built = builtTerrain(int(state.range(0)));
    Terrain& terrain = built.model;
    const float described = terrain.heightScale;
    ChunkTree tree;
    buildChunkTree(terrain, groundVertexColors(terrain, std::vector<FarColor>(TextureCount, {90, 120, 60})), {}, tree);
    useThreads(state.range(1));
    bool taller = true;
    for (auto _ : state) {
        terrain.rescaleHeights(described * (taller ? 2.0f : 1.0f));
        terrain.computeVertexColors(LoadLight, LightFactors());
        refreshChunkBounds(tree);
        taller = !taller;
    }
    terrain.rescaleHeights(described);
}
BENCHMARK(BM_RescaleHeights)->ArgsProduct({{1024, 4096}, {1, 0}})->ArgNames({"cells", "threads"})->Unit(benchmark::kMillisecond);

// Not a timing: the bytes of a fully built terrain (octree made, fog volumes placed) and
// the process's peak resident size, which is per grid size when the size runs alone.
void BM_TerrainMemory(benchmark::State& state) {
    int cells = int(state.range(0));
    Terrain terrain;
    TerrainView view;
    buildAll(terrain, view, cells);
    for (auto _ : state) benchmark::DoNotOptimize(terrain.vertices);
    TerrainBytes bytes = countBytes(terrain, view);
    const double MiB = 1024.0 * 1024.0;
    state.counters["grids_MiB"] = bytes.grids / MiB;
    state.counters["lists_MiB"] = bytes.lists / MiB;
    state.counters["octree_MiB"] = bytes.octree / MiB;
    state.counters["total_MiB"] = bytes.total() / MiB;
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_TerrainMemory)->Arg(256)->Arg(1024)->Arg(4096)->Arg(8192)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
