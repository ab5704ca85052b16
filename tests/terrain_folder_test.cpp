// Where the viewer keeps what it writes about a terrain it may not write to: the
// cache file's folder from the environment and its name keyed by the terrain's path
// and files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/terrain_folder.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable for one test, and puts it back.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may stop being valid once the variable changes.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Guards on the same variable may be nested: they are destroyed in reverse order, so the
    // outermost one puts back the value from before the test.
    ~EnvironmentValue() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Kept as a bare pointer, so the name must outlive the guard; the tests here pass string
    // literals.
    const char* name_;
    // Empty means the variable was not set at all, which the destructor must tell apart from a
    // variable set to an empty string.
    std::optional<std::string> old_;
};

// Two terrain folders a and b with the same files, and a cache folder, in a scratch folder.
struct TerrainFolderFixture : ::testing::Test {
    ScratchDir dir;
    void SetUp() override {
        for (const char* terrain : {"a", "b"}) {
            // Both folders get identical contents, so a difference between their cache names can
            // come only from the path.
            dir.write(std::string(terrain) + "/data/kvarel.txt", "TERRAIN_SETTING\n");
            dir.write(std::string(terrain) + "/data/height_map.raw", std::string(64, '\x10'));
        }
    }
    std::string cacheHome() const { return dir.path() + "/cache"; }
};

}  // namespace

TEST_F(TerrainFolderFixture, TheCacheGoesToTheUsersCacheFolder) {
    struct Case {
        const char* what;
        std::optional<std::string> xdgCacheHome;
        std::optional<std::string> home;
        std::string folder;  // empty: no cache file
    };
    const std::string scratch = dir.path();
    const Case cases[] = {
        {"XDG_CACHE_HOME", scratch + "/cache", scratch + "/home", scratch + "/cache/kvarel"},
        {"HOME without XDG_CACHE_HOME", std::nullopt, scratch + "/home", scratch + "/home/.cache/kvarel"},
        {"a relative XDG_CACHE_HOME is ignored", std::string("cache"), scratch + "/home",
         scratch + "/home/.cache/kvarel"},
        {"neither", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // The guards live inside the loop body, so one case's environment is undone before the
        // next begins, also when the loop continues early.
        EnvironmentValue xdg("XDG_CACHE_HOME", c.xdgCacheHome ? c.xdgCacheHome->c_str() : nullptr);
        EnvironmentValue home("HOME", c.home ? c.home->c_str() : nullptr);
        const std::string file = userCacheFile("a/data");
        if (c.folder.empty()) {
            EXPECT_EQ(file, "") << c.what;
            continue;
        }
        EXPECT_EQ(fs::path(file).parent_path(), fs::path(c.folder)) << c.what;
        // SetUp writes only the terrain folders, so this directory exists only if userCacheFile
        // made it.
        EXPECT_TRUE(fs::is_directory(c.folder)) << c.what << ": the cache folder is made";
        EXPECT_EQ(fs::path(file).extension(), ".oct") << c.what;
    }
}

TEST_F(TerrainFolderFixture, TheCacheNameTellsTerrainsApart) {
    EnvironmentValue xdg("XDG_CACHE_HOME", cacheHome().c_str());
    const std::string a = userCacheFile("a/data");
    EXPECT_EQ(userCacheFile("a/data"), a) << "the same terrain, the same name";
    EXPECT_EQ(userCacheFile(dir.path() + "/a/data"), a) << "an absolute path to the same folder";
    // rfind with position 0 tests for a prefix: the name begins with the terrain's folder "a", not
    // with "data", the last part of the path.
    EXPECT_EQ(fs::path(a).filename().string().rfind("a-", 0), 0u) << a;
    EXPECT_NE(userCacheFile("b/data"), a) << "the same files in another folder";

    dir.write("a/data/height_map.raw", std::string(65, '\x10'));
    EXPECT_NE(userCacheFile("a/data"), a) << "a height map of another size";
    // The name after the size change becomes the new baseline, so the last check measures the
    // added texture alone.
    const std::string grown = userCacheFile("a/data");
    dir.write("a/data/sand.jpg", "a new texture");
    EXPECT_NE(userCacheFile("a/data"), grown) << "a file more";
}

TEST_F(TerrainFolderFixture, ASharedTerrainIsReadWhereItLies) {
    EnvironmentValue xdg("XDG_CACHE_HOME", cacheHome().c_str());
    // The root is given with a trailing slash, yet the cache name must equal the one for the path
    // joined with a single slash.
    const TerrainFolder shared = sharedTerrainFolder(dir.path() + "/a/");
    EXPECT_EQ(shared.files.root, dir.path() + "/a/");
    EXPECT_EQ(shared.files.description, dir.path() + "/a/data/kvarel.txt");
    EXPECT_EQ(shared.files.octreeCache, userCacheFile(dir.path() + "/a/data"));
    EXPECT_EQ(shared.viewpoints, "viewpoints.txt");

    // This second guard saves the scratch value set above and is destroyed first, before the outer
    // guard restores the original.
    EnvironmentValue noXdg("XDG_CACHE_HOME", nullptr);
    EnvironmentValue noHome("HOME", nullptr);
    EXPECT_EQ(sharedTerrainFolder("a/").files.octreeCache, "a/data/kvarel.oct")
        << "without a cache folder, where it always was";

    // A default TerrainFolder has an empty root, which leaves its paths relative to the working
    // directory.
    const TerrainFolder own;
    EXPECT_EQ(own.files.root, "");
    EXPECT_EQ(own.files.description, "data/kvarel.txt");
    EXPECT_EQ(own.files.octreeCache, "data/kvarel.oct");
    EXPECT_EQ(own.viewpoints, "data/viewpoints.txt");
}

TEST(TerrainFolder, WithSeparator) {
    // An empty folder must stay empty: a slash added to it would turn a relative path into one
    // from the file system's root.
    EXPECT_EQ(withSeparator(""), "");
    EXPECT_EQ(withSeparator("lux"), "lux/");
    EXPECT_EQ(withSeparator("lux/"), "lux/");
}
