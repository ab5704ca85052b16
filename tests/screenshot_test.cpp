// The screenshot writer on a real context: the header bytes, rows without fill bytes,
// the first free name, screen98.tga taken again when all names exist, a name that
// cannot be created, and a full disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "platform/gl.h"
#include "scene/screenshot.h"
#include "support/cut_off_writes.h"
#include "support/test_support.h"

namespace {

// 203 pixels make a row of 609 bytes, not a multiple of 4.
const int Width = 203;
const int Height = 50;

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.ok());
        drawPicture();
    }

    // Grey everywhere, one red pixel at the bottom left and one blue at the top right
    // of the captured rectangle, one green pixel in the second row.
    static void drawPicture() {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.6f, 0.6f, 0.6f, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        fillPixel(0, 0, 1, 0, 0);
        fillPixel(Width - 1, Height - 1, 0, 0, 1);
        fillPixel(5, 1, 0, 1, 0);
        glDisable(GL_SCISSOR_TEST);
    }

    static void fillPixel(int x, int y, float r, float g, float b) {
        glScissor(x, y, 1, 1);
        glClearColor(r, g, b, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    static std::string pixelAt(const std::string& file, int x, int y) {
        return file.substr(18 + (static_cast<size_t>(y) * Width + x) * 3, 3);
    }

    static std::string bgr(int b, int g, int r) { return {char(b), char(g), char(r)}; }

    // Every entry of the scratch folder with what it holds: a file's bytes, a directory's
    // number of entries, a link's target.
    std::map<std::string, std::string> folderContents() const {
        std::map<std::string, std::string> contents;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_symlink())
                contents[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
            else if (entry.is_directory())
                contents[name] = "directory of " + std::to_string(std::distance(std::filesystem::directory_iterator(entry.path()),
                                                                                  std::filesystem::directory_iterator()));
            else
                contents[name] = dir.read(name);
        }
        return contents;
    }

    ScratchDir dir;
    GlContext context{400, 300};
};

TEST_F(ScreenshotTest, HeaderAndPixelsBottomRowFirstInBlueGreenRed) {
    captureScreenshot(Width, Height);
    std::string file = dir.read("screen00.tga");
    ASSERT_EQ(file.size(), 18u + Width * Height * 3);
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      Width & 0xFF, Width >> 8, Height, 0, 24, 0};
    EXPECT_EQ(file.substr(0, 18), std::string(reinterpret_cast<const char*>(header), 18));

    EXPECT_EQ(pixelAt(file, 0, 0), bgr(0, 0, 255));
    EXPECT_EQ(pixelAt(file, 1, 0), bgr(153, 153, 153));
    EXPECT_EQ(pixelAt(file, 5, 1), bgr(0, 255, 0));
    EXPECT_EQ(pixelAt(file, Width - 1, Height - 1), bgr(255, 0, 0));
    EXPECT_EQ(pixelAt(file, Width - 2, Height - 1), bgr(153, 153, 153));
}

TEST_F(ScreenshotTest, SizesAboveOneByteUseBothHeaderBytes) {
    captureScreenshot(300, 257);
    std::string file = dir.read("screen00.tga");
    ASSERT_EQ(file.size(), 18u + 300 * 257 * 3);
    EXPECT_EQ(static_cast<unsigned char>(file[12]), 300 & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(file[13]), 300 >> 8);
    EXPECT_EQ(static_cast<unsigned char>(file[14]), 257 & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(file[15]), 257 >> 8);
}

TEST_F(ScreenshotTest, NamesHaveTwoDigits) {
    char name[13];
    screenshotName(0, name);
    EXPECT_STREQ(name, "screen00.tga");
    screenshotName(7, name);
    EXPECT_STREQ(name, "screen07.tga");
    screenshotName(98, name);
    EXPECT_STREQ(name, "screen98.tga");
}

TEST_F(ScreenshotTest, TheFirstGapIsFilled) {
    dir.write("screen00.tga", "old");
    dir.write("screen02.tga", "old");
    captureScreenshot(Width, Height);
    EXPECT_EQ(dir.read("screen01.tga").size(), 18u + Width * Height * 3);
    captureScreenshot(Width, Height);
    EXPECT_EQ(dir.read("screen03.tga").size(), 18u + Width * Height * 3);
    EXPECT_EQ(dir.read("screen00.tga"), "old");
    EXPECT_EQ(dir.read("screen02.tga"), "old");
}

TEST_F(ScreenshotTest, WhenAllNamesExistScreen98IsOverwritten) {
    char name[13];
    for (int n = 0; n < ScreenshotNames; ++n) {
        screenshotName(n, name);
        dir.write(name, "old");
    }
    captureScreenshot(Width, Height);
    captureScreenshot(Width, Height);
    EXPECT_EQ(dir.read("screen98.tga").size(), 18u + Width * Height * 3);
    EXPECT_EQ(dir.read("screen97.tga"), "old");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/screen99.tga"));
}

// Root may write anywhere, so the chosen name is made uncreatable by what stands there:
// a directory on screen98.tga, which is taken again when every name exists, or a link on
// screen00.tga into a missing folder, which reads as a free name.
TEST_F(ScreenshotTest, AFileThatCannotBeCreatedWritesNothing) {
    auto everyNameTakenTheLastByADirectory = [this] {
        char name[13];
        for (int n = 0; n < ScreenshotNames - 1; ++n) {
            screenshotName(n, name);
            dir.write(name, "old");
        }
        std::filesystem::create_directory(dir.path() + "/screen98.tga");
    };
    auto aLinkIntoAMissingFolder = [this] {
        std::filesystem::create_symlink(dir.path() + "/missing/screen.tga", dir.path() + "/screen00.tga");
    };
    struct Case {
        const char* what;
        std::function<void()> setUp;
        size_t entries;
    } cases[] = {
        {"every name taken, the last by a directory", everyNameTakenTheLastByADirectory, 99},
        {"a link into a missing folder", aLinkIntoAMissingFolder, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(entry);
        c.setUp();
        const std::map<std::string, std::string> before = folderContents();
        captureScreenshot(Width, Height);  // no crash
        EXPECT_EQ(folderContents(), before);
        EXPECT_EQ(before.size(), c.entries);
    }
}

// A full disk, or a folder where the picture cannot be made, leaves no file at all, and
// the one line on standard error says why.
TEST_F(ScreenshotTest, AFailedWriteLeavesNoFileAndSaysWhy) {
    struct Case {
        const char* what;
        rlim_t limit;
        const char* inTheWay;  // a directory on the temporary name, or null
        std::string message;
    } cases[] = {
        {"a full disk", 4096, nullptr,
         "kvarel: cannot write screen00.tga.tmp: File too large; no screenshot is saved\n"},
        {"no file can be made", RLIM_INFINITY, "screen00.tga.tmp",
         "kvarel: cannot create screen00.tga.tmp: Is a directory; no screenshot is saved\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(entry);
        if (c.inTheWay) std::filesystem::create_directory(c.inTheWay);
        const std::map<std::string, std::string> before = folderContents();
        testing::internal::CaptureStderr();
        {
            CutOffWrites cut(c.limit);
            captureScreenshot(Width, Height);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(folderContents(), before);
    }
}

TEST_F(ScreenshotTest, AnEmptySizeWritesNothing) {
    captureScreenshot(0, Height);
    captureScreenshot(-5, Height);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/screen00.tga"));
}

}  // namespace
