// Camera poses: which poses are upright and how others are made so, blending two poses
// by heading and pitch (the shorter way round, a turn about, the ends exact), and the
// camera placed at a pose.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "camera/camera_pose.h"
#include "platform/gl.h"
#include "support/test_support.h"

namespace {

const float R = 0.70710678f;  // the square root of 1/2

// Compares each component within 1e-5, for results that went through square roots or angles; the
// label names the case that failed.
void expectVec(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// The position is the same throughout, so the test can tell that making a pose upright leaves it
// alone.
CameraPose looking(Vec3 forward, Vec3 up) { return {{1, 2, 3}, forward, up}; }

}  // namespace

// Unless the view is vertical, the heading comes from the view alone and the given up does not
// matter, even when it is upside down or of length 0. A vertical view has no heading of its own
// and takes it from the level part of up: {1, 1, 0} gives {1, 0, 0}. When that part is missing
// too, or the view has length 0, makeUpright returns false.
TEST(CameraPose, UprightPosesStayBitForBitOthersAreMadeUpright) {
    struct Case {
        const char* what;
        CameraPose pose;
        bool upright;
        Vec3 forward, up;  // the result when there is one
    } cases[] = {
        {"the start pose", looking({0, 0, -1}, {0, 1, 0}), true, {0, 0, -1}, {0, 1, 0}},
        {"straight down", looking({0, -1, 0}, {0, 0, -1}), true, {0, -1, 0}, {0, 0, -1}},
        {"a long view", looking({0, 0, -4}, {0, 1, 0}), true, {0, 0, -1}, {0, 1, 0}},
        {"up not perpendicular", looking({R, 0, -R}, {0.1f, 1, 0.3f}), true, {R, 0, -R}, {0, 1, 0}},
        {"up rolled to the side", looking({0, 0, -1}, {1, 1, 0}), true, {0, 0, -1}, {0, 1, 0}},
        {"upside down", looking({0, 0, -1}, {0, -1, 0}), true, {0, 0, -1}, {0, 1, 0}},
        {"looking down with up straight up", looking({0, -1, -1}, {0, 1, 0}), true, {0, -R, -R}, {0, R, -R}},
        {"up along a level view", looking({0, 0, -1}, {0, 0, 2}), true, {0, 0, -1}, {0, 1, 0}},
        {"up of length 0", looking({0, 0, -1}, {0, 0, 0}), true, {0, 0, -1}, {0, 1, 0}},
        {"rolled a quarter round", looking({1, 0, 0}, {0, 0, 1}), true, {1, 0, 0}, {0, 1, 0}},
        {"straight up, up tilted", looking({0, 3, 0}, {1, 1, 0}), true, {0, 1, 0}, {1, 0, 0}},
        {"up far off the view", looking({0, -0.195090324f, -0.980785251f}, {5251, -5251, -0.195090324f}), true,
         {0, -0.195090324f, -0.980785251f}, {0, 0.980785251f, -0.195090324f}},
        {"no view", looking({0, 0, 0}, {0, 1, 0}), false, {}, {}},
        {"straight down, up along it", looking({0, -1, 0}, {0, -2, 0}), false, {}, {}},
        {"straight down, up of length 0", looking({0, -1, 0}, {0, 0, 0}), false, {}, {}},
    };
    for (const Case& c : cases) {
        CameraPose pose = c.pose;
        ASSERT_EQ(makeUpright(pose), c.upright) << c.what;
        // The table holds no expected vectors for a refused pose, so its contents are not looked
        // at.
        if (!c.upright) continue;
        expectVec(pose.forward, c.forward, std::string(c.what) + ": forward");
        expectVec(pose.up, c.up, std::string(c.what) + ": up");
        expectVec(pose.position, {1, 2, 3}, c.what);
        // A second pass must change nothing. Otherwise a pose made upright again and again would
        // drift by a rounding error each time.
        CameraPose again = pose;
        ASSERT_TRUE(makeUpright(again)) << c.what;
        EXPECT_TRUE(samePose(again, pose)) << c.what << ": made upright once for all";
    }
    // A camera's own pose, as a flight records it, is not touched at all.
    CameraPose own = looking({0.6f, -0.28f, -0.7483315f}, {0.17497f, 0.96f, -0.218206f});
    ASSERT_TRUE(makeUpright(own));
    CameraPose again = own;
    ASSERT_TRUE(makeUpright(again));
    EXPECT_TRUE(samePose(own, again));
}

// Heading and pitch are blended as angles, not the vectors themselves. The case across the back
// goes from heading 135 to 225 degrees, half way 180; averaging 135 and -135 instead would give 0
// and look the opposite way. Straight down takes its heading from up, here the same as the
// start's, so that blend only pitches.
TEST(CameraPose, BlendTurnsTheShorterWayAndPitchesEvenly) {
    struct Case {
        const char* what;
        Vec3 fromForward, fromUp, toForward, toUp;
        float amount;
        Vec3 forward;
    } cases[] = {
        {"a quarter turn right, half way", {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, 0.5f, {R, 0, -R}},
        {"a quarter turn left, a quarter of the way", {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, {0, 1, 0}, 0.25f,
         {-0.3826834f, 0, -0.9238795f}},
        {"across the back, the shorter way", {R, 0, R}, {0, 1, 0}, {-R, 0, R}, {0, 1, 0}, 0.5f, {0, 0, 1}},
        {"level to straight down, half way", {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {0, 0, -1}, 0.5f, {0, -R, -R}},
        // Heading 0 to 90 degrees and pitch 0 to 45: half way 45 and 22.5.
        {"level to looking up, turning", {0, 0, -1}, {0, 1, 0}, {R, R, 0}, {-R, R, 0}, 0.5f,
         {0.6532815f, 0.3826834f, -0.6532815f}},
    };
    for (const Case& c : cases) {
        CameraPose a = {{0, 0, 0}, c.fromForward, c.fromUp};
        // One end is at the origin, so the position expected is simply the other end times the
        // amount: the position moves along a straight line.
        CameraPose b = {{4, 2, 0}, c.toForward, c.toUp};
        ASSERT_TRUE(makeUpright(a)) << c.what;
        ASSERT_TRUE(makeUpright(b)) << c.what;
        CameraPose blend = blendPoses(a, b, c.amount);
        expectVec(blend.forward, c.forward, c.what);
        expectVec(blend.position, {4 * c.amount, 2 * c.amount, 0}, c.what);
        CameraPose check = blend;
        ASSERT_TRUE(makeUpright(check)) << c.what;
        EXPECT_TRUE(samePose(check, blend)) << c.what << ": the blend is upright";
    }
}

// The two views are opposite, and the mean of their vectors would have length 0 and no direction.
// Both ways round are equally long, so the test accepts either side and asks only for a level view
// of length 1.
TEST(CameraPose, BlendHalfWayThroughATurnAboutStillLooksSomewhere) {
    CameraPose a = {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    CameraPose b = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    CameraPose half = blendPoses(a, b, 0.5f);
    EXPECT_NEAR(length(half.forward), 1, 1e-6f);
    EXPECT_NEAR(half.forward.y, 0, 1e-6f);
    EXPECT_NEAR(std::fabs(half.forward.x), 1, 1e-6f);
    expectVec(half.up, {0, 1, 0}, "up");
}

// Going to angles and back would round the vectors, so amounts of 0 and 1 have to hand back the
// given pose itself. The same goes for a blend of two equal poses at any stage, here half way.
TEST(CameraPose, BlendGivesItsEndsExactly) {
    CameraPose a = {{0.1f, 0.2f, 0.3f}, {0.6f, -0.28f, -0.7483315f}, {0.17497f, 0.96f, -0.218206f}};
    CameraPose b = {{5, 6, 7}, {0, 0, -1}, {0, 1, 0}};
    EXPECT_TRUE(samePose(blendPoses(a, b, 0), a));
    EXPECT_TRUE(samePose(blendPoses(a, b, 1), b));
    EXPECT_TRUE(samePose(blendPoses(a, a, 0.5f), a));
}

TEST(CameraPose, APlacedCameraLooksFromItsPoseAndOnlyANewPoseMarksIt) {
    GlContext context;
    ASSERT_TRUE(context.ok());
    Camera camera;
    // A new camera counts as changed, so the mark is cleared first; otherwise the check below
    // would hold without the pose being placed.
    camera.changed = false;
    CameraPose pose = {{3, 4, 5}, {R, 0, -R}, {0, 1, 0}};
    placeCamera(camera, pose);
    camera.lookAt();
    EXPECT_TRUE(camera.changed);
    expectVec(camera.right, {R, 0, R}, "right");
    EXPECT_EQ(camera.right.y, 0);
    // The view matrix takes the eye to the origin.
    float matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    // OpenGL stores the matrix by columns, so row i is made of elements i, i + 4, i + 8 and i +
    // 12. The last is the translation, added once because the eye (3, 4, 5) is a point.
    Vec3 eye = {matrix[0] * 3 + matrix[4] * 4 + matrix[8] * 5 + matrix[12],
                matrix[1] * 3 + matrix[5] * 4 + matrix[9] * 5 + matrix[13],
                matrix[2] * 3 + matrix[6] * 4 + matrix[10] * 5 + matrix[14]};
    expectVec(eye, {0, 0, 0}, "eye in view space");
    camera.changed = false;
    // Placing the camera where it already is must not mark it, so work that depends on the mark is
    // not repeated for a still view.
    placeCamera(camera, pose);
    EXPECT_FALSE(camera.changed) << "the same pose again";
}
