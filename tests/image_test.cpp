// Image loading on a real GL context: JPEG decoding (colour, grey, CMYK) bottom row first,
// extension rules, damaged files and their boxes in order, and the texture parameters.

#include "image/image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gl.h"
#include "support/jpeg_file.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Top row red, green, blue; bottom row white, black, grey.
const Bytes ColourPicture = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};

std::string colourJpeg() { return makeJpeg(3, 2, 3, JCS_RGB, ColourPicture); }

// A 2 x 2 BMP with 24-bit pixels: bottom row red, green; top row blue, white.
std::string smallBmp() {
    // The sizes must agree with the rows added below: 54 bytes of headers plus two rows of 8 bytes
    // make the 70 declared here. Pixel data starts at offset 54.
    Bytes file = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2,
                  0, 0, 0, 1, 0, 24, 0};
    // Fills the rest of the info header with zeros, which leaves the compression field at 0,
    // uncompressed.
    file.resize(54, 0);
    // Pixels are stored blue, green, red, so 0, 0, 255 is red. Each 6-byte row is padded with two
    // zeros, because BMP rows are multiples of 4 bytes.
    Bytes rows = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    file.insert(file.end(), rows.begin(), rows.end());
    return std::string(file.begin(), file.end());
}

// JPEG is lossy, so each channel may be off by up to 8 levels.
void expectNear(const uint8_t* pixel, int r, int g, int b) {
    EXPECT_NEAR(pixel[0], r, 8);
    EXPECT_NEAR(pixel[1], g, 8);
    EXPECT_NEAR(pixel[2], b, 8);
}

// Reads from whichever texture is bound, so it relies on loadTexture leaving its new texture
// bound.
GLint wrapParameter(GLenum which) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
    return value;
}

// Members are destroyed in reverse order, so the scratch directory goes before the GL context.
// Tests write through dir and open the same files by relative path.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test calls GL
        // without a context.
        ASSERT_TRUE(gl.ok());
        dir.write("data/.keep", "");
    }
    GlContext gl;
    ScratchDir dir;
};

}  // namespace

TEST_F(ImageTest, JpegComesOutBottomRowFirst) {
    dir.write("data/colours.jpg", colourJpeg());
    LoadFailure failure;
    RgbImage* image = loadJpegImage("data/colours.jpg", failure);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    // Rows are packed without padding: 3 pixels take 9 bytes, so offset 9 starts the second stored
    // row, which is the picture's top row of red, green, blue.
    const uint8_t* p = image->pixels;
    expectNear(p + 0, 255, 255, 255);
    expectNear(p + 3, 0, 0, 0);
    expectNear(p + 6, 128, 128, 128);
    expectNear(p + 9, 255, 0, 0);
    expectNear(p + 12, 0, 255, 0);
    expectNear(p + 15, 0, 0, 255);
    freeImage(image);
}

TEST_F(ImageTest, GreyAndCmykJpegsBecomeRgb) {
    dir.write("data/grey.jpg", makeJpeg(2, 1, 1, JCS_GRAYSCALE, {40, 200}));
    // Stored as Adobe's tools do, inverted: (255, 0, 255, 255) is magenta, (0, 0, 0, 0) black.
    dir.write("data/cmyk.jpg", makeJpeg(2, 1, 4, JCS_CMYK, {255, 0, 255, 255, 0, 0, 0, 0}));
    LoadFailure failure;
    RgbImage* grey = loadJpegImage("data/grey.jpg", failure);
    ASSERT_NE(grey, nullptr);
    // One grey sample has to fill all three channels, and the second pixel then starts at byte 3.
    expectNear(grey->pixels, 40, 40, 40);
    expectNear(grey->pixels + 3, 200, 200, 200);
    freeImage(grey);
    RgbImage* cmyk = loadJpegImage("data/cmyk.jpg", failure);
    ASSERT_NE(cmyk, nullptr);
    expectNear(cmyk->pixels, 255, 0, 255);
    expectNear(cmyk->pixels + 3, 0, 0, 0);
    freeImage(cmyk);
}

