// drawFrame on a real context with the shipped data: the key commands, consumed and
// held, the fog cycle, the clipping distance, the lighting factors, the light
// rotation, and the overlay's frame timing; the CPU colours and blending-fog factors
// of cells that come into view, and the selection that follows one made under T.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/shell.h"
#include "camera/camera.h"
#include "platform/gl.h"
#include "render/blending_fog.h"
#include "scene/scene.h"
#include "support/shipped_scene.h"
#include "support/test_support.h"
#include "terrain/terrain.h"

namespace {

// Runs whole frames through drawFrame with chosen keys and a fake clock, then reads the scene, the
// key table and the GL state. SetUp brings the shared scene to one known state and draws a frame,
// so a case starts with the visible cells already selected. From there press replaces the set of
// held keys, frame moves the clock and draws, and the expectations look at what changed. SetUp
// does not restore everything: the clipping rate and the camera's speed are put back by the cases
// that change them. The later helpers recompute fog factors and compare them with those the frames
// maintained.
class FrameTest : public ShippedSceneTest {
protected:
    // Every test starts from the initial switches, factors and pose at 10 fps.
    void SetUp() override {
        ShippedSceneTest::SetUp();
        ASSERT_TRUE(context->ok());
        Scene& s = *scene;
        s.lightingOn = true;
        s.wireframe = false;
        s.showNormals = false;
        s.collision = true;
        s.openGlLighting = true;
        s.cullFace = true;
        s.showSkyBox = false;
        s.rotateLight = true;
        s.fogMode = FogMode::Blending;
        // fogMode is written directly above, not through F, so the GL switch that goes with the
        // mode has to be put right by hand.
        glDisable(GL_FOG);
        s.clipDistance = 100;
        s.lightAngle = 120;
        s.lightFactors = LightFactors();
        s.camera->reset();
        s.camera->changed = true;
        frame(10);
    }

    // One frame whose rates divide by `rate`, lasting 1 / rate on the clock.
    static void frame(float rate) {
        // The frame divides its rates by the fps it finds, so this comes before the draw. The
        // ticks move by the same time because the frame also measures itself: a rate of 10 adds
        // 100 ms, 0.05 adds 20000 ms.
        scene->fps = rate;
        FakeTicks += static_cast<int64_t>(std::lround(1000 / rate));
        drawFrame();
    }

    // Whether the frame marked the view changed: only then does it reselect the
    // visible cells, which refills row lists emptied beforehand.
    static bool frameMarksChange(const std::vector<int>& keys) {
        press(keys);
        scene->camera->changed = false;
        const int rows = scene->terrain->cellsZ;
        std::vector<CellSpan>* rowSpans = scene->terrainView.rowSpans;
        for (int r = 0; r < rows; ++r) rowSpans[r].clear();
        frame(10);
        for (int r = 0; r < rows; ++r)
            if (!rowSpans[r].empty()) return true;
        // A reselection that finds no cell in view also ends here, so the camera must face some
        // terrain for the answer to mean anything.
        return false;
    }

