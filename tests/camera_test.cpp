// The Camera: a table of turns (mouse offsets, the vertical stop, no roll), movements
// with and without Shift, R before moving; and the shell's cursor offset, the cursor
// pulled back to the centre.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/shell.h"
#include "app/settings.h"
#include "camera/camera.h"
#include "platform/gl.h"
#include "support/private_display.h"
#include "support/test_support.h"

namespace {

const float Pi = 3.14159265f;

// A frame's input with exactly these keys down and pressed.
InputSnapshot holding(const std::vector<int>& keys) {
    // The keys go through a real KeyTable, so each is both held and freshly pressed in the
    // snapshot. Tests that need a cursor offset set it in the snapshot afterwards.
    KeyTable table;
    for (int key : keys) table.keyDown(key);
    return table.snapshot(0, 0);
}

// One frame's camera step, R's press consumed at the step as the flights do.
void update(Camera& camera, InputSnapshot input, float fps) {
    // The input is a copy, so consuming the press does not affect the caller's snapshot. It is
    // taken before the update and handed over as a flag.
    bool reset = input.consume('R');
    camera.update(input, reset, fps);
}

void expectVec(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// For values that must not have been computed anew at all, such as a pose restored or left alone;
// even a rounding error fails here.
void expectExactly(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.z, expected.z) << what;
}

// The pointer is the server's one for all its clients, so the tests move it on an X
// server of their own, as large as the largest screen they centre it on.
class CameraTest : public ::testing::Test {
protected:
    // One display serves the whole suite. It has to hold the largest window size used below, 1023
    // x 767, or the cursor could not reach the places the tests put it.
    static void SetUpTestSuite() { display = new PrivateDisplay(1024, 768); }
    static void TearDownTestSuite() {
        platformUnregisterClass();  // no connection to the private display outlives it
        delete display;
        display = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(display->ok()) << "Xvfb did not start";
        ASSERT_TRUE(context.ok());
        platformSetCursorPos(400, 300);  // where the Scene puts it when it makes the camera
    }

    // Packs the pointer's position into a vector with z = 0, so that expectExactly can compare it
    // like any other.
    static Vec3 cursor() {
        int x, y;
        platformGetCursorPos(&x, &y);
        return {float(x), float(y), 0};
    }

