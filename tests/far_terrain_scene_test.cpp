// The far terrain drawn by the Scene on the shipped landscape: U switches it, the near
// terrain's pixels stay exactly as without it, no sky shows inside the silhouette the
// full grid makes, and every method draws it without GL errors.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "camera/camera.h"
#include "platform/gl.h"
#include "render/blending_fog.h"
#include "scene/scene.h"
#include "support/shipped_scene.h"
#include "terrain/terrain.h"

namespace {

// A sky colour no terrain method makes.
const uint8_t Sky[3] = {255, 0, 255};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::vector<float> depth;

    bool sky(int x, int y) const {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return p[0] == Sky[0] && p[1] == Sky[1] && p[2] == Sky[2];
    }
};

struct Pose {
    Vec3 position;
    Vec3 forward;
};

class FarTerrainSceneTest : public ShippedSceneTest {
protected:
    void SetUp() override {
        ShippedSceneTest::SetUp();
        ASSERT_TRUE(context->ok());
        Scene& s = *scene;
        s.lightingOn = true;
        s.openGlLighting = true;
        s.rotateLight = false;
        s.wireframe = false;
        s.showNormals = false;
        s.showSkyBox = false;
        s.cullFace = true;
        s.collision = false;
        s.fogMode = FogMode::None;
        s.farTerrain = false;
        s.clipDistance = 100;
        glDisable(GL_FOG);
        glClearColor(Sky[0] / 255.0f, Sky[1] / 255.0f, Sky[2] / 255.0f, 0);
    }
    void TearDown() override {
        scene->farTerrain = false;
        scene->clipDistance = 100;
        scene->collision = true;
        scene->rotateLight = true;
        scene->fogMode = FogMode::Blending;
        scene->camera->reset();
        scene->camera->changed = true;
        glClearColor(FogGrey, FogGrey, FogGrey, 0);
    }