    // F to no fog, a flight of 20 frames with `flight` held, a stop, and F twice back to
    // blending fog without a camera change. Turning round brings cells behind the start
    // pose into view.
    static void flyOutsideBlendingFog(const std::vector<int>& flight) {
        press({'F'});
        frame(10);
        press(flight);
        for (int i = 0; i < 20; i++) frame(10);
        // The release gets a frame of its own, so the two F frames that follow see a standing
        // camera.
        press({});
        frame(10);
        // None to OpenGl, then OpenGl to Blending. F is consumed each time, so each step needs its
        // own press.
        press({'F'});
        frame(10);
        press({'F'});
        frame(10);
    }
};

TEST_F(FrameTest, ConsumedTogglesActOnceAndTakeTheirKey) {
    struct Toggle {
        int key;
        bool Scene::*field;
    } toggles[] = {
        {'K', &Scene::collision}, {'V', &Scene::showSkyBox}, {'L', &Scene::lightingOn},
        {'P', &Scene::wireframe}, {'N', &Scene::showNormals}, {'C', &Scene::cullFace},
        {'T', &Scene::rotateLight}, {'B', &Scene::openGlLighting},
    };
    for (const Toggle& t : toggles) {
        // The starting value is read, not assumed: showSkyBox, wireframe and showNormals start
        // off, the others on.
        bool before = scene->*t.field;
        press({t.key});
        frame(10);
        EXPECT_EQ(scene->*t.field, !before) << char(t.key);
        EXPECT_FALSE(keys.pressed(t.key)) << char(t.key) << " is consumed";
        frame(10);
        EXPECT_EQ(scene->*t.field, !before) << char(t.key) << " acts once";
        // Each switch is put back before the next one is tried. B depends on this, as it is read
        // only while lighting is on.
        press({t.key});
        frame(10);
        EXPECT_EQ(scene->*t.field, before) << char(t.key) << " back";
    }
}

TEST_F(FrameTest, HeldKeysStayDown) {
    const int heldKeys[] = {'O', 'Y', 'Q', 'H', 'A', 'D', 'E', 'J', 'M', 'Z', 'W', KeyShift, KeyControl};
    for (int key : heldKeys) {
        press({key});
        frame(10);
        EXPECT_TRUE(keys.pressed(key)) << key;
    }
}

TEST_F(FrameTest, BIsReadOnlyWhileLightingIsOn) {
    scene->lightingOn = false;
    press({'B'});
    frame(10);
    EXPECT_TRUE(scene->openGlLighting);
    EXPECT_TRUE(keys.pressed('B')) << "not consumed while lighting is off";
    frame(10);
    EXPECT_TRUE(keys.pressed('B')) << "nor in the next frame, while it is down";
    keys.keyDown('L');  // with B still down: lighting comes on and B acts in the same frame
    frame(10);
    EXPECT_TRUE(scene->lightingOn);
    // This holds because L is handled before B within a frame. The other way round, B would have
    // to wait for the next one.
    EXPECT_FALSE(scene->openGlLighting);
    EXPECT_FALSE(keys.pressed('B'));
}

// R resets the camera before its movement and is consumed; the held keys stay pressed.
TEST_F(FrameTest, RResetsTheCameraAndIsConsumed) {
    press({KeyLeft, KeyUp});
    for (int i = 0; i < 5; i++) frame(10);
    press({'R', KeyUp});
    frame(10);
    EXPECT_FLOAT_EQ(scene->camera->position.x, 0);
    // The reset puts z at 8, then Up moves 5 / 10 = 0.5 along -z in the same frame. Moving before
    // the reset would leave 8.
    EXPECT_FLOAT_EQ(scene->camera->position.z, 7.5f);
    EXPECT_FLOAT_EQ(scene->camera->forward.z, -1);
    EXPECT_FALSE(keys.pressed('R'));
    EXPECT_TRUE(keys.pressed(KeyUp));
}

TEST_F(FrameTest, CullFaceFollowsItsSwitch) {
    frame(10);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    press({'C'});
    frame(10);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(FrameTest, FogModeCyclesAndOnlyModeOneEnablesGlFog) {
    const FogMode modes[] = {FogMode::None, FogMode::OpenGl, FogMode::Blending, FogMode::None};
    for (FogMode mode : modes) {
        press({'F'});
        frame(10);
        EXPECT_EQ(scene->fogMode, mode);
        EXPECT_EQ(glIsEnabled(GL_FOG), mode == FogMode::OpenGl) << int(mode);
        EXPECT_FALSE(keys.pressed('F'));
    }
}

// The distance changes by 10 units a second, so one frame at 10 fps moves it by 1. A and D claim +
// and - for the light factors and leave the distance alone; W does not. + and - together cancel to
// 100 but still mark the view changed.
TEST_F(FrameTest, ClippingDistanceWithPlusAndMinusButNotWithAOrD) {
    struct Case {
        std::vector<int> keys;
        float clip;
        bool changed;
    } cases[] = {
        {{}, 100, false},
        {{KeyAdd}, 101, true},
        {{KeySubtract}, 99, true},
        {{KeyAdd, KeySubtract}, 100, true},
        {{KeyAdd, 'A'}, 100, false},
        {{KeySubtract, 'D'}, 100, false},
        {{KeyAdd, 'W'}, 101, true},
    };
    for (const Case& c : cases) {
        scene->clipDistance = 100;
        EXPECT_EQ(frameMarksChange(c.keys), c.changed);
        EXPECT_NEAR(scene->clipDistance, c.clip, 1e-4f);
        float start, end;
        glGetFloatv(GL_FOG_START, &start);
        glGetFloatv(GL_FOG_END, &end);
        // The GL fog range is kept in step although the mode is Blending and GL_FOG is off. At 101
        // it runs from 60.6 to 101.
        EXPECT_NEAR(start, scene->clipDistance * 0.6f, 1e-4f);
        EXPECT_NEAR(end, scene->clipDistance, 1e-4f);
    }
}

// The rate is the terrain's: 30 units a second move the distance by 3 in a frame of 10.
TEST_F(FrameTest, ClippingDistanceChangesAtTheScenesRate) {
    scene->clipDistanceRate = 30;
    press({KeyAdd});
    frame(10);
    EXPECT_NEAR(scene->clipDistance, 103, 1e-4f);
    press({KeySubtract});
    frame(10);
    frame(10);
    EXPECT_NEAR(scene->clipDistance, 97, 1e-4f);
    scene->clipDistanceRate = 10;
}

// Numeric-pad * doubles the speed and / halves it, once a press, and the message line
// says the new one in both languages.
TEST_F(FrameTest, MultiplyAndDivideDoubleAndHalveTheSpeed) {
    // The cases build on each other from a starting speed of 5, so their order matters. In the
    // last, * and / meet in one frame and cancel, leaving 2.5.
    const struct {
        std::vector<int> keys;
        float speed;
        const char* english;
        const char* slovak;
    } cases[] = {
        {{KeyMultiply}, 10, "speed 10 units a second", "rychlost 10 jednotiek za sekundu"},
        {{KeyMultiply}, 20, "speed 20 units a second", "rychlost 20 jednotiek za sekundu"},
        {{KeyDivide}, 10, "speed 10 units a second", "rychlost 10 jednotiek za sekundu"},
        {{KeyDivide}, 5, "speed 5 units a second", "rychlost 5 jednotiek za sekundu"},
        {{KeyDivide}, 2.5f, "speed 2.5 units a second", "rychlost 2.5 jednotiek za sekundu"},
        {{KeyMultiply, KeyDivide}, 2.5f, "speed 2.5 units a second", "rychlost 2.5 jednotiek za sekundu"},
    };
    for (const auto& c : cases) {
        press(c.keys);
        frame(10);
        EXPECT_EQ(scene->camera->speed, c.speed);
        EXPECT_EQ(scene->message.english, c.english);
        EXPECT_EQ(scene->message.slovak, c.slovak);
        EXPECT_FALSE(keys.pressed(KeyMultiply));
        EXPECT_FALSE(keys.pressed(KeyDivide));
        frame(10);
        EXPECT_EQ(scene->camera->speed, c.speed) << "a press acts once";
    }
    // Up moves at the new speed in the frame of the press: 2 x 2.5 / 10.
    scene->camera->reset();
    scene->collision = false;
    press({KeyMultiply, KeyUp});
    // The camera's reset keeps the speed, here 2.5, so doubling gives 5 and the frame moves z from
    // 8 to 7.5. Moving at the old speed would give 7.75.
    frame(10);
    EXPECT_FLOAT_EQ(scene->camera->position.z, 7.5f);
    scene->camera->speed = 5;
}

// A VIEW section sets the start pose, the speed, the clipping distance and its rate and
// the far terrain, and starts without collision; without one, the start is today's.
TEST_F(FrameTest, TheTerrainsViewSettingStartsTheScene) {
    const Camera before = *scene->camera;
    Terrain& terrain = *scene->terrain;
    // Position (10, 50, 30), direction (0, -0.6, -0.8), speed 2, clipping distance 40 with rate 4,
    // far terrain on with an error of 2.5 pixels. The direction has length 1, as 0.36 + 0.64 = 1.
    terrain.viewSetting = ViewSetting{10, 50, 30, 0, -0.6, -0.8, 2, 40, 4, true, 2.5};
    scene->applyViewSetting();
    Camera& camera = *scene->camera;
    EXPECT_EQ(camera.position.y, 50);
    EXPECT_FLOAT_EQ(camera.forward.y, -0.6f);
    EXPECT_EQ(camera.speed, 2);
    EXPECT_EQ(scene->clipDistance, 40);
    EXPECT_EQ(scene->clipDistanceRate, 4);
    EXPECT_TRUE(scene->farTerrain);
    EXPECT_EQ(scene->farErrorPixels, 2.5f);
    EXPECT_FALSE(scene->collision);
    press({KeyUp});
    frame(10);
    // One frame at speed 2 moves 0.2 units along the direction, so y drops by 0.12 to 49.88.
    // Collision would have set y to the ground height plus one.
    EXPECT_FLOAT_EQ(camera.position.y, 50 - 0.2f * 0.6f) << "no collision: the eye stays up";
    press({'R'});
    frame(10);
    EXPECT_EQ(camera.position.z, 30);
    EXPECT_FLOAT_EQ(camera.forward.z, -0.8f);

    terrain.viewSetting.reset();
    *scene->camera = before;
    scene->collision = true;
    scene->applyViewSetting();
    EXPECT_EQ(camera.speed, 5);
    EXPECT_EQ(scene->clipDistance, 100);
    EXPECT_EQ(scene->clipDistanceRate, 10);
    EXPECT_FALSE(scene->farTerrain);
    EXPECT_EQ(scene->farErrorPixels, 1);
    EXPECT_TRUE(scene->collision);
    camera.reset();
    EXPECT_EQ(camera.position.z, 8);
    EXPECT_EQ(camera.forward.z, -1);
}

// Minus stops at 1 unit, ten times the near plane; plus has no bound.
TEST_F(FrameTest, ClippingDistanceStaysAtLeastOneUnit) {
    // At 1 unit a frame the distance gets from 100 to 1 in 99 frames; the other 101 press against
    // the bound.
    press({KeySubtract});
    for (int i = 0; i < 200; i++) frame(10);
    EXPECT_EQ(scene->clipDistance, 1);
    EXPECT_TRUE(frameMarksChange({KeySubtract}));
    EXPECT_EQ(scene->clipDistance, 1);
    float end;
    glGetFloatv(GL_FOG_END, &end);
    EXPECT_EQ(end, 1);
    // A step of 1 from 1.5 would give 0.5. The result is raised to the bound; the step is not
    // refused, which would leave 1.5.
    scene->clipDistance = 1.5f;
    press({KeySubtract});
    frame(10);
    EXPECT_EQ(scene->clipDistance, 1);
    press({KeyAdd});
    frame(10);
    EXPECT_NEAR(scene->clipDistance, 2, 1e-5f);
    scene->clipDistance = 100000;
    frame(10);
    EXPECT_EQ(scene->clipDistance, 100001);
}

TEST_F(FrameTest, ShiftAndKMarkTheViewChanged) {
    EXPECT_FALSE(frameMarksChange({}));
    EXPECT_TRUE(frameMarksChange({KeyShift}));
    EXPECT_TRUE(frameMarksChange({'K'}));
    EXPECT_FALSE(scene->collision);
    EXPECT_TRUE(frameMarksChange({'K'}));
    EXPECT_TRUE(scene->collision);
}

TEST_F(FrameTest, CollisionOnlyInChangedFramesAndWhileOn) {
    scene->camera->changed = false;
    scene->camera->position.y = 1000;
    frame(10);
    EXPECT_EQ(scene->camera->position.y, 1000) << "the view did not change";
    scene->collision = false;
    // Up marks the view changed by moving, which leaves the switch as the reason for y to stay.
    // The camera looks level, so the move itself keeps y at 1000.
    press({KeyUp});
    frame(10);
    EXPECT_EQ(scene->camera->position.y, 1000) << "collision is off";
    scene->collision = true;
    press({KeyShift});
    frame(10);
    EXPECT_LT(scene->camera->position.y, 1000);
}

TEST_F(FrameTest, CollisionPutsTheEyeOneUnitAboveTheGround) {
    press({KeyUp});
    frame(10);
    Vec3 p = scene->camera->position;
    // z is 8 - 5 / 10. Collision follows the move, so the ground height is read at the new x and
    // z.
    EXPECT_NEAR(p.z, 7.5f, 1e-5f);
    EXPECT_FLOAT_EQ(p.y, scene->terrain->terrainHeightAt(p.x, p.z) + 1);
}

// The factors move by 0.1 a second, 0.01 in a frame at 10 fps. + and - act before Shift, which
// sets ambient to 0 under A and diffuse to 1 under D. A with D divides both by their sum, after
// the step: from 0.2 and 0.8, + makes ambient 0.21 and the sum 1.01. A sum of 0.01 or less gives 0
// for both, which keeps the division away from zero and negative sums.
TEST_F(FrameTest, AmbientAndDiffuseRules) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        float ambientBefore, diffuseBefore;
        float ambient, diffuse;
    } cases[] = {
        {"A alone does nothing", {'A'}, 0.2f, 0.8f, 0.2f, 0.8f},
        {"D alone does nothing", {'D'}, 0.2f, 0.8f, 0.2f, 0.8f},
        {"A with +", {'A', KeyAdd}, 0.2f, 0.8f, 0.21f, 0.8f},
        {"A with -", {'A', KeySubtract}, 0.2f, 0.8f, 0.19f, 0.8f},
        {"A with + and -", {'A', KeyAdd, KeySubtract}, 0.2f, 0.8f, 0.2f, 0.8f},
        {"A with Shift", {'A', KeyShift}, 0.2f, 0.8f, 0, 0.8f},
        {"A with + and Shift", {'A', KeyAdd, KeyShift}, 0.2f, 0.8f, 0, 0.8f},
        {"D with +", {'D', KeyAdd}, 0.2f, 0.8f, 0.2f, 0.81f},
        {"D with -", {'D', KeySubtract}, 0.2f, 0.8f, 0.2f, 0.79f},
        {"D with Shift", {'D', KeyShift}, 0.2f, 0.8f, 0.2f, 1},
        {"no clamping above 1", {'D', KeyAdd}, 0.2f, 0.995f, 0.2f, 1.005f},
        {"no clamping below 0", {'A', KeySubtract}, 0.005f, 0.8f, -0.005f, 0.8f},
        {"A and D rescale to sum 1", {'A', 'D'}, 0.3f, 0.9f, 0.25f, 0.75f},
        {"A with + wins over D, then both rescale", {'A', 'D', KeyAdd}, 0.2f, 0.8f, 0.21f / 1.01f, 0.8f / 1.01f},
        {"A, D and Shift: ambient 0, diffuse 1", {'A', 'D', KeyShift}, 0.4f, 0.3f, 0, 1},
        {"a sum of exactly 0.01 gives 0", {'A', 'D'}, 0.005f, 0.005f, 0, 0},
        {"a negative sum gives 0", {'A', 'D'}, -0.5f, 0.3f, 0, 0},
        {"a sum just above 0.01 rescales", {'A', 'D'}, 0.006f, 0.005f, 0.006f / 0.011f, 0.005f / 0.011f},
    };
    for (const Case& c : cases) {
        scene->lightFactors.ambient = c.ambientBefore;
        scene->lightFactors.diffuse = c.diffuseBefore;
        scene->clipDistance = 100;
        press(c.keys);
        frame(10);
        EXPECT_NEAR(scene->lightFactors.ambient, c.ambient, 1e-5f) << c.name;
        EXPECT_NEAR(scene->lightFactors.diffuse, c.diffuse, 1e-5f) << c.name;
        EXPECT_EQ(scene->clipDistance, 100) << c.name;
    }
}

