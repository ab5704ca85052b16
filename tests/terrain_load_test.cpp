// The whole terrain load: its steps and loading-screen messages for a cold start (the
// octree built and cached) and a warm one (the octree read back), the octree cube size,
// the initialisation error and every memory failure of the load.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "octree/octree.h"
#include "format/octree_file.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "support/bmp_file.h"
#include "support/test_support.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"
#include "text/bitmap_font.h"
#include "text/loading_screen.h"

namespace {

// 8 x 4 cells over a 9 x 5 height map rising along x; two textures split by height, one
// of them a real image; the texture map generated from intervals.
void writeDataSet(const ScratchDir& dir) {
    // Column c of all five rows holds the sample c x 30, so a row runs 0, 30 ... 240. Samples
    // above 127 still go out as the intended byte, whatever the sign of char.
    std::string heights;
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 9; c++) heights += char(c * 30);
    dir.write("data/h.raw", heights);
    dir.write("data/ground.bmp", greyBmp(2, 2, 0));
    // The settings give a world of 80 x 40, 8 x 4 cells and a height scale of 0.5; expectLoaded
    // derives its numbers from these. The intervals put samples up to 100 in texture 0 and the
    // rest up to 255 in texture 1. The 1 after TEXTURE is the highest texture index, so there are
    // two slots, and the image goes to slot 0.
    dir.write("data/kvarel.txt",
              "TERRAIN_SETTING\n80\n40\n8\n4\n4\n0.5\n"
              "HEIGHT_MAP\ndata/h.raw\n9\n5\n0\n"
              "TEXTURE_INTERVAL\n100-0\n255-1\nEND\n"
              "TEXTURE\n1\n0\nground.bmp\nEND\n"
              "ENDFILE\n");
}

// What one load makes: the model, its textures and the view's first rows.
struct LoadedTerrain {
    Terrain terrain;
    TerrainTextures textures;
    TerrainView view;
    // Passes on the result of the terrain's own load: false when it stopped. The parts stay
    // readable afterwards, so a test can check what a failed load left behind.
    bool load(const LoadProgress& progress, const char* path = "data/kvarel.txt") {
        TerrainFiles files;
        files.description = path;
        return terrain.load(files, textures, view, progress);
    }
};

// A GL window, a font and, after newScreen, a loading screen the load shows its steps
// on, as the Scene has them while it loads.
struct LoadFixture : ::testing::Test {
    // Declared first, so it is destroyed last, after the members below it.
    GlContext gl{200, 150};
    ScratchDir dir;
    MessageBoxLog log;
    // A pointer, because the font is made in SetUp once the context is known to work and is
    // dropped in TearDown while the context still exists.
    std::unique_ptr<BitmapFont> font;
    std::unique_ptr<LoadingScreen> screen;
    LoadProgress progress;  // empty until newScreen

    void SetUp() override {
        // A fatal failure in SetUp skips the test body but still runs TearDown, where resetting
        // the empty pointers does nothing.
        ASSERT_TRUE(gl.ok());
        writeDataSet(dir);
        dir.write("font.bmp", greyBmp(16, 16, 0));
        font = std::make_unique<BitmapFont>();
        LoadFailure failure;
        ASSERT_TRUE(font->load("font.bmp", failure));
    }
    void TearDown() override {
        // The screen was built on the font, so it goes first.
        screen.reset();
        font.reset();
    }
    // Each call starts a fresh screen, so a second load in the same test counts its lines from 0
    // again.
    void newScreen(bool english = true) {
        LoadingScreenTarget target = testScreenTarget();
        target.english = english;
        screen = std::make_unique<LoadingScreen>(target, *font);
        // Must follow each replacement of the screen: the previous progress was made from the
        // screen that has just been destroyed.
        progress = progressOn(*screen);
    }
    std::vector<std::string> screenLines() const {
        std::vector<std::string> lines;
        // currentLine is the index of the last line shown, not a count, hence the <=. After a cold
        // start it is 10, which gives eleven lines.
        for (int i = 0; i <= screen->currentLine; i++) lines.push_back(screen->lines[i]);
        return lines;
    }
};

