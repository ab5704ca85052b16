// The drape on a Scene made from a copy of the shipped data with a DRAPE section of JPEG
// tiles: drawn from the start and upright in the start view, G between it and the
// ground textures, a tile that cannot be shown dropping the drape with its boxes, and
// every method and view switch drawing it without GL errors.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "format/description.h"
#include "format/jpeg.h"
#include "platform/gl.h"
#include "scene/render_method.h"
#include "scene/scene.h"
#include "support/bmp_file.h"
#include "support/test_support.h"
#include "terrain/terrain.h"

namespace {

struct Rgb {
    int r, g, b;
};

std::string solidJpeg(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 8 * 8; ++i) rgb.insert(rgb.end(), {r, g, b});
    return encodeJpeg(8, 8, rgb.data(), 90);
}

// The shipped grid's west half under a red tile, its east half under a blue one.
const std::vector<DrapeTile> TwoColourDrape = {{"west.jpg", 0, 0, 128, 256}, {"east.jpg", 128, 0, 128, 256}};

class DrapeSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.ok());
        DisplaySettings.fullscreen = false;
        dir.copyData();
        dir.write("data/west.jpg", solidJpeg(255, 0, 0));
        dir.write("data/east.jpg", solidJpeg(0, 0, 255));
    }

    // The shipped description with a DRAPE section before its end.
    void describeDrape(const std::vector<DrapeTile>& tiles) const {
        std::string text = dir.read("data/kvarel.txt");
        std::string section = std::string(DrapeKeyword) + "\n" + std::to_string(tiles.size()) + "\n";
        for (const DrapeTile& tile : tiles)
            section += tile.name + "\n" + std::to_string(tile.column) + "\n" + std::to_string(tile.row) + "\n" +
                       std::to_string(tile.cellsX) + "\n" + std::to_string(tile.cellsZ) + "\n";
        section += std::string(SectionEndKeyword) + "\n";
        const size_t end = text.find(FileEndKeyword);
        ASSERT_NE(end, std::string::npos);
        text.insert(end, section);
        dir.write("data/kvarel.txt", text);
    }

    std::unique_ptr<Scene> loadScene() {
        std::string failure;
        std::unique_ptr<Scene> scene = shellScene(&failure);
        EXPECT_NE(scene, nullptr) << failure << ::testing::PrintToString(boxes.texts());
        return scene;
    }

    // One frame with exactly these keys down and pressed; what its commands decided.
    static FrameDrawing frame(Scene& scene, const std::vector<int>& down = {}) {
        KeyTable keys;
        for (int key : down) keys.keyDown(key);
        InputSnapshot input = keys.snapshot(0, 0);
        const FrameDrawing drawing = scene.applyFrameCommands(input, scene.fps);
        scene.drawScene(drawing, scene.terrainPass);
        glFinish();
        return drawing;
    }

    static std::vector<uint8_t> picture() {
        std::vector<uint8_t> bytes(800 * 600 * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
        return bytes;
    }

    static Rgb pixel(int x, int y) {
        uint8_t bytes[3];
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, bytes);
        return {bytes[0], bytes[1], bytes[2]};
    }

    // The start view looks north (towards -z) over the ground: west on the left.
    static void expectRedWestBlueEast() {
        const Rgb left = pixel(200, 100), right = pixel(600, 100);
        EXPECT_GT(left.r, left.b + 40) << left.r << " " << left.g << " " << left.b;
        EXPECT_GT(right.b, right.r + 40) << right.r << " " << right.g << " " << right.b;
    }

    ScratchDir dir;
    GlContext context{800, 600};
    MessageBoxLog boxes;
};

TEST_F(DrapeSceneTest, DrapeIsDrawnFromTheStartWithWestOnTheLeftOfTheNorthView) {
    describeDrape(TwoColourDrape);
    std::unique_ptr<Scene> scene = loadScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(boxes.boxes.empty()) << ::testing::PrintToString(boxes.texts());
    ASSERT_EQ(scene->terrainTextures.drape.size(), 2u);
    EXPECT_EQ(scene->terrainTextures.drape[0].width, 8);
    EXPECT_EQ(scene->terrainTextures.drape[0].height, 8);
    const FrameDrawing drawing = frame(*scene);
    EXPECT_TRUE(drawing.drape);
    EXPECT_GT(scene->terrainView.trianglesDrawn, 0);
    expectRedWestBlueEast();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrapeSceneTest, GSwitchesBetweenTheDrapeAndTheGroundTexturesAndBack) {
    describeDrape(TwoColourDrape);
    std::unique_ptr<Scene> scene = loadScene();
    ASSERT_NE(scene, nullptr);
    scene->lightingOn = false;  // no turning light: the same view draws the same picture
    scene->fogMode = FogMode::None;
    frame(*scene);
    const std::vector<uint8_t> draped = picture();
    expectRedWestBlueEast();

    EXPECT_FALSE(frame(*scene, {'G'}).drape);
    EXPECT_FALSE(scene->showDrape);
    // The ground textures (sand, grass, earth, rock, snow) are neither red nor blue.
    const Rgb left = pixel(200, 100), right = pixel(600, 100);
    EXPECT_LE(left.r, left.b + 40);
    EXPECT_LE(right.b, right.r + 40);
    EXPECT_NE(picture(), draped);

    EXPECT_TRUE(frame(*scene, {'G'}).drape);
    EXPECT_EQ(picture(), draped);
}

