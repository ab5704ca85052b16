// Fuzz target: the whole terrain load from a description file and the raw maps it names
// (bytes or 16-bit samples). The input is the description text, a zero byte, then the
// bytes of data/map.raw. A description that applies cleanly for a small grid goes on
// through the whole terrain build, octree cache included, in a hidden GL window. No loading screen
// is up: it repaints at every octree node, which would slow the target a hundredfold,
// and the build runs without one.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"
#include "text/loading_screen.h"

namespace {

const char* const DescriptionPath = "data/kvarel.txt";
const char* const MapPath = "data/map.raw";
const char* const CachePath = "data/kvarel.oct";
// Larger grids only cost time: every build step is linear in the cells.
const int LargestBuiltCells = 64 * 64;

void resetGlobals() { FogRandomState = 1; }

bool loadTerrain() {
    Terrain terrain;
    TerrainTextures textures;
    TerrainView view;
    return terrain.load(TerrainFiles(), textures, view, LoadProgress());
}

bool buildsQuickly(const Terrain& terrain) {
    return long(terrain.cellsX) * terrain.cellsZ <= LargestBuiltCells && terrain.textureCount <= 16;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceMessageBoxes();
    openHiddenGlContext();
    const std::string dir = makePrivateDir();
    placeTinyTextures(dir);
    return chdir(dir.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeDescriptionAndMap(data, size, DescriptionPath, MapPath);
    std::remove(CachePath);

    resetGlobals();
    bool complete = false;
    {
        Terrain terrain;
        TerrainTextures textures;
        complete = readDescriptionFile(terrain, textures, "", DescriptionPath, LoadProgress()) && buildsQuickly(terrain);
    }
    if (complete) {
        resetGlobals();
        // A second load reads the cache the first one wrote.
        if (loadTerrain()) {
            resetGlobals();
            loadTerrain();
        }
    }
    return 0;
}