// Holds for each way of loading the data set's relief: cold, warm, after a rejected cache and from
// 16-bit samples. An ASSERT that fails here leaves this function, while the calling test goes on.
void expectLoaded(const LoadedTerrain& loaded) {
    const Terrain& terrain = loaded.terrain;
    EXPECT_EQ(terrain.textureMapSizeX, 8);
    EXPECT_EQ(terrain.textureMapSizeZ, 4);
    EXPECT_NE(loaded.textures.names[0], 0u);
    // Slot 1 exists but the description names no image for it, so its texture name stays 0.
    EXPECT_EQ(loaded.textures.names[1], 0u);
    ASSERT_NE(terrain.vertices, nullptr);
    // The grid is centred on the origin: a width of 80 puts the first vertex at x = -40, and a
    // depth of 40 puts the last of the 9 x 5 = 45 vertices, index 44, at z = 20.
    EXPECT_FLOAT_EQ(terrain.vertices[0].x, -40);
    EXPECT_FLOAT_EQ(terrain.vertices[44].z, 20);
    // Vertex 8 ends the first row, where the sample is 8 x 30 = 240, so it stands at 120.
    EXPECT_FLOAT_EQ(terrain.vertices[8].y, 240 * 0.5f);
    ASSERT_NE(terrain.normals, nullptr);
    ASSERT_NE(terrain.vertexColors, nullptr);
    for (int r = 0; r < 4; r++) {
        // Every row starts with one span over all its cells, columns 0 to 7, both ends included.
        ASSERT_EQ(loaded.view.rowSpans[r].size(), 1u);
        EXPECT_EQ(loaded.view.rowSpans[r][0].first, 0);
        EXPECT_EQ(loaded.view.rowSpans[r][0].last, 7);
    }
    // The samples 0 ... 90 give texture 0 and 120 ... 240 texture 1: column 4 turns into
    // a transition cell in every row.
    for (int r = 0; r < 4; r++) {
        // 255 in the map marks a cell handed over to the transition lists. The lists are indexed
        // by texture x rows + row, so 1 * 4 + r is row r of texture 1.
        EXPECT_EQ(terrain.textureMap[r * 8 + 4], 255);
        ASSERT_EQ(terrain.transitions[0 * 4 + r].size(), 1u);
        ASSERT_EQ(terrain.transitions[1 * 4 + r].size(), 1u);
        EXPECT_EQ(terrain.transitions[1 * 4 + r][0].code, 0);
    }
    ASSERT_NE(terrain.octree, nullptr);
    EXPECT_EQ(terrain.octree->subdivided, 1);
    // The highest possible peak, 255 x 0.5 = 127.5, exceeds both world sizes, 80 and 40, and so
    // sets the edge of the cube.
    EXPECT_FLOAT_EQ(terrain.octree->edge, 127.5f);
    ASSERT_NE(terrain.fogFactors, nullptr);
    EXPECT_EQ(terrain.fogFactors[44], 0.0f);
    EXPECT_EQ(terrain.fogSpheres.size(), 10u);
    EXPECT_EQ(terrain.fogLayers.size(), 5u);
}

int AllocationCalls = 0;
int CallToFail = -1;
// The hook takes no arguments, so its state lives in the two globals. The count is compared before
// it is raised: CallToFail = 0 fails the first allocation, and -1 fails none. Counting goes on
// after the failure.
bool FailChosenCall() { return AllocationCalls++ == CallToFail; }

}  // namespace

TEST(OctreeCubeSize, LargestOfTheWorldSizesAndTheHighestPeak) {
    // Each row is world width, world depth, height scale and expected edge. With scale 2 the peak
    // is 255 x 2 = 510, so the width of 1000 wins; with scale 5 it is 1275 and the peak wins. A
    // scale of 0 leaves the world size.
    const float cases[][4] = {{1000, 800, 2, 1000}, {1000, 800, 5, 1275}, {300, 900, 1, 900}, {10, 10, 0, 10}};
    for (const auto& c : cases) {
        Terrain terrain;
        terrain.worldSizeX = c[0];
        terrain.worldSizeZ = c[1];
        terrain.heightScale = c[2];
        EXPECT_FLOAT_EQ(octreeCubeSize(terrain), c[3]) << c[0] << " " << c[1] << " " << c[2];
    }
}

