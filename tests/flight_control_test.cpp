// Flights in the frame on a real context with the shipped data and a clock that only
// the test advances: Ctrl with a digit saves the viewpoint, the digit flies back to it
// in half a second; F5 records every frame with its time and pose, and the REC mark is
// on the display but never in a screenshot; a replay flies the recorded poses at their
// times, loops, keeps the method keys and leaves the collision out.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "camera/camera_pose.h"
#include "platform/gl.h"
#include "scene/flight.h"
#include "scene/flight_control.h"
#include "scene/scene.h"
#include "scene/viewpoints.h"
#include "support/shipped_scene.h"
#include "support/test_support.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

namespace {

class FlightControlTest : public ShippedSceneTest {
protected:
    void SetUp() override {
        ShippedSceneTest::SetUp();
        ASSERT_TRUE(context->ok());
        std::remove("data/viewpoints.txt");
        std::remove("flight00.txt");
        scene->camera->reset();
        scene->camera->changed = true;
        scene->collision = true;
        frame(100);
    }

    // A pixel of red text: the font's blending pales it over the grey.
    static bool reddish(unsigned char red, unsigned char green, unsigned char blue) {
        return red > green + 50 && red > blue + 50;
    }

    // Red pixels of the REC mark's place in row 0 of the text space (columns 45 to 47).
    static int redPixelsOfTheMark() {
        std::vector<unsigned char> pixels(36 * 16 * 3);
        glReadPixels(495, 584, 36, 16, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        int red = 0;
        for (size_t i = 0; i < pixels.size(); i += 3)
            if (reddish(pixels[i], pixels[i + 1], pixels[i + 2])) ++red;
        return red;
    }
};

}  // namespace

TEST_F(FlightControlTest, CtrlAndADigitSaveTheViewpointTheDigitFliesBackInHalfASecond) {
    const CameraPose saved = poseOf(*scene->camera);
    press({KeyControl, '3'});
    frame(100);
    EXPECT_FALSE(keys.pressed('3')) << "consumed";
    Viewpoints viewpoints;
    std::vector<std::string> problems;
    ASSERT_TRUE(readViewpoints(ViewpointsPath, viewpoints, problems));
    ASSERT_TRUE(viewpoints[3]);
    EXPECT_TRUE(samePose(*viewpoints[3], saved));
    EXPECT_FALSE(viewpoints[2]);

    press({KeyUp, KeyRight});
    for (int i = 0; i < 10; ++i) frame(100);
    const CameraPose away = poseOf(*scene->camera);
    ASSERT_FALSE(samePose(away, saved));

    press({'3'});
    frame(100);
    press({KeyUp});  // the move owns the camera: no key moves it meanwhile
    const Vec3 first = scene->camera->position;
    EXPECT_FALSE(samePose(poseOf(*scene->camera), away)) << "on the way after a fifth of the move";
    EXPECT_FALSE(samePose(poseOf(*scene->camera), saved));
    for (int i = 0; i < 3; ++i) frame(100);
    EXPECT_FALSE(samePose(poseOf(*scene->camera), saved)) << "still on the way after four fifths";
    EXPECT_LT(length(scene->camera->position - saved.position), length(first - saved.position));
    frame(100);
    EXPECT_TRUE(samePose(poseOf(*scene->camera), saved)) << "there after half a second, exactly";
    press({});
    frame(100);
    EXPECT_TRUE(samePose(poseOf(*scene->camera), saved)) << "and stays";
}

TEST_F(FlightControlTest, ADigitWithoutItsViewpointLeavesTheCameraAlone) {
    press({KeyControl, '5'});
    frame(100);
    press({KeyUp});
    frame(100);
    const CameraPose before = poseOf(*scene->camera);
    press({'4'});
    frame(100);
    EXPECT_FALSE(keys.pressed('4'));
    press({});
    frame(100);
    EXPECT_TRUE(samePose(poseOf(*scene->camera), before));
}

TEST_F(FlightControlTest, F5RecordsEveryFrameWithItsTimeAndPose) {
    std::vector<CameraPose> shown;
    press({RecordKey});
    frame(100);
    EXPECT_FALSE(keys.pressed(RecordKey));
    EXPECT_TRUE(scene->flights.recording());
    shown.push_back(poseOf(*scene->camera));
    press({KeyUp});
    for (int i = 0; i < 4; ++i) {
        frame(100);
        shown.push_back(poseOf(*scene->camera));
    }
    press({});
    frame(250);
    shown.push_back(poseOf(*scene->camera));
    press({RecordKey});
    frame(100);
    EXPECT_FALSE(scene->flights.recording());

    // Each frame's time is taken at its camera step, the length of the frames before it.
    const double times[] = {0, 0.1, 0.2, 0.3, 0.4, 0.65};
    Flight flight;
    std::vector<std::string> problems;
    ASSERT_TRUE(readFlight("flight00.txt", flight, problems));
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(flight.poses.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_NEAR(flight.poses[i].time, times[i], 1e-9) << i;
        EXPECT_TRUE(samePose(flight.poses[i].pose, shown[i])) << i;
    }
    EXPECT_GT(length(shown[4].position - shown[0].position), 1.5f) << "the camera flew";
}

TEST_F(FlightControlTest, TheRecordingMarkIsShownButNeverInAScreenshot) {
    frame(100);
    EXPECT_EQ(redPixelsOfTheMark(), 0);
    press({RecordKey, 'S'});
    frame(100);
    EXPECT_GT(redPixelsOfTheMark(), 10);
    std::string shot = dir->read("screen00.tga");
    ASSERT_EQ(shot.size(), 18u + 800 * 600 * 3);
    int red = 0;
    for (int y = 584; y < 600; ++y) {
        for (int x = 495; x < 531; ++x) {
            size_t at = 18 + (size_t(y) * 800 + x) * 3;  // blue, green, red
            if (reddish(uint8_t(shot[at + 2]), uint8_t(shot[at + 1]), uint8_t(shot[at]))) ++red;
        }
    }
    EXPECT_EQ(red, 0);
    press({RecordKey});
    frame(100);
    EXPECT_EQ(redPixelsOfTheMark(), 0);
    std::remove("screen00.tga");
}

TEST_F(FlightControlTest, AReplayFliesThePosesAtTheirTimesLoopsAndKeepsTheMethodKeys) {
    // Two poses high above the ground, where the collision would pull the camera down.
    Flight flight;
    flight.name = "test flight";
    flight.poses = {{2.0, {{0, 40, 8}, {0, 0, -1}, {0, 1, 0}}}, {3.0, {{10, 40, 8}, {1, 0, 0}, {0, 1, 0}}}};
    delete scene;
    ReplayFlight = flight;
    scene = shellScene().release();
    ReplayFlight = Flight();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->flights.replaying());

