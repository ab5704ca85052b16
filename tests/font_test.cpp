// The bitmap font on a real GL context: its texture and 256 lists, the text-mode state, and
// the glyph quads and texture coordinates that print calls produce, caught in feedback mode.

#include "text/bitmap_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "image/image.h"
#include "platform/gl.h"
#include "support/bmp_file.h"
#include "support/feedback.h"
#include "support/test_support.h"

namespace {

// One vertex as feedback mode returns it: x and y in window pixels after all transforms, s and t
// the texture coordinates there.
struct Corner {
    float x, y, s, t;
};

// The distinct corners of every polygon drawn, in drawing order (a quad may come
// back split into triangles, so shared corners are kept once).
template <typename Draw>
std::vector<Corner> drawnCorners(Draw draw) {
    std::vector<Corner> corners;
    for (const FeedbackPrimitive& primitive : captureFeedback(draw)) {
        if (primitive.token != GL_POLYGON_TOKEN) continue;
        for (const FeedbackVertex& v : primitive.vertices) {
            Corner c = {v.x, v.y, v.s, v.t};
            bool known = false;
            // Only the position decides whether a corner is known, so two glyphs sharing a corner
            // position would lose one. The tests' glyphs overlap without that: 16 wide and 11
            // apart, they have edges at 22 and 38, then 33 and 49.
            for (const Corner& k : corners)
                known = known || (std::fabs(k.x - c.x) < 1e-3f && std::fabs(k.y - c.y) < 1e-3f);
            if (!known) corners.push_back(c);
        }
    }
    return corners;
}

// The four corners of one glyph quad at (x, y) of the given size, with glyph n's cell.
void expectGlyph(const std::vector<Corner>& corners, float x, float y, float size, int glyph) {
    // The texture is a grid of 16 by 16 cells, with glyph 0 at the top left and t falling row by
    // row. Glyph 33 is column 1, row 2: u = 0.0625, v = 0.875 at its top edge and 0.8125 at its
    // bottom.
    float u = (glyph % 16) / 16.0f;
    float v = 1 - (glyph / 16) / 16.0f;
    const Corner expected[4] = {{x, y, u, v - 1 / 16.0f},
                                {x + size, y, u + 1 / 16.0f, v - 1 / 16.0f},
                                {x + size, y + size, u + 1 / 16.0f, v},
                                {x, y + size, u, v}};
    // Corners are matched in any order, and extra ones go unnoticed here, which is why the callers
    // also check the total of 8.
    for (const Corner& e : expected) {
        bool found = false;
        for (const Corner& c : corners)
            found = found || (std::fabs(c.x - e.x) < 1e-3f && std::fabs(c.y - e.y) < 1e-3f &&
                              std::fabs(c.s - e.s) < 1e-5f && std::fabs(c.t - e.t) < 1e-5f);
        EXPECT_TRUE(found) << "glyph " << glyph << " corner (" << e.x << ", " << e.y << ") tex ("
                           << e.s << ", " << e.t << ")";
    }
}

// For state that is a single value; a query returning several would write past the one variable.
GLint integer(GLenum which) {
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

// Gives each test a fresh context and a scratch folder with a small font image. Viewport and
// context are both 800 by 600, so a unit of text space is one window pixel and the expected
// corners can be written in pixels. A failed assertion in SetUp keeps the test body from running.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        dir.write("data/font.bmp", greyBmp(32, 32, 128));
        glViewport(0, 0, 800, 600);
        glEnable(GL_TEXTURE_2D);
    }
    GlContext gl{800, 600};
    ScratchDir dir;
};

}  // namespace

TEST_F(FontTest, MakesAClampedSingleLevelTextureAnd256Lists) {
    // The wrap mode expected below is plain GL_CLAMP even with this flag on.
    EdgeClampSupported = true;
    MessageBoxLog log;
    BitmapFont font;
    LoadFailure failure;
    EXPECT_TRUE(font.load("data/font.bmp", failure));
    showLoadFailure(failure);
    EXPECT_TRUE(log.boxes.empty());
    ASSERT_NE(font.listBase, 0u);
    for (unsigned n = 0; n < 256; ++n) EXPECT_TRUE(glIsList(font.listBase + n)) << n;
    // The context is new, so a list just past the block could only come from the font reserving
    // too many.
    EXPECT_FALSE(glIsList(font.listBase + 256));

    glBindTexture(GL_TEXTURE_2D, font.texture);
    GLint value = 0;
    for (GLenum parameter : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
        glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        EXPECT_EQ(value, GL_LINEAR);
    }
    for (GLenum parameter : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
        glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        EXPECT_EQ(value, GL_CLAMP);
    }
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 32);
    // Width 0 means that level 1 was never defined; the GL_LINEAR minifying filter needs no
    // mipmaps.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 0);
}