// The highest 16-bit sample, 65535, stands at 65535 x heightScale.
TEST(OctreeCubeSize, SixteenBitMapsReachTheirHighestSample) {
    const float cases[][4] = {{1000, 800, 0.01f, 1000}, {100, 80, 0.01f, 655.35f}};
    for (const auto& c : cases) {
        Terrain terrain;
        // The presence of this array is what selects the 16-bit range. Its one sample is 0, yet
        // 655.35 is expected below, so the size follows from the highest possible sample and not
        // from the contents.
        terrain.heightMap16 = new uint16_t[1]{0};
        terrain.worldSizeX = c[0];
        terrain.worldSizeZ = c[1];
        terrain.heightScale = c[2];
        EXPECT_FLOAT_EQ(octreeCubeSize(terrain), c[3]) << c[0] << " " << c[1] << " " << c[2];
    }
}

TEST_F(LoadFixture, ColdStartBuildsAndCachesTheOctreeWarmStartReadsIt) {
    namespace fs = std::filesystem;
    std::vector<std::string> built;
    {
        // The cold half has its own scope, so its terrain is gone before the warm half starts and
        // the two loads share just the files on disk.
        newScreen();
        LoadedTerrain parts;
        Terrain& terrain = parts.terrain;
        EXPECT_TRUE(parts.load(progress));
        EXPECT_TRUE(log.boxes.empty());
        expectLoaded(parts);
        // The number on the screen is one less than countNodes returns for the whole tree.
        const std::string nodes = std::to_string(countNodes(terrain.octree) - 1);
        EXPECT_EQ(screenLines(), (std::vector<std::string>{
                                     "Loading terrain", "Loading height map",
                                     "Generating texture map from entered intervals", "Loading textures of terrain",
                                     "Computing point of terrain", "Computing normal vectors", "Computing transition",
                                     "Creating octree", "Count of nodes", nodes, "SAving octree to file"}));
        EXPECT_TRUE(fs::exists("data/kvarel.oct"));
        built.push_back(std::to_string(countNodes(terrain.octree)));
    }
    {
        newScreen();
        LoadedTerrain parts;
        Terrain& terrain = parts.terrain;
        EXPECT_TRUE(parts.load(progress));
        expectLoaded(parts);
        std::vector<std::string> lines = screenLines();
        // One line fewer than the cold start: a tree that was read back is not saved again, so the
        // list ends with the node count.
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines[7], "Loading octree from file.");
        EXPECT_EQ(lines[8], "Count of nodes");
        for (const std::string& line : lines) EXPECT_NE(line, "Creating octree");
        // The tree read back must have as many nodes as the one that was built and saved.
        EXPECT_EQ(std::to_string(countNodes(terrain.octree)), built[0]);
    }
}

TEST_F(LoadFixture, SlovakMessages) {
    newScreen(false);
    LoadedTerrain parts;
    ASSERT_TRUE(parts.load(progress));
    std::vector<std::string> lines = screenLines();
    // The number depends on the octree, so it is blanked before the comparison; the other ten
    // lines must match exactly.
    lines[9] = "";  // the node count
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Nacitavam kvarel", "Nacitavam vyskovu mapu", "Generujem texturovu mapu zo zadanych intervalov",
                         "Nacitavam textury kvarelu", "Vypocitavam body kvarelu", "Vypocitavam normalove vektory",
                         "Vypocitavam prechody", "Vytvaram oktanovy strom", "Pocet listov", "",
                         "Ukladam oktanovy strom do suboru"}));
}

