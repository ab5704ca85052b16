// The loading screen on a real GL context: its view, the slot rules of addLine and setLine,
// and what one redraw draws (text lines and the colour bar), caught in feedback mode.

#include "text/loading_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gl.h"
#include "support/bmp_file.h"
#include "support/feedback.h"
#include "support/test_support.h"
#include "text/bitmap_font.h"

namespace {

struct Vertex {
    float x, y, r, g, b;
};

// Every polygon drawn, as its list of vertices (x, y in window pixels, colour).
std::vector<std::vector<Vertex>> drawnPolygons(const LoadingScreen& screen) {
    std::vector<std::vector<Vertex>> polygons;
    // In feedback mode GL returns the transformed primitives instead of rasterising them, so
    // positions can be checked to fractions of a pixel.
    for (const FeedbackPrimitive& primitive : captureFeedback([&] { screen.redraw(); })) {
        if (primitive.token != GL_POLYGON_TOKEN) continue;
        std::vector<Vertex> polygon;
        for (const FeedbackVertex& v : primitive.vertices) polygon.push_back({v.x, v.y, v.r, v.g, v.b});
        polygons.push_back(polygon);
    }
    return polygons;
}

// The polygon must not be empty, as its first vertex is the starting value.
float lowestY(const std::vector<Vertex>& polygon) {
    float y = polygon[0].y;
    for (const Vertex& v : polygon) y = std::fmin(y, v.y);
    return y;
}

// Position and colour must match in the same vertex, within a hundredth of a pixel and a
// thousandth of a colour step from 0 to 1.
bool hasVertex(const std::vector<std::vector<Vertex>>& polygons, Vertex e) {
    for (const std::vector<Vertex>& polygon : polygons)
        for (const Vertex& v : polygon)
            if (std::fabs(v.x - e.x) < 1e-2f && std::fabs(v.y - e.y) < 1e-2f &&
                std::fabs(v.r - e.r) < 1e-3f && std::fabs(v.g - e.g) < 1e-3f &&
                std::fabs(v.b - e.b) < 1e-3f)
                return true;
    return false;
}

GLint integer(GLenum which, int index = 0) {
    // GL_VIEWPORT writes four values (x, y, width, height), so the array needs all four even when
    // one is wanted.
    GLint values[4] = {};
    glGetIntegerv(which, values);
    return values[index];
}

// The GL context is a member, so it exists before SetUp loads the font and is still there when
// TearDown deletes it.
class LoadingScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        dir.write("data/font.bmp", greyBmp(16, 16, 255));
        font = new BitmapFont();
        LoadFailure failure;
        ASSERT_TRUE(font->load("data/font.bmp", failure));
    }
    void TearDown() override { delete font; }
    GlContext gl{400, 300};
    ScratchDir dir;
    BitmapFont* font = nullptr;
};

}  // namespace

TEST_F(LoadingScreenTest, WindowedViewportIsTheClientAreaAndTheBoxTheConfiguredSize) {
    LoadingScreen screen(testScreenTarget(), *font);
    EXPECT_EQ(integer(GL_VIEWPORT, 2), 400);
    EXPECT_EQ(integer(GL_VIEWPORT, 3), 300);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // Elements 0 and 5 of an orthographic matrix are 2 / width and 2 / height, so they give the
    // size of the text space whatever the viewport is.
    EXPECT_FLOAT_EQ(projection[0], 2 / 800.0f);
    EXPECT_FLOAT_EQ(projection[5], 2 / 600.0f);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    // Starting at -1 lets the first addLine land in slot 0.
    EXPECT_EQ(screen.currentLine, -1);
    EXPECT_EQ(screen.progress, 0);
    for (const std::string& line : screen.lines) EXPECT_TRUE(line.empty());
}

TEST_F(LoadingScreenTest, FullScreenViewportIsTheConfiguredSize) {
    LoadingScreenTarget target = testScreenTarget();
    target.fullscreen = true;
    target.width = 640;
    target.height = 480;
    LoadingScreen screen(target, *font);
    // The window is still 400 x 300, so these sizes can only come from the target.
    EXPECT_EQ(integer(GL_VIEWPORT, 2), 640);
    EXPECT_EQ(integer(GL_VIEWPORT, 3), 480);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 2 / 640.0f);
    EXPECT_FLOAT_EQ(projection[5], 2 / 480.0f);
}