TEST_F(FrameTest, FactorsAreNotReadWhileLightingIsOff) {
    scene->lightingOn = false;
    press({'A', 'D', KeyAdd});
    frame(10);
    EXPECT_FLOAT_EQ(scene->lightFactors.ambient, 0.2f);
    EXPECT_FLOAT_EQ(scene->lightFactors.diffuse, 0.8f);
}

TEST_F(FrameTest, OpenGlLightingTakesTheFactorsEveryFrame) {
    scene->lightFactors.ambient = 0.3f;
    scene->lightFactors.diffuse = 0.6f;
    frame(10);
    float v[4];
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.6f);
    EXPECT_FLOAT_EQ(v[3], 1);
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[1], 0.3f);
    EXPECT_FLOAT_EQ(v[3], 1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << "only around the lit drawing";
}

TEST_F(FrameTest, CpuLightingRecomputesTheColoursWhenAFactorChanges) {
    scene->rotateLight = false;
    press({'B'});  // to CPU colours, computed at once
    frame(10);
    ASSERT_FALSE(scene->openGlLighting);
    Terrain& terrain = *scene->terrain;
    const std::vector<CellSpan>* rowSpans = scene->terrainView.rowSpans;
    // The colours are kept for the cells in view: take the first vertex of a visible span.
    int row = 0;
    while (rowSpans[row].empty()) ++row;
    // A row holds cellsX + 1 vertices, one more than its cells. This is a reference so that the
    // checks below read the recomputed colour from the same place.
    const ColorRgb& colour = terrain.vertexColors[row * (terrain.cellsX + 1) + rowSpans[row][0].first];
    float before = colour.r;
    press({'A', KeyAdd});
    frame(1);  // + 0.1
    EXPECT_NEAR(colour.r, before + 0.1f, 1e-5f);
    press({'A', KeyShift});
    frame(10);
    // Ambient went from 0.2 to 0.3 in the one-second frame, and Shift takes it to 0. The colour
    // was first read at 0.2, so it ends 0.2 below that.
    EXPECT_NEAR(colour.r, before - 0.2f, 1e-5f);
}