// Every file holds a picture that a decoder can read, so only the name can cause a rejection.
// Letter case does not matter, a second dot is refused even before a good extension, and jpegx
// must not pass as jpeg.
TEST_F(ImageTest, ExtensionChoosesTheDecoder) {
    dir.write("data/rock.JPEG", colourJpeg());
    dir.write("data/grass.jpg", colourJpeg());
    dir.write("data/stone.Bmp", smallBmp());
    dir.write("data/a.b.jpg", colourJpeg());
    dir.write("data/sky.png", colourJpeg());
    dir.write("data/sky", colourJpeg());
    dir.write("data/rock.jpegx", colourJpeg());
    struct Case {
        const char* name;
        int result;
    } cases[] = {{"rock.JPEG", 1}, {"grass.jpg", 1}, {"stone.Bmp", 1}, {"a.b.jpg", 0},
                 {"sky.png", 0},   {"sky", 0},       {"rock.jpegx", 0}};
    MessageBoxLog log;
    LoadFailure failure;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An arbitrary marker value: a rejected name must leave the caller's variable as it was.
        unsigned texture = 12345;
        EXPECT_EQ(loadTexture("data/", c.name, texture, true, failure), c.result);
        if (c.result) {
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(unsigned(bound), texture);
            EXPECT_TRUE(glIsTexture(texture));
        } else {
            EXPECT_EQ(texture, 12345u);
        }
    }
    showLoadFailure(failure);
    // A name rejected for its extension adds no box, unlike a file that is missing or damaged.
    EXPECT_TRUE(log.boxes.empty());
    // A rejected name generated no texture name: the next one follows the last good one.
    GLuint next = 0;
    glGenTextures(1, &next);
    // Three cases load and take names 1 to 3, so a name generated for any rejected file would push
    // this past 4. The count holds only if the context starts with no textures.
    EXPECT_EQ(next, 4u);
}

TEST_F(ImageTest, MissingFilesShowTheirBoxesInOrder) {
    MessageBoxLog log;
    unsigned texture = 7;
    LoadFailure failure;
    // Both loads collect into the same LoadFailure, so the boxes have to come out in the order of
    // the calls.
    EXPECT_EQ(loadTexture("data/", "missing.jpg", texture, true, failure), 0);
    EXPECT_EQ(loadTexture("data/", "missing.bmp", texture, true, failure), 0);
    EXPECT_TRUE(log.boxes.empty());  // the loader only hands its boxes back
    showLoadFailure(failure);
    EXPECT_EQ(texture, 7u);
    // Two failures give three boxes: the JPEG adds its reader's own message before the general
    // one, while the missing BMP adds only the general one.
    ASSERT_EQ(log.boxes.size(), 3u);
    EXPECT_EQ(log.boxes[0].text, "Unable to load JPG File!");
    EXPECT_EQ(log.boxes[0].caption, "Error");
    EXPECT_EQ(log.boxes[0].buttons, ButtonsOk);
    EXPECT_TRUE(log.boxes[0].owned);
    EXPECT_EQ(log.boxes[1].text, "Chyba načítania obrázka.");
    EXPECT_EQ(log.boxes[1].caption, "data/missing.jpg");
    EXPECT_EQ(log.boxes[1].icon, IconError);
    EXPECT_FALSE(log.boxes[1].owned);
    EXPECT_EQ(log.boxes[2].text, "Chyba načítania obrázka.");
    EXPECT_EQ(log.boxes[2].caption, "data/missing.bmp");
    EXPECT_FALSE(log.boxes[2].owned);
}