    static inline PrivateDisplay* display = nullptr;
    GlContext context;
};

struct TurnCase {
    const char* name;
    std::vector<std::pair<float, float>> turns;  // (yaw, pitch) from the start pose
    Vec3 forward;
    Vec3 up;
};

TEST_F(CameraTest, TurnsFollowTheTableAndNeverRoll) {
    // A turn is given as the tangent of its angle, so tan 30° turns by 30 degrees and 1 by 45.
    float t30 = std::tan(Pi / 6);
    float s30 = 0.5f, c30 = std::sqrt(3.0f) / 2;
    float r2 = std::sqrt(0.5f);
    // Yaw and pitch in one turn act one after the other: a heading of 45 degrees, then 30 degrees
    // up. A pitch of 100 is about 89.4 degrees, just short of the vertical. A second one would
    // pass it and is stopped there, where up points back against the old heading. That leaves a
    // way down again: 30 degrees back gives a view 60 degrees up.
    const TurnCase cases[] = {
        {"yaw right 30 degrees", {{t30, 0}}, {s30, 0, -c30}, {0, 1, 0}},
        {"yaw left 45 degrees", {{-1, 0}}, {-r2, 0, -r2}, {0, 1, 0}},
        {"yaw right twice 45 degrees", {{1, 0}, {1, 0}}, {1, 0, 0}, {0, 1, 0}},
        {"pitch up 30 degrees", {{0, t30}}, {0, s30, -c30}, {0, c30, s30}},
        {"pitch down 45 degrees", {{0, -1}}, {0, -r2, -r2}, {0, r2, -r2}},
        {"yaw and pitch in one turn", {{1, t30}}, {r2 * c30, s30, -r2 * c30}, {-r2 * s30, c30, r2 * s30}},
        {"one huge pitch stays short of the vertical", {{0, 100}},
         {0, 100 / std::sqrt(10001.0f), -1 / std::sqrt(10001.0f)},
         {0, 1 / std::sqrt(10001.0f), 100 / std::sqrt(10001.0f)}},
        {"a second huge pitch stops straight up", {{0, 100}, {0, 100}}, {0, 1, 0}, {0, 0, 1}},
        {"further upward pitch does not flip over", {{0, 100}, {0, 100}, {0, 5}}, {0, 1, 0}, {0, 0, 1}},
        {"stops straight down", {{0, -100}, {0, -100}}, {0, -1, 0}, {0, 0, -1}},
        {"pitch back from straight up", {{0, 100}, {0, 100}, {0, -t30}}, {0, c30, -s30}, {0, s30, c30}},
        {"yaw while straight up turns right and up", {{0, 100}, {0, 100}, {1, 0}}, {0, 1, 0}, {-r2, 0, r2}},
    };
    for (const TurnCase& c : cases) {
        Camera camera;
        for (auto [yaw, pitch] : c.turns) camera.turn(yaw, pitch);
        expectVec(camera.forward, c.forward, c.name);
        expectVec(camera.up, c.up, c.name);
        // Exactly 0, not nearly: a right vector that stays level is what keeps the view from
        // rolling, and small errors would otherwise add up over many turns.
        EXPECT_EQ(camera.right.y, 0.0f) << c.name << ": right stays horizontal";
        EXPECT_NEAR(length(camera.right), 1, 1e-5f) << c.name;
        EXPECT_NEAR(dot(camera.forward, camera.right), 0, 1e-5f) << c.name;
        // Together with the check of right's length, these hold the three axes at right angles to
        // each other, which the view matrix and the movements along them need.
        EXPECT_NEAR(dot(camera.up, camera.right), 0, 1e-5f) << c.name;
        EXPECT_NEAR(dot(camera.up, camera.forward), 0, 1e-5f) << c.name;
        expectExactly(camera.position, {0, 0, 8}, c.name);
    }
}

// A new camera starts out marked as changed, so its first view is treated as a new one.
TEST_F(CameraTest, ConstructionTakesTheStartPose) {
    Camera camera;
    expectExactly(camera.position, {0, 0, 8}, "position");
    expectExactly(camera.forward, {0, 0, -1}, "forward");
    expectExactly(camera.up, {0, 1, 0}, "up");
    expectExactly(camera.right, {1, 0, 0}, "right");
    EXPECT_TRUE(camera.changed);
}

struct MoveCase {
    const char* name;
    std::vector<int> keys;
    Vec3 position;
};

// At 10 frames per second one step is 0.5 units, 0.1 with Shift.
TEST_F(CameraTest, MovementsAlongTheCameraAxes) {
    // The camera starts at (0, 0, 8) and looks along -z, so a step forward takes z from 8 to 7.5.
    // The arrow and the mouse button ask for the same movement, and holding both must not double
    // it.
    const MoveCase cases[] = {
        {"up arrow", {KeyUp}, {0, 0, 7.5f}},
        {"left button", {KeyLButton}, {0, 0, 7.5f}},
        {"up arrow and left button move once", {KeyUp, KeyLButton}, {0, 0, 7.5f}},
        {"down arrow", {KeyDown}, {0, 0, 8.5f}},
        {"right button", {KeyRButton}, {0, 0, 8.5f}},
        {"home", {KeyHome}, {0, 0.5f, 8}},
        {"end", {KeyEnd}, {0, -0.5f, 8}},
        {"insert", {KeyInsert}, {0.5f, 0, 8}},
        {"delete", {KeyDelete}, {-0.5f, 0, 8}},
        {"forward and back cancel", {KeyUp, KeyDown}, {0, 0, 8}},
        {"shift slows to a fifth", {KeyShift, KeyUp}, {0, 0, 7.9f}},
        {"shift with home and insert", {KeyShift, KeyHome, KeyInsert}, {0.1f, 0.1f, 8}},
    };
    for (const MoveCase& c : cases) {
        Camera camera;
        camera.changed = false;
        update(camera, holding(c.keys), 10);
        expectVec(camera.position, c.position, c.name);
        expectExactly(camera.forward, {0, 0, -1}, c.name);
        // Forward and back together end where they began, yet the camera is still expected to be
        // marked: the keys count, not the distance covered.
        EXPECT_EQ(camera.changed, c.keys != std::vector<int>{KeyShift}) << c.name;
    }
}

// The speed sets the step, 2 units at 10 frames per second for a speed of 20, and Shift
// a fifth of it; the keys turn as at the default speed, whatever it is.
TEST_F(CameraTest, TheSpeedSetsTheStepButNotTheKeyTurning) {
    const struct {
        float speed;
        std::vector<int> keys;
        Vec3 position;
        float yaw;
    } cases[] = {
        {20, {KeyUp}, {0, 0, 6}, 0},
        {20, {KeyShift, KeyUp}, {0, 0, 7.6f}, 0},
        {0.5f, {KeyHome, KeyInsert}, {0.05f, 0.05f, 8}, 0},
        {20, {KeyRight}, {0, 0, 8}, 0.15f},
        {20, {KeyShift, KeyRight}, {0, 0, 8}, 0.03f},
    };
    // The turning is checked against a second camera of default speed turned by the expected
    // amount. If the speed leaked into the turning keys, 20 would show in the forward vector.
    for (const auto& c : cases) {
        Camera camera, expected;
        camera.speed = c.speed;
        update(camera, holding(c.keys), 10);
        expected.turn(c.yaw, 0);
        expectVec(camera.position, c.position, "position");
        expectVec(camera.forward, expected.forward, "forward");
    }
}

// A start pose's up and right follow from its view, upright; R goes back to it.
TEST_F(CameraTest, ResetReturnsToTheStartPoseSet) {
    // A start pose is given by position and view only. For a vertical view, which has no heading,
    // right is (1, 0, 0) as for a view north, and up is (0, 0, -1) looking down and (0, 0, 1)
    // looking up.
    const float r2 = std::sqrt(0.5f);
    const struct {
        const char* what;
        Vec3 forward;
        Vec3 up;
        Vec3 right;
    } cases[] = {
        {"north and down", {0, -0.6f, -0.8f}, {0, 0.8f, -0.6f}, {1, 0, 0}},
        {"east", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"south-west, level", {-r2, 0, r2}, {0, 1, 0}, {-r2, 0, -r2}},
        {"straight down: the right of a view north", {0, -1, 0}, {0, 0, -1}, {1, 0, 0}},
        {"straight up", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        Camera camera;
        camera.setStart({10, 20, 30}, c.forward);
        // Turning and moving change the position and all three axes, so a reset that forgot one of
        // them would be noticed.
        camera.turn(0.4f, 0.2f);
        camera.move(1, 2, 3);
        camera.changed = false;
        update(camera, holding({'R'}), 10);
        expectExactly(camera.position, {10, 20, 30}, c.what);
        // The view must come back exactly as it was set, while up and right are derived from it
        // and may carry rounding.
        expectExactly(camera.forward, c.forward, c.what);
        expectVec(camera.up, c.up, c.what);
        expectVec(camera.right, c.right, c.what);
        EXPECT_EQ(camera.right.y, 0.0f) << c.what;
        EXPECT_TRUE(camera.changed) << c.what;
    }
}

// Home moves along the camera's own up, not the world's. Pitched up by 45 degrees, up is (0,
// 0.707, 0.707), so a step of 0.5 also carries the camera backwards, by about 0.354 in both y and
// z.
TEST_F(CameraTest, HomeAndEndFollowTheTiltedUp) {
    Camera camera;
    camera.turn(0, 1);  // 45 degrees up
    update(camera, holding({KeyHome}), 10);
    float r2 = std::sqrt(0.5f);
    expectVec(camera.position, {0, 0.5f * r2, 8 + 0.5f * r2}, "home along up");
}

// Opposite turning keys do not cancel as the movement keys do: Right wins over Left and Page Down
// over Page Up. At 10 frames per second a key turns by 0.15, and Shift makes that 0.03.
TEST_F(CameraTest, TurningKeysAtOneFifthWithShift) {
    struct KeyTurn {
        std::vector<int> keys;
        float yaw, pitch;
    } turns[] = {
        {{KeyRight}, 0.15f, 0},
        {{KeyLeft}, -0.15f, 0},
        {{KeyRight, KeyLeft}, 0.15f, 0},
        {{KeyPageDown}, 0, 0.15f},   // Page Down looks up
        {{KeyPageUp}, 0, -0.15f}, // Page Up looks down
        {{KeyPageDown, KeyPageUp}, 0, 0.15f},
        {{KeyShift, KeyRight}, 0.03f, 0},
        {{KeyShift, KeyPageDown}, 0, 0.03f},
    };
    for (const KeyTurn& t : turns) {
        Camera camera, expected;
        camera.changed = false;
        update(camera, holding(t.keys), 10);
        expected.turn(t.yaw, t.pitch);
        expectVec(camera.forward, expected.forward, "forward");
        expectVec(camera.up, expected.up, "up");
        EXPECT_TRUE(camera.changed);
    }
}

// A pixel is worth 0.005 of turn, so 100 pixels give 0.5. Screen y grows downwards, so the pitch
// takes the opposite sign: 60 pixels down is -0.3.
TEST_F(CameraTest, CursorOffsetsTurn) {
    struct MouseTurn {
        int dx, dy;
        float yaw, pitch;
    } turns[] = {
        {100, 0, 0.5f, 0},    // right turns right
        {-40, 0, -0.2f, 0},
        {0, -100, 0, 0.5f},   // up looks up
        {0, 60, 0, -0.3f},
        {20, -20, 0.1f, 0.1f},
    };
    // The whole table runs with and without Shift and expects the same turns from both.
    for (bool slow : {false, true}) {
        for (const MouseTurn& t : turns) {
            InputSnapshot input = holding(slow ? std::vector<int>{KeyShift} : std::vector<int>{});
            input.cursorOffsetX = t.dx;  // Shift does not slow the mouse
            input.cursorOffsetY = t.dy;
            Camera camera, expected;
            camera.changed = false;
            update(camera, input, 10);
            expected.turn(t.yaw, t.pitch);
            expectVec(camera.forward, expected.forward, "forward");
            expectVec(camera.up, expected.up, "up");
            expectExactly(camera.position, {0, 0, 8}, "position");
            EXPECT_TRUE(camera.changed);
        }
    }
}

// The step is taken from the start pose along the start view, which gives z = 7.5. Had the
// movement come first, the reset would have wiped it out and left z at 8.
TEST_F(CameraTest, ResetComesBeforeTheMovement) {
    Camera camera;
    camera.turn(1, 0.5f);
    camera.move(3, 4, 5);
    camera.changed = false;
    update(camera, holding({'R', KeyUp}), 10);
    expectVec(camera.position, {0, 0, 7.5f}, "reset then moved");
    expectExactly(camera.forward, {0, 0, -1}, "forward");
    expectExactly(camera.right, {1, 0, 0}, "right");
    EXPECT_TRUE(camera.changed);
}

// Odd sizes have no middle pixel pair to choose freely: 801 / 2 is 400 and 767 / 2 is 383. If the
// place the cursor is put back to and the place it is measured from were rounded differently, a
// pixel of offset would turn the camera each frame with the mouse at rest.
TEST_F(CameraTest, NoInputChangesNothingAlsoAtOddSizes) {
    for (auto [width, height] : {std::pair{800, 600}, std::pair{801, 601}, std::pair{1023, 767}}) {
        DisplaySettings.width = width;
        DisplaySettings.height = height;
        Camera camera;
        // Done after the size is set, because the cursor still stands at the centre of another
        // size. At 1023 x 767 the offset from (400, 300) would turn the view in the first frame.
        platformSetCursorPos(width / 2, height / 2);
        // The slanted view makes the exact comparisons below worth something: normalising it again
        // without any input could change its last bits.
        camera.turn(0.3f, 0.2f);
        camera.turn(-0.7f, 0.1f);
        camera.move(1, 2, 3);
        camera.changed = false;
        Camera before = camera;
        // Three frames in a row, so that an error which only appears once the shell has put the
        // cursor back is caught too.
        for (int frame = 0; frame < 3; ++frame) update(camera, takeFrameInput(), 60);
        expectExactly(camera.position, before.position, "position");
        expectExactly(camera.forward, before.forward, "forward");
        expectExactly(camera.up, before.up, "up");
        expectExactly(camera.right, before.right, "right");
        EXPECT_FALSE(camera.changed) << width << " x " << height;
        expectExactly(cursor(), {float(width / 2), float(height / 2), 0}, "cursor");
    }
}

TEST_F(CameraTest, LookAtLoadsTheViewMatrix) {
    Camera camera;
    glMatrixMode(GL_MODELVIEW);
    // Leaves something in the matrix, so the test fails if lookAt multiplies onto it instead of
    // replacing it.
    glTranslatef(5, 5, 5);
    update(camera, holding({}), 10);
    camera.lookAt();
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // At the start pose the axes already match the view's, so the rotation is the identity.
    // Elements 12 to 14 hold the translation, and -8 there brings the eye at z = 8 to the origin.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -8, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;

    camera.turn(1, 0);  // looking along (0.707, 0, -0.707)
    camera.lookAt();
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    float r2 = std::sqrt(0.5f);
    // The forward direction maps to the view's -z.
    EXPECT_NEAR(m[2] * r2 + m[10] * -r2, -1, 1e-5f);
    // Elements 1, 5 and 9 are the row that gives the view's y; the world's up must map to 1 there,
    // since a yaw leaves it upright.
    EXPECT_NEAR(m[1] * 0 + m[5] * 1 + m[9] * 0, 1, 1e-5f);
}

}  // namespace

// While another window has the focus the pointer belongs to the user. The offset reads 0 although
// the cursor is 7 and -3 pixels off the centre, and the cursor stays where it is.
TEST_F(CameraTest, WithoutTheFocusTheShellNeitherReadsNorMovesTheCursor) {
    WindowFocused = false;
    platformSetCursorPos(400 + 7, 300 - 3);
    InputSnapshot input = takeFrameInput();
    EXPECT_EQ(input.cursorOffsetX, 0);
    EXPECT_EQ(input.cursorOffsetY, 0);
    expectExactly(cursor(), {407, 297, 0}, "cursor where the user took it");
}

// The cursor leaves the place the user took it to for the centre, so that the first
// frame with the focus does not turn the view by the way back.
TEST_F(CameraTest, TheFocusComingBackPutsTheCursorAtTheCentre) {
    PlatformMessage activation;
    activation.type = MsgActivate;
    windowProc(activation);
    // The cursor moves between the two messages, as it would while the user is elsewhere. Read as
    // an offset, (20, 30) would be 380 pixels left of the centre and turn the view by -1.9.
    platformSetCursorPos(20, 30);
    activation.focused = true;
    windowProc(activation);
    expectExactly(cursor(), {400, 300, 0}, "cursor at the centre");
    EXPECT_EQ(takeFrameInput().cursorOffsetX, 0);
}

// Reading the offset and putting the cursor back belong together. Without the way back the same
// offset would be read again and turn the camera each frame, and the way back itself must not
// count as a movement, which the second reading of 0 shows.
TEST_F(CameraTest, TheShellReadsTheCursorOffsetAndPutsTheCursorBack) {
    const std::pair<int, int> offsets[] = {{7, -3}, {100, 0}, {-40, 0}, {0, -100}, {0, 60}, {20, -20}};
    for (auto [dx, dy] : offsets) {
        platformSetCursorPos(400 + dx, 300 + dy);
        InputSnapshot input = takeFrameInput();
        EXPECT_EQ(input.cursorOffsetX, dx);
        EXPECT_EQ(input.cursorOffsetY, dy);
        expectExactly(cursor(), {400, 300, 0}, "cursor back at the centre");
        input = takeFrameInput();
        EXPECT_EQ(input.cursorOffsetX, 0);
        EXPECT_EQ(input.cursorOffsetY, 0);
    }
}