TEST_F(LoadingScreenTest, AddLineWrapsAfterTwentyAndSetLineKeepsTheCurrentLine) {
    LoadingScreen screen(testScreenTarget(), *font);
    for (int i = 0; i < 21; ++i) screen.addLine(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(screen.currentLine, 0);
    EXPECT_EQ(screen.lines[0], "line 20");
    EXPECT_EQ(screen.lines[1], "line 1");
    EXPECT_EQ(screen.lines[19], "line 19");

    struct Case {
        int slot;
        // Slots -1 and 20 lie just outside the range and are written to slot 0; 19 is the last
        // valid one.
        int written;
    } cases[] = {{5, 5}, {-1, 0}, {20, 0}, {19, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // The text names the slot asked for, so the write for 20 cannot pass on what the one for
        // -1 left in slot 0.
        std::string text = "set " + std::to_string(c.slot);
        screen.setLine(text.c_str(), c.slot);
        EXPECT_EQ(screen.lines[c.written], text);
        EXPECT_EQ(screen.currentLine, 0);
    }
}

TEST_F(LoadingScreenTest, RedrawDrawsTheLinesInTheirSlotsAndTheBar) {
    glViewport(0, 0, 400, 300);
    LoadingScreen screen(testScreenTarget(), *font);
    // At progress 0 the bar has no width, so any vertex it gives lies at x = 0, while a glyph
    // would reach to the right of that.
    for (const std::vector<Vertex>& polygon : drawnPolygons(screen))  // no text, no bar at 0
        for (const Vertex& v : polygon) EXPECT_EQ(v.x, 0);

    screen.addLine("AB");
    // Slot 1 stays empty, which shows that a line's height follows from its slot and not from how
    // many lines have text.
    screen.setLine("C", 2);
    screen.progress = 0.5f;
    std::vector<std::vector<Vertex>> polygons = drawnPolygons(screen);
    // Text space 800 x 600 on a 400 x 300 viewport: every unit is half a pixel.
    std::vector<float> glyphBottoms;
    // The bar stands on y = 0 and the text far above it, so a lowest point over 1 picks out the
    // glyphs.
    for (const std::vector<Vertex>& polygon : polygons)
        if (lowestY(polygon) > 1) glyphBottoms.push_back(lowestY(polygon));
    ASSERT_FALSE(glyphBottoms.empty());
    // Slots are 30 units apart, 15 pixels here: slot 0 at 570 / 2 = 285 and slot 2 at 510 / 2 =
    // 255. A glyph at 270 would belong to slot 1.
    for (float y : glyphBottoms) EXPECT_TRUE(std::fabs(y - 285) < 1e-2f || std::fabs(y - 255) < 1e-2f) << y;
    EXPECT_TRUE(hasVertex(polygons, {10, 285, 1, 1, 1}));          // slot 0 at (20, 570)
    EXPECT_TRUE(hasVertex(polygons, {10 + 8.25f, 285, 1, 1, 1}));  // second glyph, 16.5 on
    // The right edge is 12 pixels on but the next glyph starts after 8.25, so neighbouring glyph
    // boxes overlap.
    EXPECT_TRUE(hasVertex(polygons, {10 + 12, 297, 1, 1, 1}));     // 24 units tall
    EXPECT_TRUE(hasVertex(polygons, {10, 255, 1, 1, 1}));          // slot 2 at (20, 510)

    // The bar in configured pixels: half of 800 wide and 30 high.
    EXPECT_TRUE(hasVertex(polygons, {0, 0, 1, 0, 0}));
    // The right edge follows progress: 0.5 * 800 = 400 units, or 200 pixels.
    EXPECT_TRUE(hasVertex(polygons, {200, 0, 0, 1, 0}));
    EXPECT_TRUE(hasVertex(polygons, {200, 15, 0, 0, 1}));
    EXPECT_TRUE(hasVertex(polygons, {0, 15, 0, 1, 0}));

    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // Redraw has to leave the colour white, not the last corner colour of the bar; three
    // components of 1 add up to 3.
    EXPECT_EQ(colour[0] + colour[1] + colour[2], 3);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(LoadingScreenTest, RedrawPaintsTheBarOverBlack) {
    LoadingScreen screen(testScreenTarget(), *font);
    screen.progress = 1;
    screen.redraw();
    // Mesa's software swap leaves the back buffer as drawn, so it can be read after the swap.
    glReadBuffer(GL_BACK);
    unsigned char pixel[3] = {};
    // Pixels are read just inside the corners, where the blended colours are near but not equal to
    // the pure ones, hence the loose limits.
    glReadPixels(1, 1, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    EXPECT_GT(pixel[0], 200);  // red corner at (0, 0)
    EXPECT_LT(pixel[2], 60);
    glReadPixels(398, 13, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    EXPECT_GT(pixel[2], 200);  // blue corner at (width, 30)
    // The middle of the window is above the 15 pixel bar and no line was added, so only the
    // cleared background shows there.
    glReadPixels(200, 150, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
}