TEST_F(FontTest, MissingOrBrokenImageFailsWithoutLists) {
    // Two bytes only: the file exists and opens, but ends before any complete header.
    dir.write("data/broken.bmp", "BM");
    struct Case {
        const char* path;
        // The messages in the order they are shown: a missing file gives one, an unreadable one
        // gives the reader's reason first.
        std::vector<std::string> texts;
    } cases[] = {
        {"data/none.bmp", {"Chyba načítania obrázka."}},
        {"data/broken.bmp", {"Unknown DIB file format.", "Chyba načítania obrázka."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MessageBoxLog log;
        {
            // The inner scope destroys the font before the log is read, so cleaning up after a
            // failed load is exercised too.
            BitmapFont font;
            LoadFailure failure;
            EXPECT_FALSE(font.load(c.path, failure));
            showLoadFailure(failure);
            EXPECT_EQ(font.listBase, 0u);
            EXPECT_EQ(font.texture, 0u);
        }
        EXPECT_EQ(log.texts(), c.texts);
        EXPECT_EQ(log.boxes.back().caption, c.path);
        EXPECT_EQ(log.boxes.back().icon, IconError);
        EXPECT_FALSE(log.boxes.back().owned);
    }
}

TEST_F(FontTest, TextModeSetsAndRestoresItsState) {
    BitmapFont font;
    LoadFailure failure;
    ASSERT_TRUE(font.load("data/font.bmp", failure));
    // The starting state is the opposite of what text mode sets: no texture bound, depth test on,
    // identity projection. A begin2D or end2D that did nothing would therefore fail the checks.
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    font.begin2D();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_COLOR);
    EXPECT_EQ(unsigned(integer(GL_TEXTURE_BINDING_2D)), font.texture);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    // Each stack starts at depth 1 in a new context, so 2 means exactly one push on each.
    EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), 2);
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), 2);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // The matrix is column-major: 0 and 5 are the scales, 12 and 13 the shifts. It maps 0 to 800
    // onto -1 to 1, as 800 * 2 / 800 - 1 = 1, and the height of 600 likewise.
    EXPECT_FLOAT_EQ(projection[0], 2 / 800.0f);
    EXPECT_FLOAT_EQ(projection[5], 2 / 600.0f);
    EXPECT_FLOAT_EQ(projection[10], -1);
    EXPECT_FLOAT_EQ(projection[12], -1);
    EXPECT_FLOAT_EQ(projection[13], -1);
    font.end2D();

    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), 1);
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), 1);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // The identity's 1 is back in place of 2 / 800, so the saved projection was popped.
    EXPECT_FLOAT_EQ(projection[0], 1);
}

TEST_F(FontTest, PrintPlacesGlyphQuadsByColumnAndRow) {
    BitmapFont font;
    LoadFailure failure;
    ASSERT_TRUE(font.load("data/font.bmp", failure));
    std::vector<Corner> corners = drawnCorners([&] {
        font.begin2D();
        font.print(2, 3, "A!", 0);  // glyphs 33 and 1 of set 0
        font.end2D();
    });
    EXPECT_EQ(corners.size(), 8u);
    // Columns are 11 pixels wide and rows 16 high, counted down from 584: column 2 gives x = 22,
    // row 3 gives y = 584 - 48 = 536. The next glyph starts 11 further on, at 33.
    expectGlyph(corners, 22, 536, 16, 'A' - 32);
    expectGlyph(corners, 33, 536, 16, '!' - 32);

    corners = drawnCorners([&] {
        font.begin2D();
        font.print(0, 0, "A", 1);  // glyph 96 + 65 of set 1, the top line of the window
        font.print(0, 36, "A", 7);  // sets above 1 count as 1; row 36 is the lowest
        font.end2D();
    });
    EXPECT_EQ(corners.size(), 8u);
    expectGlyph(corners, 0, 584, 16, 96 + 'A');
    expectGlyph(corners, 0, 8, 16, 96 + 'A');
}

TEST_F(FontTest, BytesAreSignedAndListsOutsideTheFontDrawNothing) {
    BitmapFont font;
    LoadFailure failure;
    ASSERT_TRUE(font.load("data/font.bmp", failure));
    std::vector<Corner> corners = drawnCorners([&] {
        font.begin2D();
        // The literal is split because A is a hex digit and would otherwise join the escape. The
        // code maps to 20 - 32 = -12, before the first list; calling an undefined list does
        // nothing, not even advance, so the A stays at x = 0.
        font.print(0, 0, "\x14" "A", 0);  // code 20 of set 0 calls no list of the font
        // Read as unsigned, the byte would be 193 and 96 + 193 = 289 would lie past the 256 lists,
        // drawing nothing.
        font.print(0, 10, "\xC1", 1);  // byte -63 of set 1 is glyph 96 - 63
        font.end2D();
    });
    EXPECT_EQ(corners.size(), 8u);
    expectGlyph(corners, 0, 584, 16, 'A' - 32);
    expectGlyph(corners, 0, 424, 16, 33);
}

TEST_F(FontTest, PrintScaledScalesGlyphsAndTheirAdvance) {
    BitmapFont font;
    LoadFailure failure;
    ASSERT_TRUE(font.load("data/font.bmp", failure));
    std::vector<Corner> corners = drawnCorners([&] {
        font.begin2D();
        // The position is in pixels here, not columns and rows. A scale of 1.5 makes the glyph 24
        // wide and the advance 16.5, which puts the B at 36.5.
        font.printScaled(20, 540, "AB", 1, 1.5f, 1.5f);
        font.end2D();
    });
    EXPECT_EQ(corners.size(), 8u);
    expectGlyph(corners, 20, 540, 24, 96 + 'A');
    expectGlyph(corners, 36.5f, 540, 24, 96 + 'B');
}
