// Octree timings: building for the default and a large grid, writing and reading the
// cache file, and the visible-cell selection from fixed poses over the shipped terrain.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "octree/frustum.h"
#include "octree/octree.h"
#include "octree/octree_file.h"
#include "octree/visibility.h"
#include "scene/scene.h"

namespace {

// A centred grid of unit spacing: the shipped height map (257 x 257 samples, one per
// vertex, 0.2 per step) for 256 cells, rolling hills for other sizes.
struct Grid {
    int cells;
    float edge;
    std::vector<Vec3> vertices;
    std::vector<std::vector<CellSpan>> rowSpans;

    explicit Grid(int size) : cells(size), edge(static_cast<float>(size)), rowSpans(size) {
        std::vector<unsigned char> samples = shippedHeights(size);
        for (int r = 0; r <= size; ++r) {
            for (int c = 0; c <= size; ++c) {
                float y = samples.empty() ? 20.0f + 15.0f * std::sin(c * 0.05f) * std::cos(r * 0.037f)
                                          : samples[r * (size + 1) + c] * 0.2f;
                vertices.push_back({c - size / 2.0f, y, r - size / 2.0f});
            }
        }
        for (auto& list : rowSpans) list.push_back({0, static_cast<uint16_t>(size - 1)});
    }

    static std::vector<unsigned char> shippedHeights(int size) {
        std::vector<unsigned char> samples;
        if (size != 256) return samples;
        const char* root = std::getenv("KVAREL_SOURCE_DIR");
        std::string path = std::string(root ? root : ".") + "/data/height_map.raw";
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) return samples;
        samples.resize(257 * 257);
        if (std::fread(samples.data(), 1, samples.size(), file) != samples.size()) samples.clear();
        std::fclose(file);
        return samples;
    }

    OctreeNode* root() { return createRoot(vertices.data(), rowSpans.data(), edge, cells, cells); }

    OctreeNode* built() {
        OctreeNode* node = root();
        subdivide(node);
        return node;
    }

    float heightAt(float x, float z) const {
        int c = static_cast<int>(x + cells / 2.0f);
        int r = static_cast<int>(z + cells / 2.0f);
        return vertices[r * (cells + 1) + c].y;
    }
};

void release(OctreeNode* root) {
    releaseNode(root);
    delete root;
}

std::string cachePath() { return (std::filesystem::temp_directory_path() / "kvarel_bench.oct").string(); }

void BM_BuildOctree(benchmark::State& state) {
    Grid grid(static_cast<int>(state.range(0)));
    MaxCellsPerLeaf = 100;
    for (auto _ : state) {
        OctreeNode* root = grid.built();
        benchmark::DoNotOptimize(root);
        release(root);
    }
}
BENCHMARK(BM_BuildOctree)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_WriteOctreeFile(benchmark::State& state) {
    Grid grid(static_cast<int>(state.range(0)));
    MaxCellsPerLeaf = 100;
    OctreeNode* root = grid.built();
    for (auto _ : state) {
        if (!writeOctreeFile(root, cachePath().c_str())) state.SkipWithError("write failed");
    }
    release(root);
    std::remove(cachePath().c_str());
}
BENCHMARK(BM_WriteOctreeFile)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_ReadOctreeFile(benchmark::State& state) {
    Grid grid(static_cast<int>(state.range(0)));
    MaxCellsPerLeaf = 100;
    OctreeNode* built = grid.built();
    writeOctreeFile(built, cachePath().c_str());
    release(built);
    for (auto _ : state) {
        OctreeNode* root = grid.root();
        if (!readOctreeFile(root, cachePath().c_str())) state.SkipWithError("read failed");
        release(root);
    }
    std::remove(cachePath().c_str());
}
BENCHMARK(BM_ReadOctreeFile)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// gluPerspective(45, 4/3, 0.1, far) and gluLookAt(eye, eye + forward, y up), column order.
void lookFrom(Frustum& frustum, Vec3 eye, Vec3 forward, float far) {
    float f = 1.0f / std::tan(22.5f * 3.14159265f / 180.0f);
    float near = 0.1f;
    const float projection[16] = {f * 0.75f, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1,
                                  0, 0, 2 * far * near / (near - far), 0};
    Vec3 back = normalize(forward * -1.0f);
    Vec3 side = normalize(cross({0, 1, 0}, back));
    Vec3 up = cross(back, side);
    const float view[16] = {side.x, up.x, back.x, 0, side.y, up.y, back.y, 0, side.z, up.z, back.z, 0,
                            -dot(side, eye), -dot(up, eye), -dot(back, eye), 1};
    frustum.extractPlanesFrom(projection, view);
}

// Poses over the 256 x 256 terrain: 0 the start pose one unit above the ground at
// (0, 0, 8) looking along -z; 1 high above the south edge looking down over everything;
// 2 low in a corner looking along the diagonal.
void BM_SelectVisibleCells(benchmark::State& state) {
    Grid grid(256);
    MaxCellsPerLeaf = 100;
    OctreeNode* root = grid.built();
    Frustum frustum;
    ActiveFrustum = &frustum;
    switch (state.range(0)) {
        case 0:
            lookFrom(frustum, {0, grid.heightAt(0, 8) + 1, 8}, {0, 0, -1}, 100);
            break;
        case 1:
            lookFrom(frustum, {0, 150, 200}, {0, -0.6f, -1}, 400);
            break;
        default:
            lookFrom(frustum, {-120, grid.heightAt(-120, 120) + 5, 120}, {1, 0, -1}, 100);
            break;
    }
    for (auto _ : state) selectVisibleCells(root);
    long cells = 0;
    for (const auto& list : grid.rowSpans) {
        for (const CellSpan& span : list) cells += span.last - span.first + 1;
    }
    state.counters["cells"] = static_cast<double>(cells);
    ActiveFrustum = nullptr;
    release(root);
}
BENCHMARK(BM_SelectVisibleCells)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
