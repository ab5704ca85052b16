// The Scene on a real context: the extension test, construction from the shipped data
// and its failures, the GL state it sets, the viewport and the two projections.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "app/settings.h"
#include "camera/camera.h"
#include "image/image.h"
#include "octree/frustum.h"
#include "platform/gl.h"
#include "scene/scene.h"
#include "skybox/sky_box.h"
#include "support/test_support.h"
#include "terrain/terrain.h"
#include "text/bitmap_font.h"
#include "text/loading_screen.h"

namespace {

// Checks Scene::hasExtension against a table, which needs no GL context, and then the Scene itself
// through the SceneGlTest fixture. The fixture opens a context and copies the data into a scratch
// folder; a test then builds a Scene with shellScene and compares its fields, or the state read
// back from GL, with expected numbers. The failure tests delete a data file first, so the removal
// has to come before shellScene. The resize and projection tests disturb the GL state on purpose
// to show that the Scene sets it again.
TEST(HasExtension, MatchesWholeNamesOnly) {
    // A name counts when a space or an end of the list stands on both sides of it. In
    // "clampGL_ARB_b" the text is there but a letter follows, so the answer is false; a null list
    // and an empty name give false too.
    struct Case {
        const char* list;
        const char* name;
        bool found;
    } cases[] = {
        {"GL_EXT_texture_edge_clamp", "GL_EXT_texture_edge_clamp", true},
        {"GL_ARB_multitexture GL_SGIS_texture_edge_clamp GL_EXT_abgr", "GL_SGIS_texture_edge_clamp", true},
        {"GL_ARB_multitexture GL_SGI_texture_edge_clamp", "GL_SGI_texture_edge_clamp", true},
        {"GL_SGI_texture_edge_clamp ", "GL_SGI_texture_edge_clamp", true},
        {"  GL_SGI_texture_edge_clamp  GL_EXT_abgr", "GL_SGI_texture_edge_clamp", true},
        {"GL_EXT_texture_edge_clamp_plus", "GL_EXT_texture_edge_clamp", false},
        {"XGL_EXT_texture_edge_clamp", "GL_EXT_texture_edge_clamp", false},
        {"GL_SGIS_texture_edge_clamp", "GL_SGI_texture_edge_clamp", false},
        {"GL_EXT_texture_edge", "GL_EXT_texture_edge_clamp", false},
        {"GL_ARB_a GL_EXT_texture_edge_clampGL_ARB_b", "GL_EXT_texture_edge_clamp", false},
        {"", "GL_EXT_texture_edge_clamp", false},
        {nullptr, "GL_EXT_texture_edge_clamp", false},
        {"GL_EXT_abgr", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scene::hasExtension(c.list, c.name), c.found)
            << "'" << (c.list ? c.list : "(null)") << "' / '" << c.name << "'";
}

// The driver's list split on spaces, to check the edge-clamp flag independently.
bool driverHasEdgeClamp() {
    // Needs a current context: without one glGetString returns null, and no string can be built
    // from that.
    std::istringstream words(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    std::set<std::string> names;
    for (std::string word; words >> word;) names.insert(word);
    return names.count("GL_SGIS_texture_edge_clamp") || names.count("GL_SGI_texture_edge_clamp") ||
           names.count("GL_EXT_texture_edge_clamp");
}

// For states of a single value: glGetFloatv writes as many floats as the state has, so a colour or
// a matrix asked for here would run past the variable.
float getFloat(GLenum name) {
    float value = 0;
    glGetFloatv(name, &value);
    return value;
}

// The same limit holds here, which is why GL_VIEWPORT, with its four integers, is read into an
// array by the tests.
int getInt(GLenum name) {
    int value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The tolerance absorbs the rounding of values such as 0.6 and of expected numbers written with
// six digits.
void expectFour(const float* actual, float a, float b, float c, float d, const char* what) {
    EXPECT_NEAR(actual[0], a, 1e-5f) << what;
    EXPECT_NEAR(actual[1], b, 1e-5f) << what;
    EXPECT_NEAR(actual[2], c, 1e-5f) << what;
    EXPECT_NEAR(actual[3], d, 1e-5f) << what;
}

// The Scene is a local of the test body, so it is destroyed before these members, while the
// context its GL objects belong to still exists.
class SceneGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // without a context.
        ASSERT_TRUE(context.ok());
        // The setting is global and outlives a test; windowed mode makes the context's 800 by 600
        // the size that counts.
        DisplaySettings.fullscreen = false;
        dir.copyData();
    }

    ScratchDir dir;
    GlContext context{800, 600};
    MessageBoxLog boxes;
};

TEST_F(SceneGlTest, ConstructionFromTheShippedData) {
    std::string failure;
    std::unique_ptr<Scene> made = shellScene(&failure);
    ASSERT_NE(made, nullptr) << failure << ::testing::PrintToString(boxes.texts());
    Scene& scene = *made;
    EXPECT_TRUE(failure.empty());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(EdgeClampSupported, driverHasEdgeClamp());
    ASSERT_NE(scene.font, nullptr);
    ASSERT_NE(scene.camera, nullptr);
    ASSERT_NE(scene.skyBox, nullptr);
    ASSERT_NE(scene.terrain, nullptr);
    EXPECT_NE(scene.terrainTextures.names, nullptr);
    EXPECT_NE(scene.terrainView.rowSpans, nullptr);

    EXPECT_EQ(scene.fps, 200);
    EXPECT_EQ(scene.fpsTimeSum, 0);
    EXPECT_EQ(scene.fpsFrameCount, 0);
    EXPECT_EQ(scene.fpsShown, 0);
    EXPECT_EQ(scene.clipDistance, 100);
    EXPECT_EQ(scene.lightAngle, 120);
    // The squares 0.225, 0.7 and 0.075 add up to 1, so this is a unit vector. Its horizontal part
    // is 0.5477 long, and x and z are sin 120° and -cos 120° of that, in line with the angle
    // above.
    expectFour(scene.lightVector, 0.474342f, 0.83666f, 0.273861f, 0, "light vector");
    EXPECT_TRUE(scene.lightingOn);
    EXPECT_FALSE(scene.wireframe);
    EXPECT_FALSE(scene.showNormals);
    EXPECT_TRUE(scene.collision);
    EXPECT_TRUE(scene.openGlLighting);
    EXPECT_TRUE(scene.cullFace);
    EXPECT_FALSE(scene.showSkyBox);
    EXPECT_TRUE(scene.rotateLight);
    EXPECT_EQ(scene.fogMode, FogMode::Blending);
    EXPECT_TRUE(scene.camera->changed);
    EXPECT_EQ(scene.viewportWidth, 800);
    EXPECT_EQ(scene.viewportHeight, 600);

    // The vertex colours follow the Scene's light, not the loader's.
    Terrain& terrain = *scene.terrain;
    // A row of cellsX cells has cellsX + 1 vertices, so this picks the vertex in the middle of the
    // grid: with 16 by 16 cells it is 8 * 17 + 8 = 144.
    int vertex = (terrain.cellsZ / 2) * (terrain.cellsX + 1) + terrain.cellsX / 2;
    Vec3 n = terrain.normals[vertex];
    // The cosine between normal and light is cut off at zero, so a slope turned away from the
    // light keeps the ambient part alone.
    float d = std::fmax(0.0f, n.x * 0.474342f + n.y * 0.83666f + n.z * 0.273861f);
    EXPECT_NEAR(terrain.vertexColors[vertex].r, d * scene.lightFactors.diffuse + scene.lightFactors.ambient, 1e-4f);
}

TEST_F(SceneGlTest, InitialGlState) {
    std::unique_ptr<Scene> made = shellScene();
    ASSERT_NE(made, nullptr);
    float v[4];
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(getInt(GL_SHADE_MODEL), GL_SMOOTH);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, v);
    expectFour(v, 0.6f, 0.6f, 0.6f, 0, "clear colour");
    EXPECT_EQ(getFloat(GL_DEPTH_CLEAR_VALUE), 1);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(getInt(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(getInt(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, v);
    expectFour(v, 0.2f, 0.2f, 0.2f, 1, "light-model ambient");
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
    expectFour(v, 0.8f, 0.8f, 0.8f, 1, "light diffuse");
    glGetLightfv(GL_LIGHT0, GL_POSITION, v);
    // A fourth component of 0 makes the light directional: it shines along z from infinitely far
    // away.
    expectFour(v, 0, 0, 1, 0, "light position");
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, v);
    expectFour(v, 1, 1, 1, 1, "material ambient");
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v);
    expectFour(v, 1, 1, 1, 1, "material diffuse");
    glGetFloatv(GL_FOG_COLOR, v);
    expectFour(v, 0.6f, 0.6f, 0.6f, 1, "fog colour");
    EXPECT_EQ(getInt(GL_FOG_MODE), GL_LINEAR);
    EXPECT_EQ(getInt(GL_FOG_HINT), GL_DONT_CARE);
    // Linear fog runs from half the clipping distance of 100 to its end: at 75 the factor is (100
    // - 75) / (100 - 50) = 0.5. The fog colour equals the clear colour, so fully fogged ground
    // matches the background.
    EXPECT_FLOAT_EQ(getFloat(GL_FOG_START), 50);
    EXPECT_FLOAT_EQ(getFloat(GL_FOG_END), 100);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_EQ(getInt(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glGetFloatv(GL_CURRENT_COLOR, v);
    expectFour(v, 1, 1, 1, 1, "current colour");
    // GL keeps an error until it is read, so this last check also covers the calls made before the
    // queries above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The configured 640 by 480 differs from the context's 800 by 600, so the viewport shows which of
// the two initGlState took.
TEST_F(SceneGlTest, InitGlStateSizesFromTheWindowOrTheSettings) {
    std::unique_ptr<Scene> made = shellScene();
    ASSERT_NE(made, nullptr);
    Scene& scene = *made;
    int viewport[4];

    scene.config.width = 640;  // windowed: the client rectangle counts
    scene.config.height = 480;
    scene.initGlState();
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);

    scene.config.fullscreen = true;  // full screen: the configured size counts
    scene.initGlState();
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    EXPECT_EQ(scene.viewportWidth, 640);
    EXPECT_EQ(scene.viewportHeight, 480);
}

TEST_F(SceneGlTest, ResizeSetsTheViewportAndTheConfiguredOrthographicBox) {
    std::unique_ptr<Scene> made = shellScene();
    ASSERT_NE(made, nullptr);
    Scene& scene = *made;
    // These sizes differ from those passed to resize, so the matrix below can be traced to the
    // configuration and not to the viewport.
    scene.config.width = 1000;
    scene.config.height = 500;
    glMatrixMode(GL_MODELVIEW);
    // Moves the matrix away from identity; otherwise the check below would pass even if resize
    // left it alone.
    glTranslatef(1, 2, 3);
    scene.resize(640, 0);

    EXPECT_EQ(scene.viewportWidth, 640);
    EXPECT_EQ(scene.viewportHeight, 0);
    int viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 640);
    // A height of 0 becomes 1 for GL, while the Scene's own field above keeps the 0.
    EXPECT_EQ(viewport[3], 1);

    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    // Matrices are stored by columns. The box runs from 0 to 1000 across: x = 0 gives -1, and x =
    // 1000 gives 1000 * 0.002 - 1 = 1.
    EXPECT_FLOAT_EQ(m[0], 2.0f / 1000);
    EXPECT_FLOAT_EQ(m[5], 2.0f / 500);
    EXPECT_FLOAT_EQ(m[10], -1);
    EXPECT_FLOAT_EQ(m[12], -1);
    EXPECT_FLOAT_EQ(m[13], -1);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Indices 0, 5, 10 and 15 are the diagonal, so this is the identity matrix.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1 : 0) << i;
    EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_MODELVIEW);
}

TEST_F(SceneGlTest, SetPerspectiveUsesTheViewportAndTheClippingDistance) {
    std::unique_ptr<Scene> made = shellScene();
    ASSERT_NE(made, nullptr);
    Scene& scene = *made;
    // The cotangent of half the 45 degree field of view, about 2.414.
    const float f = 1 / std::tan(22.5f * 3.14159265f / 180);
    struct Case {
        int width, height;
        float clip;
    } cases[] = {{800, 600, 100}, {640, 0, 100}, {333, 777, 250.5f}};
    for (const Case& c : cases) {
        scene.resize(c.width, c.height);
        // Switched off so that the check at the end of the loop proves setPerspective turns it on.
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(1, 2, 3);
        scene.setPerspective(c.clip);

        // A height of 0 counts as 1, so the second case has an aspect of 640 instead of a division
        // by zero.
        float aspect = float(c.width) / (c.height == 0 ? 1 : c.height);
        float m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        EXPECT_NEAR(m[0], f / aspect, 1e-5f * f);
        EXPECT_NEAR(m[5], f, 1e-5f);
        // The near plane is at 0.1 and the far plane at the clipping distance: for 100 this is
        // 100.1 / -99.9, about -1.002.
        EXPECT_NEAR(m[10], (c.clip + 0.1f) / (0.1f - c.clip), 1e-5f);
        EXPECT_NEAR(m[14], 2 * c.clip * 0.1f / (0.1f - c.clip), 1e-5f);
        EXPECT_FLOAT_EQ(m[11], -1);
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1 : 0) << i;
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_MODELVIEW);
    }
}

