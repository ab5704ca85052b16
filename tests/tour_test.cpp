// Tours: the tour file's lines and damaged ones named by file and line, the shorthand,
// and the flight of a tour through three viewpoints: at every keyframe exactly at its
// time, a speed that never jumps from frame to frame at 30 fps outside its eased ends,
// a view that never rolls, and the camera never less than a unit above the ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "format/tour_file.h"
#include "scene/tour.h"
#include "support/test_support.h"

namespace {

// Reads tours from a scratch file and from the shorthand, then flies hand-built ones and samples
// the result. The parsing tests compare keyframes and the exact problem texts. The flight tests
// pass keyframes, viewpoints and a ground height function to flyTour, then ask the Flight for
// poses or light states by time. Both flight tests start from the viewpoints built here, so moving
// one changes the expected poses and the clearance over the hill.
Viewpoints threeViewpoints() {
    Viewpoints viewpoints;
    viewpoints[1] = CameraPose{{0, 10, 0}, {0, 0, -1}, {0, 1, 0}};
    viewpoints[3] = CameraPose{{30, 14, -20}, {0.6f, -0.2f, -0.7745967f}, {0, 1, 0}};
    viewpoints[2] = CameraPose{{10, 8, -45}, {-1, 0, 0}, {0, 1, 0}};
    // Slots without a viewpoint are skipped. Viewpoint 3 looks downward with up still (0, 1, 0),
    // so its two vectors are not perpendicular until this step.
    for (auto& pose : viewpoints.poses) if (pose) makeUpright(*pose);
    return viewpoints;
}

}  // namespace

TEST(TourFile, KeyframesTheLightAndDamagedLinesByFileAndLine) {
    ScratchDir dir;
    dir.write("tour.txt", "\xEF\xBB\xBF# kvarel tour\n"
                          "light 120 15\n"
                          "viewpoint 1 0 2\n"
                          "pose 10 8 -30  0.6 -0.2 -0.77  0 1 0  6\r"
                          "viewpoint 12 3\n"
                          "viewpoint 3 0x10\n"
                          "walk 3 4\n"
                          "pose 1 2 3 0 0 0 0 1 0 4\n"
                          "viewpoint 3 5 -1\n"
                          "viewpoint 3 5   # the end\n");
    Tour tour;
    std::vector<std::string> problems;
    ASSERT_TRUE(readTour("tour.txt", tour, problems));
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "tour.txt:5: the viewpoint number is not 1 to 9 (line skipped)",
                            "tour.txt:6: \"0x10\" is not a number (line skipped)",
                            "tour.txt:7: \"walk\" is not light, viewpoint or pose (line skipped)",
                            "tour.txt:8: no upright camera looks along that view with that up (line skipped)",
                            "tour.txt:9: seconds and hold are 0 to 1e6 (line skipped)"}));
    ASSERT_EQ(tour.keyframes.size(), 3u);
    EXPECT_TRUE(tour.lightSet);
    EXPECT_EQ(tour.lightAngle, 120);
    EXPECT_EQ(tour.lightRate, 15);
    EXPECT_EQ(tour.keyframes[0].viewpoint, 1);
    EXPECT_EQ(tour.keyframes[0].hold, 2);
    // Viewpoint 0 marks a keyframe that carries its own pose.
    EXPECT_EQ(tour.keyframes[1].viewpoint, 0);
    EXPECT_EQ(tour.keyframes[1].seconds, 6);
    EXPECT_EQ(tour.keyframes[1].pose.position.z, -30);
    EXPECT_EQ(tour.keyframes[2].lineNumber, 10);

    dir.write("empty.txt", "# nothing\n");
    EXPECT_FALSE(readTour("empty.txt", tour, problems));
    EXPECT_EQ(problems.back(), "empty.txt: no keyframes in it");
}

TEST(TourFile, TheShorthandTakesViewpointDigits) {
    Tour tour;
    std::string reason;
    ASSERT_TRUE(readTourShorthand("1,3,5,2", 2.5, tour, reason));
    ASSERT_EQ(tour.keyframes.size(), 4u);
    EXPECT_EQ(tour.keyframes[2].viewpoint, 5);
    // The first keyframe has no leg before it and gets 0 seconds; the later ones take the 2.5
    // passed in.
    EXPECT_EQ(tour.keyframes[0].seconds, 0);
    EXPECT_EQ(tour.keyframes[3].seconds, 2.5);
    for (const char* bad : {"1,,3", "1,x", "", "10,2"}) EXPECT_FALSE(readTourShorthand(bad, 2, tour, reason)) << bad;
}

