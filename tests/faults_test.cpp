// Faults at run time on the shipped data: a missing texture, font or sky box ends the
// start with its messages and no window; every input file (a 16-bit height map too)
// missing, empty, cut short, with wrong sizes, values out of range or random bytes
// gives the messages the Reliability table lists; an octree cache that cannot be
// written, or whose write is cut off part-way, leaves the built tree in use and the old
// file (or none) on disk; when no thread can be started, the load's parallel work is
// done on the calling thread.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/display_window.h"
#include "app/settings.h"
#include "app/shell.h"
#include "common/parallel.h"
#include "octree/octree.h"
#include "scene/scene.h"
#include "support/cut_off_writes.h"
#include "support/test_support.h"
#include "terrain/terrain.h"
#include "text/loading_screen.h"

namespace fs = std::filesystem;

namespace {

const char* const CachePath = "data/kvarel.oct";
const char* const CacheTemporary = "data/kvarel.oct.tmp";

struct Box {
    std::string text;
    std::string caption;
};

std::vector<Box> boxesOf(const MessageBoxLog& log) {
    std::vector<Box> boxes;
    for (const RecordedBox& box : log.boxes) boxes.push_back({box.text, box.caption});
    return boxes;
}

void expectBoxes(const MessageBoxLog& log, const std::vector<Box>& expected) {
    std::vector<Box> boxes = boxesOf(log);
    ASSERT_EQ(boxes.size(), expected.size());
    for (size_t i = 0; i < boxes.size(); i++) {
        EXPECT_EQ(boxes[i].text, expected[i].text) << "box " << i;
        EXPECT_EQ(boxes[i].caption, expected[i].caption) << "box " << i;
    }
}

class Faults : public ::testing::Test {
protected:
    ScratchDir dir;