TEST_F(SceneGlTest, AMissingFontStopsAfterTheFont) {
    // The relative path leads into the scratch folder, so the shipped file stays.
    std::remove("data/font.bmp");
    std::string failure;
    EXPECT_EQ(shellScene(&failure), nullptr);  // released without the parts never made
    EXPECT_EQ(failure, "the font did not load");
    // Calling back() on an empty list is undefined, so the test has to stop here if no box came
    // up.
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "Chyba načítania obrázka.");
    EXPECT_EQ(boxes.boxes.back().caption, "data/font.bmp");
}

TEST_F(SceneGlTest, AFailingTerrainLeavesOutTheLastStep) {
    std::remove("data/kvarel.txt");
    std::string failure;
    EXPECT_EQ(shellScene(&failure), nullptr);
    EXPECT_EQ(failure, "the terrain did not load");
    EXPECT_TRUE(boxes.boxes.empty()) << "a missing file has no message of its own";
}

TEST_F(SceneGlTest, AFailingSkyBoxStillLoadsTheTerrain) {
    std::remove("data/sky_box_jpg.dxf");
    std::string failure;
    EXPECT_EQ(shellScene(&failure), nullptr);
    EXPECT_EQ(failure, "the sky box did not load") << "the terrain loads all the same";
    EXPECT_TRUE(boxes.boxes.empty()) << "a missing file has no message of its own";
}

}  // namespace