    // The frame from `pose` with U as given, read back before the overlay's text.
    static Picture draw(const Pose& pose, bool far, float clipDistance) {
        Scene& s = *scene;
        Camera& camera = *s.camera;
        camera.position = pose.position;
        camera.forward = normalize(pose.forward);
        camera.right = normalize(cross(camera.forward, {0, 1, 0}));
        camera.up = cross(camera.right, camera.forward);
        camera.changed = true;
        s.farTerrain = far;
        s.clipDistance = clipDistance;
        press({});
        InputSnapshot input = keys.snapshot(0, 0);
        const FrameDrawing drawing = s.applyFrameCommands(input, 10);
        s.drawScene(drawing, s.terrainPass);
        keys.takeBack(input);
        Picture picture;
        picture.width = s.viewportWidth;
        picture.height = s.viewportHeight;
        picture.rgb.resize(size_t(picture.width) * picture.height * 3);
        picture.depth.resize(size_t(picture.width) * picture.height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, picture.width, picture.height, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
        glReadPixels(0, 0, picture.width, picture.height, GL_DEPTH_COMPONENT, GL_FLOAT, picture.depth.data());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return picture;
    }

    // High over the south edge looking north over the whole landscape, low in the
    // south-west corner along the diagonal, and at the start pose.
    static std::vector<Pose> poses() {
        return {{{0, 60, 140}, {0, -0.5f, -1}}, {{-110, 40, 110}, {1, -0.15f, -1}}, {{0, 20, 8}, {0, -0.2f, -1}}};
    }
};

TEST_F(FarTerrainSceneTest, UTogglesTheFarTerrainAndDrawsItsTriangles) {
    press({'U'});
    frame(100);
    EXPECT_TRUE(scene->farTerrain);
    press({});
    scene->clipDistance = 40;
    scene->camera->changed = true;
    frame(100);
    EXPECT_FALSE(scene->farChunks.empty());
    press({'U'});
    frame(100);
    EXPECT_FALSE(scene->farTerrain);
}

// With fog off the near terrain is drawn over a cleared depth buffer as without the far
// terrain: its pixels are the same bytes, and the far terrain fills only the rest.
TEST_F(FarTerrainSceneTest, NearTerrainPixelsStayTheSameWithU) {
    for (const Pose& pose : poses()) {
        const Picture without = draw(pose, false, 100);
        const Picture with = draw(pose, true, 100);
        long near = 0, different = 0, filled = 0;
        for (int y = 0; y < without.height; y++) {
            for (int x = 0; x < without.width; x++) {
                const size_t i = size_t(y) * without.width + x;
                if (without.depth[i] < 1) {
                    near++;
                    if (!std::equal(&without.rgb[i * 3], &without.rgb[i * 3 + 3], &with.rgb[i * 3])) different++;
                } else if (!with.sky(x, y)) {
                    filled++;
                }
            }
        }
        EXPECT_GT(near, 0);
        EXPECT_EQ(different, 0);
        EXPECT_GT(filled, 0) << "the far terrain drew nothing beyond the clipping distance";
    }
}

// The full grid drawn as one mesh (the clipping distance past the whole landscape) makes
// the silhouette; the near terrain to 30 units and the far chunks beyond must fill it.
// Pixels within the error bound of its outline may go either way. A coarse bound opens
// cracks of several pixels between chunks of different levels, which the skirts close.
TEST_F(FarTerrainSceneTest, NoSkyShowsInsideTheFullGridsSilhouette) {
    for (int bound : {1, 6}) {
        scene->farErrorPixels = float(bound);
        scene->farCache.clear();
        for (const Pose& pose : poses()) {
            const Picture full = draw(pose, false, 1000);
            const Picture lod = draw(pose, true, 30);
            long inside = 0, holes = 0;
            for (int y = bound; y + bound < full.height; y++) {
                for (int x = bound; x + bound < full.width; x++) {
                    bool interior = true;
                    for (int dy = -bound; dy <= bound && interior; dy++)
                        for (int dx = -bound; dx <= bound && interior; dx++) interior = !full.sky(x + dx, y + dy);
                    if (!interior) continue;
                    inside++;
                    if (lod.sky(x, y)) holes++;
                }
            }
            EXPECT_GT(inside, 1000);
            EXPECT_EQ(holes, 0) << "bound " << bound << " px, pose at " << pose.position.x << ", "
                                << pose.position.y << ", " << pose.position.z;
        }
    }
    scene->farErrorPixels = 1;
    scene->farCache.clear();
}

// Every shading and fog method, with the drape's switch and wireframe, over the far
// terrain: no GL error, and the triangles counted.
TEST_F(FarTerrainSceneTest, EveryMethodDrawsTheFarTerrain) {
    const Pose pose = poses()[0];
    for (bool lighting : {false, true}) {
        for (bool glLight : {false, true}) {
            for (FogMode fog : {FogMode::None, FogMode::OpenGl, FogMode::Blending}) {
                scene->lightingOn = lighting;
                scene->openGlLighting = glLight;
                scene->fogMode = fog;
                if (fog == FogMode::OpenGl) glEnable(GL_FOG);
                const Picture picture = draw(pose, true, 30);
                EXPECT_GT(scene->terrainView.trianglesDrawn, farChunkTriangles());
                glDisable(GL_FOG);
            }
        }
    }
    scene->wireframe = true;
    draw(pose, true, 30);
    scene->wireframe = false;
}

// X with + for a second doubles the heights once the keys are let go; the collision
// puts the eye back one unit above the new ground, and the far chunks follow.
TEST_F(FarTerrainSceneTest, XWithPlusMakesTheHeightsTallerOnceLetGo) {
    Scene& s = *scene;
    s.collision = true;
    const size_t probe = size_t(100) * (s.terrain->cellsX + 1) + 128;
    const float before = s.terrain->vertices[probe].y;
    const float rootTop = s.chunkTree.chunks[0].highest[1];
    const float clip = s.clipDistance;
    press({'X', KeyAdd});
    for (int i = 0; i < 10; i++) frame(100);
    EXPECT_EQ(s.terrain->vertices[probe].y, before) << "rebuilt while the keys are held";
    EXPECT_EQ(s.clipDistance, clip) << "+ with X is no clipping-distance command";
    press({});
    frame(100);
    EXPECT_NEAR(s.heightFactor, 2, 0.01);
    EXPECT_NEAR(s.terrain->vertices[probe].y, 2 * before, 0.05f * before + 0.01f);
    EXPECT_GT(s.chunkTree.chunks[0].highest[1], 1.9f * rootTop);
    const Vec3 eye = s.camera->position;
    EXPECT_FLOAT_EQ(eye.y, s.terrain->terrainHeightAt(eye.x, eye.z) + 1);

    // Held on, the heights stop at 256 times the description's.
    press({'X', KeyAdd});
    for (int i = 0; i < 10; i++) frame(2000);
    EXPECT_EQ(s.heightFactor, 256);

    s.heightFactor = 1;  // back to the description's heights for the other tests
    press({});
    frame(100);
    EXPECT_EQ(s.terrain->vertices[probe].y, before);
}

}  // namespace