TEST_F(FrameTest, CtrlLSwitchesTheLanguageAndTakesL) {
    press({KeyControl, 'L'});
    // The language switch has to run before the lighting toggle and consume L, or one press would
    // do both.
    frame(10);
    EXPECT_FALSE(scene->config.english);
    EXPECT_TRUE(scene->lightingOn) << "the lighting toggle does not see L";
    EXPECT_FALSE(keys.pressed('L'));
    EXPECT_TRUE(keys.pressed(KeyControl));
    press({KeyControl, 'L'});
    frame(10);
    EXPECT_TRUE(scene->config.english);
    press({'L'});
    frame(10);
    EXPECT_TRUE(scene->config.english);
    EXPECT_FALSE(scene->lightingOn);
}

// The angle grows by 30 / fps and loses one 360 when it is above 360, not when it equals it. 358 +
// 3 - 360 is 1, while 357 + 3 stays 360. At 0.05 fps, 350 + 600 - 360 leaves 590, and 590 + 3 -
// 360 is 233.
TEST_F(FrameTest, LightTurnsThirtyDegreesPerSecondAndWrapsByOne360) {
    struct Case {
        float before;
        float rate;
        float after;
    } cases[] = {
        {120, 10, 123},
        {359, 10, 2},
        {358, 10, 1},
        {350, 0.05f, 590},  // a long frame: one 360 only
        {590, 10, 233},
        {357, 10, 360},     // exactly 360 stays
    };
    for (const Case& c : cases) {
        scene->lightAngle = c.before;
        frame(c.rate);
        EXPECT_NEAR(scene->lightAngle, c.after, 1e-3f) << c.before;
        float radians = scene->lightAngle * 3.14159265f / 180;
        // The squares of 0.5477226 and 0.83666 are 0.3 and 0.7, so the vector has length 1 at any
        // angle. The angle turns it about the vertical axis; at 180 its horizontal part points to
        // +z.
        EXPECT_NEAR(scene->lightVector[0], std::sin(radians) * 0.5477226f, 1e-5f);
        EXPECT_FLOAT_EQ(scene->lightVector[1], 0.83666f);
        EXPECT_NEAR(scene->lightVector[2], -std::cos(radians) * 0.5477226f, 1e-5f);
        EXPECT_EQ(scene->lightVector[3], 0);
    }
}