TEST_F(DrapeSceneTest, WithoutADrapeGIsNoCommand) {
    std::unique_ptr<Scene> scene = loadScene();
    ASSERT_NE(scene, nullptr);
    KeyTable keys;
    keys.keyDown('G');
    InputSnapshot input = keys.snapshot(0, 0);
    EXPECT_FALSE(scene->applyFrameCommands(input, scene->fps).drape);
    EXPECT_TRUE(input.pressed('G'));
    EXPECT_TRUE(scene->showDrape);
}

// Each drape that cannot be shown: the load goes on with the ground textures, the boxes
// name the tile and then say that the drape is dropped, and G does nothing.
TEST_F(DrapeSceneTest, ATileThatCannotBeShownDropsTheDrapeWithItsBoxes) {
    GLint largestSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestSide);
    const int wide = largestSide + 1;
    const std::string wideRow(size_t(wide * 3 + 3) / 4 * 4, '\x40');  // padded to four bytes
    struct Case {
        const char* what;
        std::vector<DrapeTile> tiles;
        std::string file;      // the last tile's content, when given
        std::string caption;   // of the box before the last
    } cases[] = {
        {"damaged tile", TwoColourDrape, "not a JPEG", "data/east.jpg"},
        {"missing tile", {{"west.jpg", 0, 0, 128, 256}, {"none.jpg", 128, 0, 128, 256}}, "", "data/none.jpg"},
        {"block past the east edge", {{"west.jpg", 0, 0, 128, 256}, {"east.jpg", 128, 0, 129, 256}}, "",
         "east.jpg"},
        {"block before the north edge", {{"east.jpg", 0, -1, 256, 256}}, "", "east.jpg"},
        {"empty block", {{"east.jpg", 0, 0, 0, 256}}, "", "east.jpg"},
        {"block past every int", {{"east.jpg", 2147483647, 0, 2147483647, 256}}, "", "east.jpg"},
        {"tile wider than the largest texture", {{"wide.bmp", 0, 0, 256, 256}}, bmpFile(wide, 1, wideRow),
         "data/wide.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        dir.copyData("kvarel.txt");
        if (!c.file.empty()) dir.write("data/" + c.tiles.back().name, c.file);
        describeDrape(c.tiles);
        std::unique_ptr<Scene> scene = loadScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_TRUE(scene->terrain->drapeTiles.empty());
        EXPECT_TRUE(scene->terrainTextures.drape.empty());
        ASSERT_GE(boxes.boxes.size(), 2u) << ::testing::PrintToString(boxes.texts());
        EXPECT_EQ(boxes.boxes[boxes.boxes.size() - 2].caption, c.caption);
        EXPECT_EQ(boxes.boxes.back().text, "Prehoz sa nezobrazí, terén má svoje textúry.");
        EXPECT_FALSE(frame(*scene, {'G'}).drape);
        EXPECT_GT(scene->terrainView.trianglesDrawn, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        dir.write("data/east.jpg", solidJpeg(0, 0, 255));
    }
}

// Every method, and in each the wireframe, the cubes, the normals and no culling: the
// drape under its light and fog, red west and blue east, without a GL error.
TEST_F(DrapeSceneTest, EveryMethodAndViewDrawsTheDrapeWithoutGlErrors) {
    describeDrape(TwoColourDrape);
    std::unique_ptr<Scene> scene = loadScene();
    ASSERT_NE(scene, nullptr);
    for (const RenderMethod& method : RenderMethods) {
        SCOPED_TRACE(method.id);
        applyRenderMethod(*scene, method);
        for (int key : {0, int('P'), int('Q'), int('N'), int('C')}) {
            SCOPED_TRACE(key == 0 ? std::string("as set") : std::string(1, char(key)));
            const FrameDrawing drawing = frame(*scene, key == 0 ? std::vector<int>{} : std::vector<int>{key});
            EXPECT_TRUE(drawing.drape);
            EXPECT_GT(scene->terrainView.trianglesDrawn, 0);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            if (key == 0) expectRedWestBlueEast();
            if (key == 'P' || key == 'N' || key == 'C') frame(*scene, {key});  // back as set
        }
    }
}

}  // namespace