TEST(Tour, ThroughThreeViewpointsOnTimeSmoothlyAndAboveTheGround) {
    const Viewpoints viewpoints = threeViewpoints();
    Tour tour;
    tour.name = "three";
    // Each keyframe is line number, viewpoint, pose, seconds to reach it, hold. Arrivals are 0, 4,
    // 4 + 3 = 7 and, after the hold of 1, 8 + 5 = 13.
    tour.keyframes = {{1, 1, {}, 0, 0}, {2, 3, {}, 4, 0}, {3, 2, {}, 3, 1}, {4, 1, {}, 5, 0}};
    const double times[] = {0, 4, 7, 13};  // the last one after the hold
    const int numbers[] = {1, 3, 2, 1};
    auto flat = [](float, float) { return 0.0f; };
    Flight flight;
    std::vector<std::string> problems;
    ASSERT_TRUE(flyTour(tour, viewpoints, flat, flight, problems));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(samePose(flight.poseAt(times[i]), *viewpoints.poses[numbers[i] - 1])) << i;
    }
    // The poses count from 0, so index 1 is viewpoint 2, reached at 7 and held until 8.
    EXPECT_TRUE(samePose(flight.poseAt(8), *viewpoints.poses[1])) << "held";
    EXPECT_DOUBLE_EQ(flight.duration(), 13);

    // Speeds at 30 fps; the eased ends are the first and last second of each run.
    const int Fps = 30;
    // The hold splits the flight into two runs, each with its own eased ends.
    const double runs[][2] = {{0, 7}, {8, 13}};
    double largestChange = 0;
    std::vector<CameraPose> frames;
    for (int k = 0; k <= 13 * Fps; ++k) frames.push_back(flight.poseAt(double(k) / Fps));
    for (int k = 1; k + 1 < int(frames.size()); ++k) {
        double t = double(k) / Fps;
        bool eased = true;
        // Stays true unless t lies strictly within 1 to 6 or 9 to 12. The hold thus counts as
        // eased, which keeps its zero speeds out of the division below.
        for (const auto& run : runs) eased = eased && !(t > run[0] + 1 && t < run[1] - 1);
        // Forward cross up is the camera's right vector; it has no height when the view is level.
        // This is checked in the eased frames too.
        EXPECT_LT(std::fabs(cross(frames[k].forward, frames[k].up).y), 1e-4f)
            << "no roll at " << t;
        if (eased) continue;
        double before = length(frames[k].position - frames[k - 1].position) * Fps;
        double after = length(frames[k + 1].position - frames[k].position) * Fps;
        double change = std::fabs(after - before) / std::max(before, after);
        largestChange = std::max(largestChange, change);
        EXPECT_LT(change, 0.10) << "at " << t;
    }
    std::printf("largest frame-to-frame speed change at %d fps outside the eased ends: %.2f %%\n", Fps,
                100 * largestChange);

    // A hill between the first two viewpoints, higher than both: the path goes over it.
    auto hill = [](float x, float z) {
        // Centred midway between viewpoints 1 and 3, with a peak of 20 against their heights of 10
        // and 14. At either one d2 is 325 and the ground only about 3.9, so the keyframes
        // themselves stay clear.
        float d2 = (x - 15) * (x - 15) + (z + 10) * (z + 10);
        return 20 * std::exp(-d2 / 200);
    };
    ASSERT_TRUE(flyTour(tour, viewpoints, hill, flight, problems));
    float lowest = 1e9f;
    // Goes through the flight's stored poses, not poses sampled by time.
    for (const FlightPose& pose : flight.poses)
        lowest = std::min(lowest, pose.pose.position.y - hill(pose.pose.position.x, pose.pose.position.z));
    EXPECT_GE(lowest, 1 - 1e-4f);
    EXPECT_TRUE(problems.empty());
}

TEST(Tour, AMissingViewpointIsNamedAndTheLightTurns) {
    Viewpoints viewpoints = threeViewpoints();
    Tour tour;
    tour.name = "t.txt";
    tour.keyframes = {{3, 1, {}, 0, 0}, {4, 7, {}, 2, 0}};
    Flight flight;
    std::vector<std::string> problems;
    EXPECT_FALSE(flyTour(tour, viewpoints, nullptr, flight, problems));
    // The 4 is the keyframe's line number, its first field, not its index.
    EXPECT_EQ(problems, std::vector<std::string>{"t.txt:4: no viewpoint 7 in data/viewpoints.txt"});

    tour.keyframes[1].viewpoint = 2;
    tour.lightSet = true;
    tour.lightAngle = 350;
    tour.lightRate = 10;
    problems.clear();
    ASSERT_TRUE(flyTour(tour, viewpoints, nullptr, flight, problems));
    EXPECT_TRUE(flight.carriesState);
    EXPECT_TRUE(flight.keptAboveGround);
    EXPECT_NEAR(flight.stateAt(0).lightAngle, 350, 1e-4);
    // 350 + 10 * 1.5 = 365, which wraps to 5.
    EXPECT_NEAR(flight.stateAt(1.5).lightAngle, 5, 1e-3);
    EXPECT_EQ(flight.stateFields, LightAngleField | LightTurningField);
}