TEST_F(FrameTest, LightStandsWhenRotationOrLightingIsOff) {
    float angle = scene->lightAngle;
    scene->rotateLight = false;
    frame(10);
    EXPECT_EQ(scene->lightAngle, angle);
    scene->rotateLight = true;
    scene->lightingOn = false;
    frame(10);
    EXPECT_EQ(scene->lightAngle, angle);
}

// Frame times and frame counts are summed, and the shown rate becomes count / time once the time
// passes 0.2 s. A slow frame skips the averaging, is shown as it is and clears the sums.
TEST_F(FrameTest, TheFrameMeasuresItselfAndSmoothsTheShownRate) {
    FakeTicks += 100;  // a slow frame resets the sums
    drawFrame();
    EXPECT_FLOAT_EQ(scene->fps, 10);
    EXPECT_FLOAT_EQ(scene->fpsShown, 10) << "a slow frame is shown at once";
    EXPECT_EQ(scene->fpsTimeSum, 0);

    // 15 ms frames: 13 of them collect 0.195 s, not yet more than 0.2.
    for (int i = 0; i < 13; ++i) {
        FakeTicks += 15;
        drawFrame();
        EXPECT_NEAR(scene->fps, 1000 / 15.0f, 1e-3f);
        EXPECT_FLOAT_EQ(scene->fpsShown, 10) << "averaged until more than 0.2 s are collected";
    }
    EXPECT_FLOAT_EQ(scene->fpsFrameCount, 13);
    // The clock stands still here. Time and frames are summed separately, so the sums stay finite
    // at 0.195 s and 14 frames.
    drawFrame();  // a zero frame time: infinite rate, one more frame in the sums
    EXPECT_TRUE(std::isinf(scene->fps));
    EXPECT_FLOAT_EQ(scene->fpsFrameCount, 14);
    FakeTicks += 15;
    drawFrame();
    // 15 frames, the one of zero length included, over 14 x 0.015 = 0.21 s give about 71.4.
    EXPECT_NEAR(scene->fpsShown, 15 / 0.21f, 1e-2f);
    EXPECT_EQ(scene->fpsTimeSum, 0);
    EXPECT_EQ(scene->fpsFrameCount, 0);
}