TEST_F(LoadFixture, AnUnusableCacheIsRebuiltAndRewritten) {
    // Thirty equal bytes stand in the place of the cache, so the file exists but cannot be read as
    // an octree.
    dir.write("data/kvarel.oct", std::string(30, '\x07'));
    newScreen();
    LoadedTerrain parts;
    ASSERT_TRUE(parts.load(progress));
    EXPECT_EQ(screen->lines[7], "Creating octree");
    // The load must succeed in spite of the bad file and also replace it, or the next start would
    // have to build the tree again.
    EXPECT_NE(dir.read("data/kvarel.oct"), std::string(30, '\x07'));
    expectLoaded(parts);
}

// The data set above with its samples times 257 in 16 bits and the height scale over
// 257: the same relief, loaded, cached and read back from the cache like the 8-bit one.
TEST_F(LoadFixture, ASixteenBitMapLoadsAndCachesTheSameRelief) {
    std::vector<Vec3> bytesVertices;
    {
        // No screen has been made yet, so this load runs with an empty progress. It also leaves an
        // octree cache behind, which matters further down.
        LoadedTerrain parts;
        Terrain& terrain = parts.terrain;
        ASSERT_TRUE(parts.load(progress));
        // Copied out because the terrain ends with this scope; 45 is 9 x 5 vertices.
        bytesVertices.assign(terrain.vertices, terrain.vertices + 45);
    }
    std::string heights;
    for (int r = 0; r < 5; r++) {
        for (int c = 0; c < 9; c++) {
            // For column 8 the sample is 240 x 257 = 61680, or 0xF0F0. It is written low byte
            // first; the factor 257 makes both bytes of a sample equal.
            const int sample = c * 30 * 257;
            heights += char(sample & 0xff);
            heights += char(sample >> 8);
        }
    }
    dir.write("data/h16.raw", heights);
    dir.write("data/kvarel.txt",
              "TERRAIN_SETTING\n80\n40\n8\n4\n4\n0.00194552529\n"  // 0.5 / 257
              "HEIGHT_MAP_16\ndata/h16.raw\n9\n5\n0\n"
              "TEXTURE_INTERVAL\n100-0\n255-1\nEND\n"
              "TEXTURE\n1\n0\nground.bmp\nEND\n"
              "ENDFILE\n");
    // Removes the cache of the 8-bit load above; otherwise the first pass of the loop would read
    // it and not be a cold start.
    std::filesystem::remove("data/kvarel.oct");
    // The order matters: the cold pass writes the cache that the warm pass reads.
    for (const char* start : {"cold", "warm"}) {
        SCOPED_TRACE(start);
        newScreen();
        LoadedTerrain parts;
        Terrain& terrain = parts.terrain;
        EXPECT_TRUE(parts.load(progress));
        EXPECT_TRUE(log.boxes.empty());
        ASSERT_NE(terrain.heightMap16, nullptr);
        expectLoaded(parts);
        // The scale in the description is a rounded 0.5 / 257, so the heights agree closely but
        // need not be bit for bit the same.
        for (int v = 0; v < 45; v++) EXPECT_NEAR(terrain.vertices[v].y, bytesVertices[v].y, 1e-4) << v;
        std::vector<std::string> lines = screenLines();
        EXPECT_EQ(lines[7], std::string(start) == "cold" ? "Creating octree" : "Loading octree from file.");
        EXPECT_TRUE(std::filesystem::exists("data/kvarel.oct"));
    }
}

