// The display's message line on a real context with the shipped data and a clock that
// only the test advances: the latest message stands in the bottom row for three seconds
// of frames, in the help page's language where it has a Slovak text, never in a
// screenshot of its own frame; a message said before the Scene is shown by its first
// frame, and a Scene made again does not show an old one once more.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/gl.h"
#include "scene/messages.h"
#include "scene/scene.h"
#include "support/shipped_scene.h"
#include "support/test_support.h"

namespace {

// The bottom row's glyph quads: y from 8 to 24 of the 800 x 600 window, which is the text space.
const int RowBottom = 8;
const int RowHeight = 16;
const int ColumnWidth = 11;

// A pixel of the line's yellow: the band under it darkens the grey sky and the terrain,
// which then have no such red over blue.
bool yellowish(unsigned char red, unsigned char green, unsigned char blue) {
    return red > 150 && green > 110 && red > blue + 80;
}

// The right end of the line's ink in the bottom row, in pixels, or -1 without ink.
// `rgb` holds the row's 800 x 16 pixels, bottom line first.
int inkEnd(const std::vector<unsigned char>& rgb, int stride, int redAt, int blueAt) {
    int end = -1;
    for (int y = 0; y < RowHeight; ++y)
        for (int x = 0; x < 800; ++x) {
            const unsigned char* p = &rgb[(size_t(y) * 800 + x) * stride];
            if (yellowish(p[redAt], p[1], p[blueAt]) && x > end) end = x;
        }
    return end;
}

int shownInkEnd() {
    std::vector<unsigned char> rgb(800 * RowHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, RowBottom, 800, RowHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return inkEnd(rgb, 3, 0, 2);
}

// The same row of a written screenshot, whose pixels are blue, green, red, bottom line first.
int screenshotInkEnd(const std::string& tga) {
    const size_t from = 18 + size_t(RowBottom) * 800 * 3;
    std::vector<unsigned char> rgb(tga.begin() + long(from), tga.begin() + long(from + 800 * RowHeight * 3));
    return inkEnd(rgb, 3, 2, 0);
}

// The column of the last glyph of a line whose ink ends at pixel `end`: the glyphs
// advance by 11 and stand in quads 16 wide.
int lastColumn(int end) { return end / ColumnWidth; }

class MessageLineTest : public ShippedSceneTest {
protected:
    void SetUp() override {
        ShippedSceneTest::SetUp();
        ASSERT_TRUE(context->ok());
        std::remove("screen00.tga");
        // Frames enough that any line an earlier test left has run out.
        for (int i = 0; i < 10; ++i) frame(400);
    }
    void TearDown() override { std::remove("screen00.tga"); }
};

}  // namespace

TEST_F(MessageLineTest, TheLatestMessageStandsForThreeSecondsOfFramesInTheHelpPagesLanguage) {
    struct Case {
        const char* what;
        bool english;
        bool screenshot;          // the message is the screenshot's, said in its frame
        std::string english_text; // otherwise said just before the frame
        std::string slovak_text;
        int length;               // of the text the line shows
    };
    const Case cases[] = {
        {"the screenshot, in English", true, true, "", "", int(std::strlen("screenshot saved in screen00.tga"))},
        {"the screenshot, in Slovak", false, true, "", "",
         int(std::strlen("snimka obrazovky ulozena do screen00.tga"))},
        {"no Slovak text: English in Slovak too", false, false, "a message in English only", "", 25},
        {"a short Slovak text for a long English one", false, false, "a long message in English", "kratka", 6},
        {"bytes outside the font stand as question marks", true, false, "caf\xc3\xa9", "", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->config.english = c.english;
        frame(400);
        ASSERT_EQ(shownInkEnd(), -1) << "no line before the message";

        if (c.screenshot) {
            // Taken while an earlier message is on the line.
            say("an earlier message");
            frame(400);
            press({'S'});
        } else {
            say(c.english_text, c.slovak_text);
        }
        frame(400);
        press({});
        const int end = shownInkEnd();
        EXPECT_EQ(lastColumn(end), c.length - 1) << "ink ends at " << end;
        if (c.screenshot) {
            std::string shot = dir->read("screen00.tga");
            ASSERT_EQ(shot.size(), 18u + 800 * 600 * 3);
            EXPECT_EQ(screenshotInkEnd(shot), -1) << "the screenshot of the same frame holds no line";
            std::remove("screen00.tga");
        }

        // 0.4 s after it was said, 0.8 s, ... 2.8 s: still there; 3.2 s: gone, and stays gone.
        for (int i = 1; i <= 7; ++i) {
            frame(400);
            EXPECT_EQ(lastColumn(shownInkEnd()), c.length - 1) << "after " << 400 * i << " ms";
        }
        frame(400);
        EXPECT_EQ(shownInkEnd(), -1) << "after 3.2 s";
        frame(400);
        EXPECT_EQ(shownInkEnd(), -1);
    }
}

TEST_F(MessageLineTest, ANewerMessageTakesTheLineAndItsThreeSeconds) {
    say("the first message, the longer one");
    frame(400);
    for (int i = 0; i < 5; ++i) frame(400);  // 2 s
    say("the second");
    frame(400);
    EXPECT_EQ(lastColumn(shownInkEnd()), int(std::strlen("the second")) - 1);
    for (int i = 0; i < 7; ++i) frame(400);  // 2.8 s of the second, 5 s of the first
    EXPECT_EQ(lastColumn(shownInkEnd()), int(std::strlen("the second")) - 1);
    frame(400);
    EXPECT_EQ(shownInkEnd(), -1);
}

TEST_F(MessageLineTest, AMessageSaidBeforeTheSceneIsShownByItsFirstFrameButNotByTheNextScene) {
    delete scene;
    say("said while no Scene was there");
    scene = shellScene().release();
    ASSERT_NE(scene, nullptr);
    frame(5000);  // the first frame measures the whole load
    EXPECT_EQ(lastColumn(shownInkEnd()), int(std::strlen("said while no Scene was there")) - 1);

    delete scene;
    scene = shellScene().release();
    ASSERT_NE(scene, nullptr);
    frame(5000);
    EXPECT_EQ(shownInkEnd(), -1) << "a Scene made again shows no old message";
}