    press({KeyUp});
    frame(5000);  // the first frame after loading starts the flight, however long it took
    EXPECT_TRUE(samePose(poseOf(*scene->camera), flight.poses[0].pose));
    frame(500);
    EXPECT_NEAR(scene->camera->position.x, 5, 1e-5f);
    EXPECT_NEAR(scene->camera->position.y, 40, 1e-5f) << "no collision";
    frame(500);
    EXPECT_TRUE(samePose(poseOf(*scene->camera), flight.poses[1].pose));
    frame(250);
    EXPECT_NEAR(scene->camera->position.x, 2.5f, 1e-5f) << "round again";

    const bool lighting = scene->lightingOn;
    press({'L'});
    frame(100);
    EXPECT_NE(scene->lightingOn, lighting);
    press({'5'});
    frame(100);
    EXPECT_NEAR(scene->camera->position.x, 4.5f, 1e-5f) << "no viewpoint move during a replay";

    delete scene;
    scene = shellScene().release();
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(scene->flights.replaying());
}

// A recording under switches that change the picture and a turning light, replayed on
// the same clock as the export's, shows every recorded frame again pixel for pixel;
// a key pressed during the replay takes its switch over for good.
TEST_F(FlightControlTest, AReplayShowsTheRecordedSwitchesAndLightFrameForFrame) {
    // Both Scenes get the fog balls of a program's start, as a replay in a new viewer does.
    delete scene;
    FogRandomState = 1;
    scene = shellScene().release();
    ASSERT_NE(scene, nullptr);
    frame(100);
    scene->statisticsShown = false;
    scene->messagesShown = false;
    scene->rotateLight = true;
    auto framePixels = [] {
        std::vector<unsigned char> pixels(800 * 600 * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    // Each step: the keys held for a frame, then a frame with none.
    const std::vector<std::vector<int>> steps = {{RecordKey}, {KeyUp}, {'B'}, {KeyUp}, {'F'}, {'A', KeyAdd},
                                                 {'F'},       {'P'},   {'V'}, {'B'},   {'C'}, {'N'},
                                                 {'W', KeyAdd}, {KeyAdd}, {'L'}};
    std::vector<std::vector<unsigned char>> recorded;
    for (const std::vector<int>& step : steps) {
        press(step);
        frame(33);
        recorded.push_back(framePixels());
        press({});
        frame(33);
        recorded.push_back(framePixels());
    }
    press({RecordKey});
    frame(33);
    ASSERT_FALSE(scene->flights.recording());

    Flight flight;
    std::vector<std::string> problems;
    ASSERT_TRUE(readFlight("flight00.txt", flight, problems));
    ASSERT_EQ(flight.poses.size(), recorded.size());
    ASSERT_TRUE(flight.carriesState);
    delete scene;
    ReplayFlight = flight;
    FogRandomState = 1;
    scene = shellScene().release();
    ReplayFlight = Flight();
    ASSERT_NE(scene, nullptr);
    scene->statisticsShown = false;
    scene->messagesShown = false;
    scene->flights.replayLoops = false;
    press({});
    for (size_t i = 0; i < recorded.size(); ++i) {
        frame(i == 0 ? 5000 : 33);
        EXPECT_TRUE(framePixels() == recorded[i]) << "frame " << i;
    }

    // Lighting is on at the flight's start: L takes it over, and the flight's start
    // no longer switches it back.
    scene->flights.replayLoops = true;
    frame(33);
    ASSERT_TRUE(scene->lightingOn);
    press({'L'});
    frame(33);
    EXPECT_FALSE(scene->lightingOn);
    press({});
    for (int i = 0; i < 40; ++i) frame(33);
    EXPECT_FALSE(scene->lightingOn) << "the recorded lighting no longer counts";
    EXPECT_TRUE(scene->flights.takenOver() & LightingField);

    delete scene;
    scene = shellScene().release();
    ASSERT_NE(scene, nullptr);
}