TEST_F(LoadFixture, UnusableDescriptionsGiveTheInitialisationError) {
    // Usable sections from which the cases are put together; each case leaves one out, misplaces
    // one or spoils a value in it.
    const std::string settings = "TERRAIN_SETTING\n80\n40\n8\n4\n4\n0.5\n";
    const std::string heights = "HEIGHT_MAP\ndata/h.raw\n9\n5\n0\n";
    const std::string intervals = "TEXTURE_INTERVAL\n255-0\nEND\n";
    const std::string texture = "TEXTURE\n0\nEND\n";
    // 3 x 3 samples of two bytes each make the 18 bytes.
    dir.write("data/h16.raw", std::string(18, '\0'));
    // The first case holds all four sections, but the blank line before TEXTURE ends the reading
    // there. In the last one the index 255 collides with the value that marks cells without a
    // texture of their own in the texture map.
    const std::string cases[][2] = {
        {"ends before its TEXTURE section", settings + heights + intervals + "\n" + texture},
        {"no height map", settings + intervals + texture},
        {"a 16-bit height map after the intervals",
         settings + intervals + "HEIGHT_MAP_16\ndata/h16.raw\n3\n3\n0\n" + texture},
        {"no texture map", settings + heights + texture},
        {"no TERRAIN_SETTING", heights + intervals + texture},
        {"no world width", "TERRAIN_SETTING\n0\n40\n8\n4\n4\n0.5\n" + heights + intervals + texture},
        {"negative world depth", "TERRAIN_SETTING\n80\n-40\n8\n4\n4\n0.5\n" + heights + intervals + texture},
        {"highest texture index 255", settings + heights + intervals + "TEXTURE\n255\nEND\n"},
    };
    for (const auto& c : cases) {
        // The log gathers boxes across loads, so it is emptied for the check of exactly one box
        // per case.
        log.boxes.clear();
        dir.write("data/kvarel.txt", c[1]);
        LoadedTerrain parts;
        Terrain& terrain = parts.terrain;
        EXPECT_FALSE(parts.load(progress)) << c[0];
        ASSERT_EQ(log.boxes.size(), 1u) << c[0];
        EXPECT_EQ(log.boxes[0].text, "Chyba pri inicializacii kvarelu") << c[0];
        EXPECT_EQ(log.boxes[0].caption, "Chyba");
        EXPECT_EQ(log.boxes[0].icon, IconNone);
        // The description is rejected before the vertices are made, so nothing of the grid exists
        // yet.
        EXPECT_EQ(terrain.vertices, nullptr) << c[0];
    }
}

// 60000 x 60000 cells would need some 200 GB: the grid is refused with the figures
// before a single array of it is allocated.
TEST_F(LoadFixture, AGridBeyondTheMachinesMemoryIsRefusedUpFront) {
    // The need is 60001 x 60001 vertices x 56 bytes = 201606720056 bytes, shown as 192267 MB. By
    // the nine-tenths rule of fitsMemory it is refused on a machine whose memory is known and
    // below about 224 GB.
    dir.write("data/kvarel.txt", "TERRAIN_SETTING\n80\n40\n60000\n60000\n4\n0.5\nHEIGHT_MAP\ndata/h.raw\n9\n5\n0\n"
                                 "TEXTURE_INTERVAL\n255-0\nEND\nTEXTURE\n0\nEND\n");
    LoadedTerrain parts;
    EXPECT_FALSE(parts.load(progress));
    ASSERT_EQ(log.boxes.size(), 1u);
    // Shifting by 20 turns bytes into units of 1048576 and rounds down; the expected text must
    // round both figures the same way.
    const uint64_t memoryMiB = platformPhysicalMemory() >> 20;
    EXPECT_EQ(log.boxes[0].text, "Teren potrebuje " + std::to_string(terrainBytes(60000, 60000) >> 20) +
                                     " MB pamate, pocitac ma " + std::to_string(memoryMiB) + " MB.");
    EXPECT_EQ(log.boxes[0].caption, "Malo pamete");
    EXPECT_EQ(parts.terrain.textureMap, nullptr);
    EXPECT_EQ(parts.terrain.heightMap, nullptr);
}

TEST(TerrainBytes, FitInNineTenthsOfTheMemoryOrAnUnknownOne) {
    const uint64_t GiB = uint64_t(1) << 30;
    struct Case {
        uint64_t needed, memory;
        // Exactly nine tenths still fits and one byte more does not. A memory of 0 means the size
        // is unknown, and then any need is accepted.
        bool fits;
    } cases[] = {{9 * GiB, 10 * GiB, true}, {9 * GiB + 1, 10 * GiB, false}, {100 * GiB, 0, true}};
    for (const Case& c : cases) EXPECT_EQ(fitsMemory(c.needed, c.memory), c.fits) << c.needed << " in " << c.memory;
    // 256 x 256 cells have 257 x 257 vertices, at 56 bytes each: 3698744 bytes.
    EXPECT_EQ(terrainBytes(256, 256), uint64_t(257) * 257 * 56);
}