// A directory named like an image is no file to open, whatever size it reports.
TEST_F(ImageTest, ADirectoryInPlaceOfAnImageTakesTheReadersCannotOpenPath) {
    std::filesystem::create_directories("data/folder.jpg");
    std::filesystem::create_directories("data/folder.bmp");
    MessageBoxLog log;
    unsigned texture = 7;
    LoadFailure failure;
    EXPECT_EQ(loadTexture("data/", "folder.jpg", texture, true, failure), 0);
    EXPECT_EQ(loadTexture("data/", "folder.bmp", texture, true, failure), 0);
    showLoadFailure(failure);
    EXPECT_EQ(texture, 7u);
    // One box more than for missing files: a BMP path that exists but cannot be opened also gets
    // its reader's message.
    ASSERT_EQ(log.boxes.size(), 4u);
    EXPECT_EQ(log.boxes[0].text, "Unable to load JPG File!");
    EXPECT_EQ(log.boxes[0].caption, "Error");
    EXPECT_TRUE(log.boxes[0].owned);
    EXPECT_EQ(log.boxes[1].text, "Chyba načítania obrázka.");
    EXPECT_EQ(log.boxes[1].caption, "data/folder.jpg");
    EXPECT_EQ(log.boxes[2].text, "Failed to open DIB file data/folder.bmp.\n");
    EXPECT_EQ(log.boxes[2].caption, "Error");
    EXPECT_FALSE(log.boxes[2].owned);
    EXPECT_EQ(log.boxes[3].text, "Chyba načítania obrázka.");
    EXPECT_EQ(log.boxes[3].caption, "data/folder.bmp");
}