TEST_F(FrameTest, TheOverlayClearsChangedAndLeavesHHeld) {
    press({'H', KeyShift});
    frame(10);
    EXPECT_FALSE(scene->camera->changed);
    EXPECT_TRUE(keys.pressed('H'));
    scene->config.english = false;
    frame(10);  // the Slovak help page draws as well
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FrameTest, SWritesAScreenshotOfTheConfiguredSizeAndIsConsumed) {
    scene->config.width = 640;
    scene->config.height = 480;
    press({'S'});
    frame(10);
    EXPECT_FALSE(keys.pressed('S'));
    EXPECT_EQ(dir->read("screen00.tga").size(), 18u + 640 * 480 * 3);
    std::remove("screen00.tga");
}

TEST_F(FrameTest, HoldingOKeepsTheVisibleCells) {
    Terrain& terrain = *scene->terrain;
    auto spans = [&] {
        std::vector<std::vector<CellSpan>> rows;
        for (int r = 0; r < terrain.cellsZ; ++r) rows.push_back(scene->terrainView.rowSpans[r]);
        return rows;
    };
    auto same = [](const std::vector<std::vector<CellSpan>>& a, const std::vector<std::vector<CellSpan>>& b) {
        for (size_t r = 0; r < a.size(); ++r) {
            if (a[r].size() != b[r].size()) return false;
            for (size_t i = 0; i < a[r].size(); ++i)
                if (a[r][i].first != b[r][i].first || a[r][i].last != b[r][i].last) return false;
        }
        return true;
    };
    auto before = spans();
    scene->camera->turn(1, 0);  // a quarter to the right
    // Shift marks the view changed, so without O this frame would reselect for the turned camera.
    press({'O', KeyShift});
    frame(10);
    EXPECT_TRUE(same(spans(), before)) << "O freezes the selection";
    press({KeyShift});
    frame(10);
    EXPECT_FALSE(same(spans(), before)) << "released, the next change reselects";
}

}  // namespace

