// Faults at run time on the shipped data: a missing texture, font or sky box ends the
// start with its messages and no window; an octree cache that cannot be written, or
// whose write is cut off part-way, leaves the built tree in use and the old file (or
// none) on disk.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/display_window.h"
#include "app/settings.h"
#include "app/shell.h"
#include "octree/octree.h"
#include "scene/scene.h"
#include "support/test_support.h"
#include "terrain/terrain.h"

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
        DisplaySettings = DisplaySettingsRecord();
        UiLanguage = UiLanguageRecord();
        SceneFailed = false;
        MaxCellsPerLeaf = 100;
    }
};

struct MissingFile {
    const char* file;
    std::vector<Box> boxes;
};

const char* const SceneError = "Chyba pri vytvarani sceny.";
const char* const ImageError = "Chyba načítania obrázka.";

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
        SceneFailed = false;
        MessageBoxLog log(AnswerOk);
        EXPECT_FALSE(createDisplayWindow("Kvarel", 320, 240, 24, false));
        expectBoxes(log, missing.boxes);
        EXPECT_EQ(WindowHandle, nullptr);
        EXPECT_EQ(RenderingContext, nullptr);
        EXPECT_EQ(ActiveScene, nullptr);
        EXPECT_EQ(ActiveLoadingScreen, nullptr) << "the loading screen outlived the failed scene";
        EXPECT_TRUE(platformCursorShown());
        platformUnregisterClass();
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
        SceneFailed = false;
        Terrain terrain("data/kvarel.txt");
        EXPECT_FALSE(SceneFailed);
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
class CutOffWrites {
public:
    explicit CutOffWrites(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CutOffWrites() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_;
    void (*previousHandler_)(int);
};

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

}  // namespace