TEST_F(ImageTest, DamagedJpegsFailWithLibjpegsTextAndTheProcessGoesOn) {
    std::string good = colourJpeg();
    struct Case {
        const char* name;
        std::string content;
        const char* libjpegText;
    } cases[] = {
        {"empty.jpg", "", "Empty input file"},
        {"text.jpg", "not a picture at all", "Not a JPEG file: starts with 0x6e 0x6f"},
        {"header.jpg", good.substr(0, 30), "JPEG datastream contains no image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write(std::string("data/") + c.name, c.content);
        MessageBoxLog log;
        unsigned texture = 7;
        LoadFailure failure;
        // libjpeg's default error handler prints to stderr and ends the process. An empty capture,
        // and a test that is still running, show that neither happens.
        testing::internal::CaptureStderr();
        EXPECT_EQ(loadTexture("data/", c.name, texture, true, failure), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        showLoadFailure(failure);
        EXPECT_EQ(texture, 7u);
        ASSERT_EQ(log.boxes.size(), 2u);
        EXPECT_EQ(log.boxes[0].text, c.libjpegText);
        EXPECT_EQ(log.boxes[0].caption, "Error");
        EXPECT_FALSE(log.boxes[0].owned);
        EXPECT_EQ(log.boxes[1].text, "Chyba načítania obrázka.");
        EXPECT_EQ(log.boxes[1].caption, std::string("data/") + c.name);
    }
}

TEST_F(ImageTest, JpegCutInsideThePictureStillLoadsSilently) {
    std::string good = colourJpeg();
    // Dropping the last 40 bytes removes the end of the compressed data but keeps the headers.
    // libjpeg treats such an early end as a warning, not an error, so the load succeeds, and the
    // warning must not reach stderr or a box.
    dir.write("data/cut.jpg", good.substr(0, good.size() - 40));
    MessageBoxLog log;
    unsigned texture = 0;
    LoadFailure failure;
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadTexture("data/", "cut.jpg", texture, true, failure), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    showLoadFailure(failure);
    EXPECT_TRUE(log.boxes.empty());
}

TEST_F(ImageTest, DamagedBmpsShowTheReadersBoxThenTheLoaders) {
    std::string good = smallBmp();
    struct Case {
        const char* name;
        std::string content;
        const char* readerText;
    } cases[] = {
        {"text.bmp", "not a picture at all", "Unknown DIB file format."},
        {"cut.bmp", good.substr(0, 60), "Image file conversion error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write(std::string("data/") + c.name, c.content);
        MessageBoxLog log;
        unsigned texture = 7;
        LoadFailure failure;
        EXPECT_EQ(loadTexture("data/", c.name, texture, false, failure), 0);
        showLoadFailure(failure);
        EXPECT_EQ(texture, 7u);
        ASSERT_EQ(log.boxes.size(), 2u);
        EXPECT_EQ(log.boxes[0].text, c.readerText);
        EXPECT_EQ(log.boxes[0].caption, "Error");
        EXPECT_EQ(log.boxes[1].text, "Chyba načítania obrázka.");
        EXPECT_EQ(log.boxes[1].caption, std::string("data/") + c.name);
    }
}

// Repeat wins whatever the edge clamp flag says. Without repeat, the flag chooses between
// GL_CLAMP_TO_EDGE and plain GL_CLAMP.
TEST_F(ImageTest, WrapModesFollowRepeatAndEdgeClamp) {
    dir.write("data/stone.bmp", smallBmp());
    struct Case {
        bool repeat;
        bool edgeClamp;
        GLint wrap;
    } cases[] = {{true, true, GL_REPEAT},
                 {true, false, GL_REPEAT},
                 {false, true, GL_CLAMP_TO_EDGE},
                 {false, false, GL_CLAMP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "repeat " << c.repeat << ", edge clamp " << c.edgeClamp);
        // A global that loadTexture consults, so it has to be set before each load.
        EdgeClampSupported = c.edgeClamp;
        unsigned texture = 0;
        LoadFailure failure;
        ASSERT_EQ(loadTexture("data/", "stone.bmp", texture, c.repeat, failure), 1);
        EXPECT_EQ(wrapParameter(GL_TEXTURE_WRAP_S), c.wrap);
        EXPECT_EQ(wrapParameter(GL_TEXTURE_WRAP_T), c.wrap);
        EXPECT_EQ(wrapParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(wrapParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    }
}

TEST_F(ImageTest, TextureHoldsTheImageWithAllMipmapLevels) {
    dir.write("data/stone.bmp", smallBmp());
    unsigned texture = 0;
    LoadFailure failure;
    ASSERT_EQ(loadTexture("data/", "stone.bmp", texture, true, failure), 1);
    GLint format = 0, levelOneWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelOneWidth);
    EXPECT_EQ(format, GL_RGB8);
    // Level 0 is 2 pixels wide, so level 1 is 1 wide; a width of 0 would mean the level was never
    // made.
    EXPECT_EQ(levelOneWidth, 1);
    uint8_t texels[12] = {};
    // With the default pack alignment of 4, each 6-byte row would start on a multiple of 4 and the
    // read would need 14 bytes, more than the 12 in texels.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    // BMP and GL textures both start at the bottom row, so the file's order is kept, with red and
    // blue swapped into RGB. Nothing is lossy here, so the comparison is exact.
    const uint8_t expected[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(texels[i], expected[i]) << i;
}

TEST_F(ImageTest, RowsOfAnyWidthUploadWithoutSkew) {
    // 2 pixels make 6-byte rows, which the default unpack alignment of 4 would misread.
    Bytes picture;
    // Green encodes the row (0, 80, 160, 240) and blue the column (0 or 200), so a shifted row
    // shows up as a wrong colour. Under an alignment of 4, the second row would be read from byte
    // 8 instead of 6.
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 2; ++x)
            picture.insert(picture.end(), {255, uint8_t(row * 80), uint8_t(x * 200)});
    dir.write("data/rows.jpg", makeJpeg(2, 4, 3, JCS_RGB, picture));
    unsigned texture = 0;
    LoadFailure failure;
    ASSERT_EQ(loadTexture("data/", "rows.jpg", texture, true, failure), 1);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);  // put back after the upload
    uint8_t texels[24] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        // Texel rows run from the bottom up: row 0 here is picture row 3, with green 240. Each row
        // is 6 bytes, and the second pixel starts at byte 3.
        expectNear(texels + row * 6, 255, (3 - row) * 80, 0);
        expectNear(texels + row * 6 + 3, 255, (3 - row) * 80, 200);
    }
}