TEST_F(FrameTest, CpuLightingColoursCellsThatComeIntoView) {
    // The light stands still, so a wrong colour points to cells whose colours were not computed
    // when they came into view.
    scene->rotateLight = false;
    press({'B'});
    frame(10);
    ASSERT_FALSE(scene->openGlLighting);
    Terrain& terrain = *scene->terrain;
    // Turn round: cells behind the start pose come into view under the same light.
    press({KeyLeft});
    for (int i = 0; i < 20; i++) frame(10);  // 8.5 degrees a frame
    press({});
    frame(10);
    // The reference shares the scene's normals but has a colour array of its own, filled for the
    // whole terrain in one go. The scene's terrain keeps colours for the cells in view, so the
    // comparison below stays within the row lists.
    Terrain reference;
    reference.cellsX = terrain.cellsX;
    reference.cellsZ = terrain.cellsZ;
    reference.normals = terrain.normals;
    reference.vertexColors = new ColorRgb[size_t(terrain.cellsX + 1) * (terrain.cellsZ + 1)];
    reference.computeVertexColors(scene->lightVector, scene->lightFactors);
    for (int r = 0; r < terrain.cellsZ; r++) {
        for (const CellSpan& span : scene->terrainView.rowSpans[r]) {
            size_t v = size_t(r) * (terrain.cellsX + 1) + span.first;
            ASSERT_FLOAT_EQ(terrain.vertexColors[v].r, reference.vertexColors[v].r) << r;
        }
    }
    reference.normals = nullptr;  // borrowed
}

namespace {

// The factors every corner of every visible cell holds, against the three fog steps run
// afresh for the camera as it stands.
void expectFogFactorsOfTheView(Scene& scene) {
    // The reference uses the scene's own row lists and camera, so it holds what a full
    // recomputation gives now. A mismatch means the frames kept factors from an earlier eye
    // position or missed cells that came into view.
    Terrain& terrain = *scene.terrain;
    Terrain reference;
    reference.cellsX = terrain.cellsX;
    reference.cellsZ = terrain.cellsZ;
    reference.vertices = terrain.vertices;
    reference.fogSpheres = terrain.fogSpheres;
    reference.fogLayers = terrain.fogLayers;
    const size_t stride = size_t(terrain.cellsX) + 1;
    reference.fogFactors = new float[stride * (terrain.cellsZ + 1)]();
    const TerrainView& view = scene.terrainView;
    computeFogFactors(reference, view, scene.camera->position, scene.clipDistance);
    applyFogSpheres(reference, view, scene.camera->position, scene.frustum, {});
    applyFogLayers(reference, view, scene.camera->position);
    reference.vertices = nullptr;  // borrowed
    int corners = 0;
    for (int r = 0; r < terrain.cellsZ; r++) {
        for (const CellSpan& span : view.rowSpans[r]) {
            for (int c = span.first; c <= span.last + 1; c++) {
                // The vertex rows on both sides of the cell row; last + 1 above closes the run's
                // final cell. With cellsX 4 the stride is 5, and the cell in row 1, column 2 has
                // the corners 7, 8, 12 and 13.
                for (size_t v : {r * stride + c, (r + 1) * stride + c}) {
                    ASSERT_FLOAT_EQ(terrain.fogFactors[v], reference.fogFactors[v]) << "row " << r << " column " << c;
                    ++corners;
                }
            }
        }
    }
    EXPECT_GT(corners, 0);
}

}  // namespace

TEST_F(FrameTest, BlendingFogFactorsFollowTheViewWhenFCyclesBackToIt) {
    // The camera flies while the mode is None, and F brings Blending back without moving it. The
    // factors must then be computed for the new pose, not carried over from the start.
    flyOutsideBlendingFog({KeyLeft, KeyUp});
    ASSERT_EQ(scene->fogMode, FogMode::Blending);
    expectFogFactorsOfTheView(*scene);
}

TEST_F(FrameTest, BlendingFogFactorsFollowTheCameraThatMovedUnderO) {
    // With O held the selection stays while the distances to the eye change, so unchanged row
    // lists are no sign that the factors still fit.
    flyOutsideBlendingFog({'O', KeyLeft, KeyUp});  // the cells stay, the camera moves
    ASSERT_EQ(scene->fogMode, FogMode::Blending);
    expectFogFactorsOfTheView(*scene);
}

TEST_F(FrameTest, BlendingFogFactorsFollowTheViewOnceYIsReleased) {
    // Y freezes the factors during the flight. Its release comes without camera input, so the next
    // frame must find out by itself that they are out of date.
    press({'Y', KeyLeft, KeyUp});
    for (int i = 0; i < 20; i++) frame(10);
    press({});
    frame(10);
    expectFogFactorsOfTheView(*scene);
}