TEST_F(LoadFixture, AMissingDescriptionStopsSilentlyAndReleasesNothing) {
    LoadedTerrain loaded;
    EXPECT_FALSE(loaded.load(progress, "data/none.txt"));
    // Unlike a description that opens but is unusable, a missing one shows no message box; the
    // false result is the one sign of it.
    EXPECT_TRUE(log.boxes.empty());
    EXPECT_EQ(loaded.terrain.heightMap, nullptr);
    EXPECT_EQ(loaded.textures.names, nullptr);
    EXPECT_EQ(loaded.terrain.octree, nullptr);
}

// Without a loading screen, as tests and tools may load. Every allocation of the load in
// turn fails; each stops the load with its own message.
TEST_F(LoadFixture, EveryMemoryFailureOfTheLoad) {
    // Eight rows of texture 0 above eight rows of texture 1. The 16 x 16 map differs from the 8 x
    // 4 grid on purpose of the table below: it has to be resampled, which takes an allocation of
    // its own.
    dir.write("data/t.raw", std::string(16 * 8, '\0') + std::string(16 * 8, '\x01'));
    dir.write("data/kvarel.txt",
              "TERRAIN_SETTING\n80\n40\n8\n4\n4\n0.5\n"
              "HEIGHT_MAP\ndata/h.raw\n9\n5\n0\n"
              "TEXTURE_MAP\ndata/t.raw\n16\n16\n"
              "TEXTURE\n1\nEND\n");
    // The entries stand in the order in which the load allocates, so entry n belongs to the
    // failure of call n. A new or moved allocation needs its entry at the same place. Two textures
    // form a single pair, hence one work map.
    struct Expected {
        const char* text;
        const char* caption;
    } failures[] = {
        {"Chyba", "Malo pamete pri alokovani vyskovej mapy"},
        {"Chyba", "Malo pamete pre texturovu mapu"},
        {"Chyba pri inicializacii kvarelu", "Chyba"},  // no texture slots
        {"Chyba", "Malo pamete pre pomocnu vyskovu mapu"},
        {"Chyba", "Malo pamete pre vertex !"},
        {"Chyba", "Malo pamete pre colors"},
        {"Malo pamete pre pomocne normalove vektory", "Chyba"},
        {"Malo pamete pre normal", "Chyba"},
        {"Chyba", "Malo pamete pre riadky"},
        {"Chyba", "Malo pamete pre prechody"},  // the transition lists
        {"Chyba", "Malo pamete pre prechody"},  // the work map of pair (0, 1)
        {"Chyba", "Malo pamete pre fog"},
    };
    const int count = int(sizeof failures / sizeof failures[0]);
    TerrainAllocationFails = FailChosenCall;
    // The passes 0 to 11 each fail one allocation; the extra pass 12 fails none and must load.
    for (int call = 0; call <= count; call++) {
        log.boxes.clear();
        AllocationCalls = 0;
        CallToFail = call;
        LoadedTerrain parts;
        Terrain& terrain = parts.terrain;
        bool loaded = parts.load(progress);
        if (call == count) {
            EXPECT_TRUE(loaded) << "every allocation is listed";
            EXPECT_TRUE(log.boxes.empty());
            // Catches an allocation that was added to the load without an entry in the table,
            // since the total would then differ.
            EXPECT_EQ(AllocationCalls, count);
            break;
        }
        EXPECT_FALSE(loaded) << call;
        ASSERT_EQ(log.boxes.size(), 1u) << call;
        EXPECT_EQ(log.boxes[0].text, failures[call].text) << call;
        EXPECT_EQ(log.boxes[0].caption, failures[call].caption) << call;
        // Holds even for the last entry, the fog allocation: the spheres are not filled when it
        // fails.
        EXPECT_EQ(terrain.fogSpheres.empty(), true) << call;
    }
}