    void SetUp() override {
        if (!fs::exists(sourceDir() + "/data/kvarel.txt")) GTEST_SKIP() << "no shipped data";
        dir.copyData();
    }
};

struct MissingFile {
    const char* file;
    std::vector<Box> boxes;
};

const char* const SceneError = "Chyba pri vytvarani sceny.";
const char* const ImageError = "Chyba načítania obrázka.";

// Starts on data/ as it stands: the start ends with `boxes` and leaves nothing behind.
void expectStartEndsWith(const std::vector<Box>& boxes) {
    MessageBoxLog log(AnswerOk);
    EXPECT_FALSE(createDisplayWindow("Kvarel", 320, 240, 24, false));
    expectBoxes(log, boxes);
    EXPECT_EQ(WindowHandle, nullptr);
    EXPECT_EQ(RenderingContext, nullptr);
    EXPECT_EQ(ActiveScene, nullptr);
    EXPECT_TRUE(platformCursorShown());
    platformUnregisterClass();
}

TEST_F(Faults, AMissingTextureFontOrSkyBoxEndsTheStartWithoutAWindow) {
    const MissingFile cases[] = {
        {"grass.jpg", {{"Unable to load JPG File!", "Error"}, {ImageError, "data/grass.jpg"}, {SceneError, "ERROR"}}},
        {"earth.bmp", {{ImageError, "data/earth.bmp"}, {SceneError, "ERROR"}}},
        {"font.bmp", {{ImageError, "data/font.bmp"}, {SceneError, "ERROR"}}},
        {"sky_box_jpg.dxf", {{SceneError, "ERROR"}}},
        {"height_map.raw", {{"Nemozem otvorit subor !", "data/height_map.raw"}, {SceneError, "ERROR"}}},
        {"kvarel.txt", {{SceneError, "ERROR"}}},
    };
    for (const MissingFile& missing : cases) {
        SCOPED_TRACE(missing.file);
        dir.copyData();
        fs::remove(fs::path("data") / missing.file);
        expectStartEndsWith(missing.boxes);
    }
}

// The whole program: a start or an F1 rebuild that fails ends with exit code 1 after
// its boxes, Escape with 0. F1 and Escape are down before the first frame.
TEST_F(Faults, AFailedStartOrRebuildEndsWithExitCodeOne) {
    struct Case {
        const char* what;
        const char* missing;  // a file of data/ removed, or null
        int key;
        std::vector<Box> boxes;
        int exitCode;
    } cases[] = {
        {"Escape", nullptr, KeyEscape, {}, 0},
        {"a missing font", "font.bmp", 0, {{ImageError, "data/font.bmp"}, {SceneError, "ERROR"}}, 1},
        {"a missing height map", "height_map.raw", 0,
         {{"Nemozem otvorit subor !", "data/height_map.raw"}, {SceneError, "ERROR"}}, 1},
        {"F1 into a refused mode, not going on windowed", nullptr, KeyF1,
         {{"The graphics mode is not supported.", "Chyba pri inicializacii grafickeho rezimu"},
          {"Chyba pri inicializacii grafickeho rezimu. Chcete pokracovat v okne?", "Chyba"},
          {"Program se uzavrie.", "ERROR"}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.copyData();
        dir.write("data/init.txt", "width=320\nheight=240\nfullscreen=n\n");
        if (c.missing) fs::remove(fs::path("data") / c.missing);
        platformForceDisplayChangeResult(true, DisplayChangeBadMode);
        DisplaySettings = DisplaySettingsRecord();
        if (c.key) Keys.keyDown(c.key);
        MessageBoxLog log(AnswerNo);
        EXPECT_EQ(runKvarel(), c.exitCode);
        Keys.keyUp(c.key);
        expectBoxes(log, c.boxes);
        EXPECT_EQ(WindowHandle, nullptr);
        EXPECT_EQ(ActiveScene, nullptr);
        platformUnregisterClass();
    }
}

// A directory under a file's name is a file that cannot be opened: the image readers say
// so, the other readers go the way of a missing file.
TEST_F(Faults, ADirectoryInPlaceOfAFileIsAFileThatCannotBeOpened) {
    const MissingFile cases[] = {
        {"grass.jpg", {{"Unable to load JPG File!", "Error"}, {ImageError, "data/grass.jpg"}, {SceneError, "ERROR"}}},
        {"earth.bmp",
         {{"Failed to open DIB file data/earth.bmp.\n", "Error"}, {ImageError, "data/earth.bmp"}, {SceneError, "ERROR"}}},
        {"font.bmp",
         {{"Failed to open DIB file data/font.bmp.\n", "Error"}, {ImageError, "data/font.bmp"}, {SceneError, "ERROR"}}},
        {"sky_box_jpg.dxf", {{SceneError, "ERROR"}}},
        {"height_map.raw", {{"Nemozem otvorit subor !", "data/height_map.raw"}, {SceneError, "ERROR"}}},
        {"kvarel.txt", {{SceneError, "ERROR"}}},
    };
    for (const MissingFile& folder : cases) {
        SCOPED_TRACE(folder.file);
        const fs::path path = fs::path("data") / folder.file;
        dir.copyData();
        fs::remove(path);
        fs::create_directory(path);
        expectStartEndsWith(folder.boxes);
        fs::remove(path);
    }
}

enum class Damage { Empty, CutTo, RandomBytes, Replace };

struct DamagedFile {
    const char* file;
    Damage damage;
    size_t size;          // CutTo: the bytes kept; RandomBytes: the bytes written
    const char* content;  // Replace: the new content
    std::vector<Box> boxes;  // a text ending in "..." is matched as a prefix
    bool started;
};

// Bytes from a fixed linear congruential sequence, the same on every run.
std::string randomBytes(size_t size, uint32_t seed) {
    std::string bytes;
    for (size_t i = 0; i < size; i++) {
        seed = seed * 1103515245u + 12345u;
        bytes += char(seed >> 16);
    }
    return bytes;
}

void damage(const DamagedFile& target) {
    const fs::path path = fs::path("data") / target.file;
    std::string content;
    switch (target.damage) {
    case Damage::Empty: break;
    case Damage::CutTo: fs::resize_file(path, target.size); return;
    case Damage::RandomBytes: content = randomBytes(target.size, 7); break;
    case Damage::Replace: content = target.content; break;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

bool matches(const std::string& text, const std::string& expected) {
    const std::string dots = "...";
    if (expected.size() >= dots.size() && expected.compare(expected.size() - dots.size(), dots.size(), dots) == 0)
        return text.compare(0, expected.size() - dots.size(), expected, 0, expected.size() - dots.size()) == 0;
    return text == expected;
}

const char* const InitialisationError = "Chyba pri inicializacii kvarelu";
const char* const SettingsAndHeightMap =
    "TERRAIN_SETTING\n256\n256\n256\n256\n100\n0.2\n"
    "HEIGHT_MAP\ndata/height_map.raw\n257\n257\n0\n";

// The rows of the Reliability table: what a damaged input file shows at start.
TEST_F(Faults, DamagedFilesGiveTheirMessages) {
    const std::string wideGrid = std::string(SettingsAndHeightMap) + "TERRAIN_SETTING\n256\n256\n70000\n256\n100\n0.2\nENDFILE\n";
    const std::string negativeWorld =
        "TERRAIN_SETTING\n-256\n256\n256\n256\n100\n0.2\nHEIGHT_MAP\ndata/height_map.raw\n257\n257\n0\n"
        "TEXTURE\n0\n0\nsand.jpg\nEND\nTEXTURE_INTERVAL\n255-0\nEND\nENDFILE\n";
    const std::string negativeMap =
        "TERRAIN_SETTING\n256\n256\n256\n256\n100\n0.2\nHEIGHT_MAP\ndata/height_map.raw\n-5\n257\n0\nENDFILE\n";
    const std::string zeroGrid = std::string(SettingsAndHeightMap) + "TERRAIN_SETTING\n256\n256\n0\n256\n100\n0.2\nENDFILE\n";
    const std::string noTextures = std::string(SettingsAndHeightMap) + "TEXTURE\n-1\nEND\nENDFILE\n";
    const std::string negativeTextureMap = std::string(SettingsAndHeightMap) + "TEXTURE_MAP\ndata/height_map.raw\n-1\n4\nENDFILE\n";
    const std::string tooManyTextures = std::string(SettingsAndHeightMap) + "TEXTURE\n300\nEND\nENDFILE\n";
    const std::string unknownImageKind = std::string(SettingsAndHeightMap) +
                                         "TEXTURE\n0\n0\nsand.png\nEND\nTEXTURE_INTERVAL\n255-0\nEND\nENDFILE\n";
    const std::string missingTextureMap = std::string(SettingsAndHeightMap) +
                                          "TEXTURE\n0\n0\nsand.jpg\nEND\n"
                                          "TEXTURE_MAP\ndata/missing.raw\n256\n256\nENDFILE\n";
    // The texture map is read from the far shorter texture image: the rest are zeros.
    const std::string shortTextureMap = std::string(SettingsAndHeightMap) +
                                        "TEXTURE\n0\n0\nsand.jpg\nEND\n"
                                        "TEXTURE_MAP\ndata/bottom.jpg\n256\n256\nENDFILE\n";
    // The height samples read as texture indices: most are beyond the two textures.
    const std::string indicesOutOfRange = std::string(SettingsAndHeightMap) +
                                          "TEXTURE\n1\n0\nsand.jpg\n1\ngrass.jpg\nEND\n"
                                          "TEXTURE_MAP\ndata/height_map.raw\n256\n256\nENDFILE\n";
    const std::string skyNumbersOutOfRange =
        "0\nSECTION\n0\n3DFACE\n8\nfront_jpg\n10\nabc\n20\n1e39\n30\n-1e39\n11\n0\n21\n0\n31\n0\n"
        "12\n0\n22\n0\n32\n0\n13\n0\n23\n0\n33\n0\n0\nEOF\n";
    const Box sceneError = {SceneError, "ERROR"};
    const Box initialisation = {InitialisationError, "Chyba"};
    const Box damagedHeightMap = {"Nemozem otvorit subor !", "data/height_map.raw"};
    const DamagedFile cases[] = {
        {"kvarel.txt", Damage::Empty, 0, nullptr, {initialisation, sceneError}, false},
        {"kvarel.txt", Damage::CutTo, 200, nullptr, {initialisation, sceneError}, false},
        {"kvarel.txt", Damage::RandomBytes, 4000, nullptr, {initialisation, sceneError}, false},
        {"kvarel.txt", Damage::Replace, 0, wideGrid.c_str(), {initialisation, sceneError}, false},
        {"kvarel.txt", Damage::Replace, 0, negativeWorld.c_str(), {initialisation, sceneError}, false},
        {"kvarel.txt", Damage::Replace, 0, negativeMap.c_str(), {initialisation, sceneError}, false},
        {"kvarel.txt", Damage::Replace, 0, zeroGrid.c_str(), {initialisation, sceneError}, false},
        {"kvarel.txt", Damage::Replace, 0, noTextures.c_str(), {initialisation, sceneError}, false},
        {"kvarel.txt", Damage::Replace, 0, negativeTextureMap.c_str(), {initialisation, sceneError}, false},
        {"kvarel.txt", Damage::Replace, 0, tooManyTextures.c_str(), {initialisation, sceneError}, false},
        {"kvarel.txt", Damage::Replace, 0, unknownImageKind.c_str(), {sceneError}, false},
        {"kvarel.txt", Damage::Replace, 0, missingTextureMap.c_str(),
         {{"Nemozem otvorit subor !", "data/missing.raw"}, sceneError}, false},
        {"kvarel.txt", Damage::Replace, 0, shortTextureMap.c_str(), {}, true},
        {"kvarel.txt", Damage::Replace, 0, indicesOutOfRange.c_str(), {}, true},
        {"height_map.raw", Damage::Empty, 0, nullptr, {damagedHeightMap, sceneError}, false},
        {"height_map.raw", Damage::CutTo, 1000, nullptr, {damagedHeightMap, sceneError}, false},
        {"height_map.raw", Damage::CutTo, 257 * 257 + 1, nullptr, {damagedHeightMap, sceneError}, false},
        {"height_map.raw", Damage::RandomBytes, 4000, nullptr, {damagedHeightMap, sceneError}, false},
        {"height_map.raw", Damage::RandomBytes, 257 * 257, nullptr, {}, true},
        {"kvarel.oct", Damage::Empty, 0, nullptr, {}, true},
        {"kvarel.oct", Damage::RandomBytes, 4000, nullptr, {}, true},
        {"sky_box_jpg.dxf", Damage::Empty, 0, nullptr, {{"Predcasny koniec suboru.", "Chyba"}, sceneError}, false},
        {"sky_box_jpg.dxf", Damage::CutTo, 300, nullptr, {{"Predcasny koniec suboru.", "Chyba"}, sceneError}, false},
        {"sky_box_jpg.dxf", Damage::RandomBytes, 4000, nullptr, {{"Chybny zaciatok suboru", "Chyba"}, sceneError}, false},
        {"sky_box_jpg.dxf", Damage::Replace, 0, skyNumbersOutOfRange.c_str(), {}, true},
        {"font.bmp", Damage::Empty, 0, nullptr,
         {{"Unknown DIB file format.", "Error"}, {ImageError, "data/font.bmp"}, sceneError}, false},
        {"font.bmp", Damage::CutTo, 5000, nullptr,
         {{"Image file conversion error.", "Error"}, {ImageError, "data/font.bmp"}, sceneError}, false},
        {"font.bmp", Damage::RandomBytes, 4000, nullptr,
         {{"Unknown DIB file format.", "Error"}, {ImageError, "data/font.bmp"}, sceneError}, false},
        {"earth.bmp", Damage::CutTo, 60, nullptr,
         {{"Image file conversion error.", "Error"}, {ImageError, "data/earth.bmp"}, sceneError}, false},
        {"earth.bmp", Damage::RandomBytes, 4000, nullptr,
         {{"Unknown DIB file format.", "Error"}, {ImageError, "data/earth.bmp"}, sceneError}, false},
        {"grass.jpg", Damage::Empty, 0, nullptr,
         {{"Empty input file", "Error"}, {ImageError, "data/grass.jpg"}, sceneError}, false},
        {"grass.jpg", Damage::CutTo, 2000, nullptr, {}, true},
        {"grass.jpg", Damage::RandomBytes, 4000, nullptr,
         {{"Not a JPEG file: starts with ...", "Error"}, {ImageError, "data/grass.jpg"}, sceneError}, false},
        {"front.jpg", Damage::RandomBytes, 4000, nullptr,
         {{"Not a JPEG file: starts with ...", "Error"}, {ImageError, "data/front.jpg"}}, true},
    };
    for (const DamagedFile& target : cases) {
        SCOPED_TRACE(std::string(target.file) + " damage " + std::to_string(int(target.damage)) + " " +
                     std::to_string(target.size));
        dir.copyData();
        fs::remove(CachePath);
        damage(target);
        MessageBoxLog log(AnswerOk);
        EXPECT_EQ(createDisplayWindow("Kvarel", 320, 240, 24, false), target.started);
        ASSERT_EQ(log.boxes.size(), target.boxes.size());
        for (size_t i = 0; i < log.boxes.size(); i++) {
            EXPECT_TRUE(matches(log.boxes[i].text, target.boxes[i].text)) << log.boxes[i].text;
            EXPECT_EQ(log.boxes[i].caption, target.boxes[i].caption);
        }
        if (target.started) {
            EXPECT_TRUE(fs::exists(CachePath)) << "the tree was built and cached";
            delete ActiveScene;
            ActiveScene = nullptr;
            destroyDisplayWindow();
        } else {
            EXPECT_EQ(WindowHandle, nullptr);
            EXPECT_EQ(ActiveScene, nullptr);
            platformUnregisterClass();
        }
    }
}

// The shipped landscape with a 16-bit map, its samples times 257 and the height scale
// over 257: the map as written and random bytes of its length start; an empty map, one
// cut to an odd byte count (half a sample), one a sample too long and one far smaller
// than its stated size are damaged files, which end the start as a missing map does.
TEST_F(Faults, DamagedSixteenBitHeightMaps) {
    std::string samples;
    for (char byte : dir.read("data/height_map.raw")) {
        const int sample = uint8_t(byte) * 257;
        samples += char(sample & 0xff);
        samples += char(sample >> 8);
    }
    struct Case {
        const char* what;
        std::string map;
        int size;  // samples a side stated in the description
        bool started;
    } cases[] = {
        {"as written", samples, 257, true},
        {"random bytes", randomBytes(samples.size(), 7), 257, true},
        {"empty", "", 257, false},
        {"cut to an odd byte count", samples.substr(0, 1001), 257, false},
        {"a sample too long", samples + "\x01\x02", 257, false},
        {"stated far larger than the file", samples, 4000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.copyData();
        fs::remove(CachePath);
        dir.write("data/heights16.raw", c.map);
        std::string description = dir.read("data/kvarel.txt");
        const std::string settings = "0.2   world height of one height-map step\nHEIGHT_MAP   "
                                     "raw bytes, one per sample, rows along z\ndata/height_map.raw   path from the "
                                     "working directory\n257   samples per row\n257   rows\n";
        ASSERT_NE(description.find(settings), std::string::npos);
        const std::string size = std::to_string(c.size);
        description.replace(description.find(settings), settings.size(),
                            "0.000778210117\nHEIGHT_MAP_16\ndata/heights16.raw\n" + size + "\n" + size + "\n");
        dir.write("data/kvarel.txt", description);
        if (!c.started) {
            expectStartEndsWith({{"Nemozem otvorit subor !", "data/heights16.raw"}, {SceneError, "ERROR"}});
            continue;
        }
        MessageBoxLog log(AnswerOk);
        ASSERT_TRUE(createDisplayWindow("Kvarel", 320, 240, 24, false));
        EXPECT_TRUE(log.boxes.empty());
        ASSERT_NE(ActiveScene, nullptr);
        EXPECT_TRUE(fs::exists(CachePath)) << "the tree was built and cached";
        delete ActiveScene;
        ActiveScene = nullptr;
        destroyDisplayWindow();
    }
}

TEST(DamagedSettings, EmptyOrRandomBytesGiveTheDefaultsWithoutTheQuestion) {
    ScratchDir dir;
    for (const std::string& content : {std::string(), randomBytes(4000, 7)}) {
        dir.write("data/init.txt", content);
        DisplaySettings = DisplaySettingsRecord();
        UiLanguage = UiLanguageRecord();
        EXPECT_FALSE(readSettings("data/init.txt"));
        EXPECT_EQ(DisplaySettings.width, 800);
        EXPECT_EQ(DisplaySettings.height, 600);
        EXPECT_EQ(DisplaySettings.colorbit, 16);
        EXPECT_TRUE(DisplaySettings.fullscreen);
        EXPECT_TRUE(UiLanguage.english);
    }
}

// A sky-box face whose image is missing is drawn untextured: the start goes on.
TEST_F(Faults, AMissingSkyTextureLeavesItsFacesUntextured) {
    fs::remove("data/front.jpg");
    MessageBoxLog log(AnswerOk);
    ASSERT_TRUE(createDisplayWindow("Kvarel", 320, 240, 24, false));
    expectBoxes(log, {{"Unable to load JPG File!", "Error"}, {ImageError, "data/front.jpg"}});
    EXPECT_NE(ActiveScene, nullptr);
    delete ActiveScene;
    ActiveScene = nullptr;
    destroyDisplayWindow();
}

class CacheFaults : public Faults {
protected:
    GlContext gl{64, 64};

    // Loads the shipped terrain and checks that it came out whole, with a split octree.
    void loadUsableTerrain() {
        ASSERT_TRUE(gl.ok());
        MessageBoxLog log;
        Terrain terrain;
        TerrainTextures textures;
        TerrainView view;
        EXPECT_TRUE(terrain.load(TerrainFiles(), textures, view, LoadProgress()));
        EXPECT_TRUE(log.boxes.empty());
        ASSERT_NE(terrain.octree, nullptr);
        EXPECT_EQ(terrain.octree->subdivided, 1);
        EXPECT_NE(terrain.fogFactors, nullptr) << "the load stopped before its last step";
    }
};

// Root ignores file modes, so the cache is made unwritable by directories in its way.
TEST_F(CacheFaults, ACacheThatCannotBeCreatedKeepsTheBuiltTree) {
    fs::create_directory(CacheTemporary);
    loadUsableTerrain();
    EXPECT_FALSE(fs::exists(CachePath));
    fs::remove(CacheTemporary);

    fs::create_directory(CachePath);
    loadUsableTerrain();
    EXPECT_TRUE(fs::is_directory(CachePath));
    EXPECT_FALSE(fs::exists(CacheTemporary));
}

// The file-size limit cuts every write off at a few kilobytes, as a full disk would.
const rlim_t CutOffBytes = 4096;

TEST_F(CacheFaults, AWriteCutOffPartWayLeavesTheOldFileOrNone) {
    const std::string oldCache = "an old cache of another terrain";
    dir.write(CachePath, oldCache);
    {
        CutOffWrites cut(CutOffBytes);
        loadUsableTerrain();
    }
    EXPECT_EQ(dir.read(CachePath), oldCache);
    EXPECT_FALSE(fs::exists(CacheTemporary));

    fs::remove(CachePath);
    {
        CutOffWrites cut(CutOffBytes);
        loadUsableTerrain();
    }
    EXPECT_FALSE(fs::exists(CachePath));
    EXPECT_FALSE(fs::exists(CacheTemporary));

    // Without the limit the same load writes a cache larger than the cut: the writes
    // above really were cut off.
    loadUsableTerrain();
    ASSERT_TRUE(fs::exists(CachePath));
    EXPECT_GT(fs::file_size(CachePath), CutOffBytes);
}

// Runs `work` in a child process that may start no more processes or threads; root
// is not held to that limit, so a child of root becomes an ordinary user first (the
// thread stacks that glibc keeps for reuse rule out an address-space limit). The
// alarm ends a child that hangs. Says how the child ended.
std::string outcomeWithoutThreads(const std::function<bool()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(60);
        if (geteuid() == 0 && setuid(65534) != 0) _exit(4);
        rlimit none = {0, 0};
        setrlimit(RLIMIT_NPROC, &none);
        try {
            std::thread([] {}).join();
            _exit(3);
        } catch (const std::system_error&) {
        }
        _exit(work() ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "hung";
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    switch (WEXITSTATUS(status)) {
    case 0: return "all done";
    case 2: return "work left undone";
    case 3: return "a thread started";
    case 4: return "the child could not leave root";
    default: return "exit code " + std::to_string(WEXITSTATUS(status));
    }
}

// Each index once, and for the waiting variant its step at least at the end.
bool everyIndexOnce(bool waiting) {
    std::vector<int> calls(100);
    int steps = 0;
    auto call = [&](int i) { ++calls[size_t(i)]; };
    if (waiting) parallelForWaiting(100, call, [&] { ++steps; });
    else parallelFor(100, call);
    for (int count : calls)
        if (count != 1) return false;
    return !waiting || steps > 0;
}

TEST(NoThreads, TheCallerDoesAllTheWork) {
    WorkerThreads = 4;
    EXPECT_EQ(outcomeWithoutThreads([] { return everyIndexOnce(false); }), "all done") << "parallelFor";
    EXPECT_EQ(outcomeWithoutThreads([] { return everyIndexOnce(true); }), "all done") << "parallelForWaiting";
}

}  // namespace
