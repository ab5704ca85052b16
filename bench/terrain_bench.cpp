// Terrain load timings on a generated 256 x 256 data set: the whole load with the octree
// cache present and without it, and the single build steps.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "octree/octree.h"
#include "octree/octree_file.h"
#include "scene/scene.h"
#include "terrain/terrain.h"

namespace {

namespace fs = std::filesystem;

// Rolling hills of 257 x 257 samples, three textures by height, no texture images (so no
// GL context is needed), in a scratch folder that becomes the working directory.
void prepareDataSet() {
    static bool ready = false;
    if (ready) return;
    fs::path dir = fs::temp_directory_path() / "kvarel-terrain-bench";
    fs::create_directories(dir / "data");
    fs::current_path(dir);
    std::string heights;
    for (int j = 0; j < 257; j++)
        for (int i = 0; i < 257; i++)
            heights += char(int(127.5 + 60 * std::sin(i * 0.05) + 60 * std::cos(j * 0.07)));
    std::ofstream(dir / "data/h.raw", std::ios::binary) << heights;
    std::ofstream(dir / "data/kvarel.txt") << "TERRAIN_SETTING\n512\n512\n256\n256\n100\n0.5\n"
                                              "HEIGHT_MAP\ndata/h.raw\n257\n257\n0\n"
                                              "TEXTURE_INTERVAL\n80-0\n160-1\n255-2\nEND\n"
                                              "TEXTURE\n2\nEND\n"
                                              "ENDFILE\n";
    ready = true;
}

void BM_LoadWithCache(benchmark::State& state) {
    prepareDataSet();
    { Terrain warmUp("data/kvarel.txt"); }  // writes the cache
    for (auto _ : state) {
        Terrain terrain("data/kvarel.txt");
        benchmark::DoNotOptimize(terrain.octree);
    }
    if (SceneFailed) state.SkipWithError("the load failed");
}
BENCHMARK(BM_LoadWithCache)->Unit(benchmark::kMillisecond);

void BM_LoadWithoutCache(benchmark::State& state) {
    prepareDataSet();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove("data/kvarel.oct");
        state.ResumeTiming();
        Terrain terrain("data/kvarel.txt");
        benchmark::DoNotOptimize(terrain.octree);
    }
    if (SceneFailed) state.SkipWithError("the load failed");
}
BENCHMARK(BM_LoadWithoutCache)->Unit(benchmark::kMillisecond);

// The steps one by one on a terrain that holds the description's data.
void BM_BuildSteps(benchmark::State& state) {
    prepareDataSet();
    const float light[3] = {-0.5477226f, 0.8366600f, 0.0f};
    for (auto _ : state) {
        Terrain terrain;
        terrain.readDescriptionFile("data/kvarel.txt");
        terrain.buildVertices(-256, 512, -256, 512);
        terrain.vertexColors = new ColorRgb[257 * 257];
        terrain.buildNormals();
        terrain.computeVertexColors(light);
        terrain.createRowSpans();
        terrain.transitions = new std::vector<TransitionCell>[3 * 256];
        terrain.buildTransitions();
        terrain.createFogVolumes();
        benchmark::DoNotOptimize(terrain.fogFactors);
    }
}
BENCHMARK(BM_BuildSteps)->Unit(benchmark::kMillisecond);

void BM_ComputeVertexColors(benchmark::State& state) {
    prepareDataSet();
    Terrain terrain;
    terrain.readDescriptionFile("data/kvarel.txt");
    terrain.buildVertices(-256, 512, -256, 512);
    terrain.vertexColors = new ColorRgb[257 * 257];
    terrain.buildNormals();
    const float light[3] = {-0.5477226f, 0.8366600f, 0.0f};
    for (auto _ : state) {
        terrain.computeVertexColors(light);
        benchmark::DoNotOptimize(terrain.vertexColors[0]);
    }
}
BENCHMARK(BM_ComputeVertexColors)->Unit(benchmark::kMicrosecond);

}  // namespace