namespace {

// Sorted runs that neither overlap nor touch, in every row.
bool rowListsNormalised(const Scene& scene) {
    // Neighbouring runs need a gap of at least one cell: 2..4 and 6..8 pass, 2..4 and 5..8 do not,
    // as 5 <= 4 + 1. Runs out of order fail the same comparison, and a row with one run or none
    // passes.
    for (int r = 0; r < scene.terrain->cellsZ; r++) {
        const std::vector<CellSpan>& list = scene.terrainView.rowSpans[r];
        for (size_t i = 1; i < list.size(); i++)
            if (list[i].first <= list[i - 1].last + 1) return false;
    }
    return true;
}

// Every selected cell as row * cellsX + column.
std::set<int> selectedCells(const Scene& scene) {
    // A set, so that cells covered twice by overlapping runs count once and the result does not
    // depend on how a row is split.
    std::set<int> cells;
    for (int r = 0; r < scene.terrain->cellsZ; r++)
        for (const CellSpan& span : scene.terrainView.rowSpans[r])
            for (int c = span.first; c <= span.last; c++) cells.insert(r * scene.terrain->cellsX + c);
    return cells;
}

}  // namespace

TEST_F(FrameTest, SelectionMadeWhileTIsDownIsNormalisedInTheNextFrame) {
    // Shift marks the view changed, so the cells are selected while T is down.
    press({'T', KeyShift});
    frame(10);
    ASSERT_FALSE(rowListsNormalised(*scene)) << "T keeps the gathered runs in its own frame";
    std::set<int> cells = selectedCells(*scene);
    press({});
    frame(10);  // no camera input
    EXPECT_TRUE(rowListsNormalised(*scene));
    EXPECT_EQ(selectedCells(*scene), cells);
}

TEST_F(FrameTest, SelectionMadeWhileTIsDownWaitsForOToBeReleased) {
    press({'T', KeyShift});
    frame(10);
    press({'O'});
    frame(10);
    EXPECT_FALSE(rowListsNormalised(*scene)) << "O freezes the row lists";
    // The work left over from the T frame has to outlast the O frame and be done here, without
    // camera input.
    press({});
    frame(10);
    EXPECT_TRUE(rowListsNormalised(*scene));
}

// The frame's held keys are read once from its snapshot: each key, alone, sets exactly
// its own field; W needs + or - to change the first ball's density; T counts only while
// its press is not yet consumed. (The camera's keys are the camera test's.)
TEST(FrameInputTest, EachHeldKeySetsItsOwnField) {
    struct Case {
        std::vector<int> keys;
        const char* field;
        bool consumed = false;  // the keys' presses were consumed by an earlier frame
    };
    // Two names mean two fields: + sets its own and, with W, the density one. W alone and the keys
    // in the last case set none of the listed fields. A consumed T no longer counts, while a
    // consumed O still does.
    const Case cases[] = {
        {{KeyShift}, "shift"}, {{KeyControl}, "control"}, {{KeyAdd}, "add"}, {{KeySubtract}, "subtract"},
        {{'A'}, "ambientKey"}, {{'D'}, "diffuseKey"}, {{'T'}, "lightKeyDown"}, {{'O'}, "freezeCells"},
        {{'Y'}, "freezeFog"}, {{'Q'}, "showCubes"}, {{'E'}, "wholeInside"},
        {{'Z'}, "hidePlain"}, {{'M'}, "hideOpaque"}, {{'J'}, "hideAdditive"}, {{'W'}, ""},
        {{'W', KeyAdd}, "add denser"}, {{'W', KeySubtract}, "subtract thinner"},
        {{'T'}, "", true}, {{'O'}, "freezeCells", true},
        {{KeyUp, KeyLButton, KeyHome, KeyPageDown, 'R', 'H', 'S'}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.consumed ? ", consumed" : ""));
        KeyTable keys;
        for (int key : c.keys) {
            keys.keyDown(key);
            if (c.consumed) keys.consume(key);
        }
        FrameInput input = readFrameInput(keys.snapshot(0, 0));
        const std::pair<const char*, bool> fields[] = {
            {"shift", input.shift}, {"control", input.control},
            {"add", input.add}, {"subtract", input.subtract}, {"ambientKey", input.ambientKey},
            {"diffuseKey", input.diffuseKey}, {"lightKeyDown", input.lightKeyDown},
            {"freezeCells", input.freezeCells}, {"freezeFog", input.freezeFog}, {"showCubes", input.showCubes},
            {"wholeInside", input.wholeInside},
            {"hidePlain", input.terrainParts.hidePlain}, {"hideOpaque", input.terrainParts.hideOpaque},
            {"hideAdditive", input.terrainParts.hideAdditive}, {"denser", input.fogDensity.denser},
            {"thinner", input.fogDensity.thinner},
        };
        // c.field lists the fields that must be set, separated by blanks.
        const std::string expected = std::string(" ") + c.field + " ";
        for (const auto& [name, set] : fields)
            EXPECT_EQ(set, expected.find(std::string(" ") + name + " ") != std::string::npos) << name;
    }
}
