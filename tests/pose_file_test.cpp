// The pose lines of viewpoint and flight files, and the two readers on them: a table
// of damaged lines with the message each one gives, the lines kept bit for bit, poses
// made upright, flights whose time goes back, viewpoint numbers, and the atomic write.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "scene/flight.h"
#include "format/pose_file.h"
#include "scene/viewpoints.h"
#include "support/test_support.h"

namespace {

// The nine numbers after a line's key: position, view direction and up. The view and up are
// already of unit length and perpendicular, so making the pose upright has nothing to correct.
const char* const GoodPose = "1.5 2.25 -3 0 0 -1 0 1 0";
// A check with no objection: the empty string it returns lets the line through, so tests using it
// see only what the pose line syntax itself refuses.
const PoseLineCheck AnyLine = [](const PoseLine&, const std::vector<PoseLine>&) { return std::string(); };

// The tolerance is absolute and holds for each component. Near 10, the largest value compared
// here, neighbouring floats are about 9.5e-7 apart, so it allows a single rounding step there.
void expectVec(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6f) << what;
}

}  // namespace

// Each damaged line stands third in its file, after a header and an empty line that both count,
// and before a good line of key 8. So every case also shows that line numbers are right and that
// reading goes on after the damage.
TEST(PoseFile, DamagedLinesAreSkippedWithTheirReason) {
    // An up of zero is accepted with a level view but refused with a view straight down, and so is
    // an up parallel to the view. In the last case the message shows unprintable bytes as ? and
    // cuts the word after 24 characters: 2 + 22, then the dots.
    struct Case {
        std::string line;
        std::string reason;  // empty: the line is read
    } cases[] = {
        {std::string("7 ") + GoodPose, ""},
        {std::string("7 ") + GoodPose + "   # a comment", ""},
        {std::string("\t7\t") + GoodPose + "\r", ""},
        {"7 1 2 3 0 0 -1", "expected 10 numbers, found 7"},
        {std::string("7 ") + GoodPose + " 4", "expected 10 numbers, found 11"},
        {"7 1 2 x 0 0 -1 0 1 0", "\"x\" is not a number"},
        {"7 1 2 3,5 0 0 -1 0 1 0", "\"3,5\" is not a number"},
        {"7 1 2 nan 0 0 -1 0 1 0", "\"nan\" is out of range"},
        {"7 1 2 inf 0 0 -1 0 1 0", "\"inf\" is out of range"},
        {"7 1 2 1e300 0 0 -1 0 1 0", "\"1e300\" is out of range"},
        {"7 1 2 2e9 0 0 -1 0 1 0", "\"2e9\" is out of range"},
        {"7 1 2 -2e9 0 0 -1 0 1 0", "\"-2e9\" is out of range"},
        {"7 1 2 3 0 0 0 0 1 0", "no upright camera looks along that view with that up"},
        {"7 1 2 3 0 1 0 0 -1 0", "no upright camera looks along that view with that up"},
        {"7 1 2 3 0 -1 0 0 0 0", "no upright camera looks along that view with that up"},
        {"7 1 2 3 0 0 -1 0 0 0", ""},
        {"7 1 2 3 " + std::string(600, '0') + " 0 -1 0 1 0", "longer than 510 characters"},
        {"7 1 2 \x01\x02" + std::string(40, 'y') + " 0 0 -1 0 1 0",
         "\"??" + std::string(22, 'y') + "...\" is not a number"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write("poses.txt", "# header\n\n" + c.line + "\n8 " + GoodPose + "\n");
        std::vector<PoseLine> lines;
        std::vector<std::string> problems;
        std::string reason;
        // The result tells only whether the file could be read; a damaged line still gives true
        // and is reported in problems.
        ASSERT_TRUE(readPoseLines("poses.txt", AnyLine, lines, problems, reason));
        if (c.reason.empty()) {
            ASSERT_EQ(lines.size(), 2u) << c.line;
            EXPECT_TRUE(problems.empty()) << c.line;
            EXPECT_EQ(lines[0].key, 7);
            EXPECT_EQ(lines[0].lineNumber, 3);
        } else {
            ASSERT_EQ(problems.size(), 1u) << c.line;
            EXPECT_EQ(problems[0], "poses.txt:3: " + c.reason + " (line skipped)");
            ASSERT_EQ(lines.size(), 1u) << "the next line is read: " << c.line;
            EXPECT_EQ(lines[0].key, 8);
            EXPECT_EQ(lines[0].lineNumber, 4);
        }
    }
}

TEST(PoseFile, AMissingFileOrADirectoryCannotBeOpened) {
    ScratchDir dir;
    // Writing a file inside it is what makes "folder" a directory.
    dir.write("folder/inside.txt", "");
    std::vector<PoseLine> lines;
    std::vector<std::string> problems;
    // The system's reason follows.
    const std::pair<const char*, const char*> cases[] = {{"missing.txt", "No such file or directory"},
                                                         {"folder", "not a regular file"}};
    for (const auto& [path, why] : cases) {
        std::string reason;
        EXPECT_FALSE(readPoseLines(path, AnyLine, lines, problems, reason));
        EXPECT_EQ(reason, std::string(path) + ": cannot be read: " + why);
    }
    // A file that cannot be read is told through reason alone; problems is kept for single lines.
    EXPECT_TRUE(problems.empty());
}

TEST(PoseFile, WrittenPosesReadBackBitForBit) {
    ScratchDir dir;
    CameraPose pose = {{-12.3456789f, 7.0000001f, 1e-7f}, {0.6f, -0.28f, -0.7483315f}, {0.17497f, 0.96f, -0.218206f}};
    // The reader makes its poses upright too. The pose must be upright before it is written, and
    // making it upright once more must change no bit, or the exact comparison below would fail
    // even with perfect digits in the text.
    ASSERT_TRUE(makeUpright(pose));
    dir.write("pose.txt", "1 " + poseText(pose) + "\n");
    std::vector<PoseLine> lines;
    std::vector<std::string> problems;
    std::string reason;
    ASSERT_TRUE(readPoseLines("pose.txt", AnyLine, lines, problems, reason));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(samePose(lines[0].pose, pose)) << poseText(lines[0].pose);
}

TEST(PoseFile, AHandWrittenPoseIsMadeUpright) {
    ScratchDir dir;
    // Looking along -z and down by a half, with up written as straight up: the view
    // keeps its direction, up tilts back to stay perpendicular to it.
    dir.write("pose.txt", "1 0 10 8 0 -1 -2 0 1 0\n");
    std::vector<PoseLine> lines;
    std::vector<std::string> problems;
    std::string reason;
    ASSERT_TRUE(readPoseLines("pose.txt", AnyLine, lines, problems, reason));
    ASSERT_EQ(lines.size(), 1u);
    // The view (0, -1, -2) has length sqrt(5), so s is about 0.447 and the unit view is (0,
    // -0.447, -0.894). Taking the part along the view out of (0, 1, 0) leaves (0, 0.8, -0.4),
    // which at unit length is (0, 0.894, -0.447), that is (0, 2s, -s).
    const float s = 1 / std::sqrt(5.0f);
    expectVec(lines[0].pose.forward, {0, -s, -2 * s}, "forward");
    expectVec(lines[0].pose.up, {0, 2 * s, -s}, "up");
    expectVec(lines[0].pose.position, {0, 10, 8}, "position");
}

TEST(Flight, ReadsTimedPosesAndSkipsTimesThatGoBack) {
    ScratchDir dir;
    dir.write("flight.txt", std::string("# kvarel flight\n") + "0.5 " + GoodPose + "\n1.0 " + GoodPose + "\n0.9 " +
                                GoodPose + "\n1.0 " + GoodPose + "\nnonsense\n2.5 " + GoodPose + "\n");
    Flight flight;
    std::vector<std::string> problems;
    ASSERT_TRUE(readFlight("flight.txt", flight, problems));
    ASSERT_EQ(flight.poses.size(), 4u);
    EXPECT_EQ(flight.poses[0].time, 0.5);
    EXPECT_EQ(flight.poses[3].time, 2.5);
    // Measured from the first pose, not from zero: 2.5 - 0.5.
    EXPECT_EQ(flight.duration(), 2.0);
    EXPECT_EQ(flight.name, "flight.txt");
    const std::vector<std::string> expected = {
        "flight.txt:4: the time goes back (line skipped)",
        "flight.txt:6: \"nonsense\" is not a number (line skipped)",
    };
    EXPECT_EQ(problems, expected);
}

TEST(Flight, NoPosesOrNoFileIsRefused) {
    ScratchDir dir;
    dir.write("empty.txt", "# nothing\n\n");
    dir.write("garbage.txt", "1 2 3\n");
    // The order of the messages counts: a damaged line is reported first, then that nothing was
    // left. A missing file gives only its own message, without the one about no poses.
    struct Case {
        const char* path;
        std::vector<std::string> problems;
    } cases[] = {
        {"empty.txt", {"empty.txt: no poses in it"}},
        {"garbage.txt", {"garbage.txt:1: expected 10 numbers, found 3 (line skipped)", "garbage.txt: no poses in it"}},
        {"missing.txt", {"missing.txt: cannot be read: No such file or directory"}},
    };
    for (const Case& c : cases) {
        Flight flight;
        std::vector<std::string> problems;
        EXPECT_FALSE(readFlight(c.path, flight, problems)) << c.path;
        EXPECT_EQ(problems, c.problems) << c.path;
    }
}

TEST(Flight, PoseAtBlendsByTimeAndHoldsTheEnds) {
    // From (0, 10, 0) looking along -z to (4, 10, 0) looking along +x in 2 seconds.
    Flight flight;
    // The first pose is at 1.0 on purpose: poseAt counts from the first pose, so second 0 is time
    // 1.0 and second 2 is time 3.0.
    flight.poses = {{1.0, {{0, 10, 0}, {0, 0, -1}, {0, 1, 0}}}, {3.0, {{4, 10, 0}, {1, 0, 0}, {0, 1, 0}}}};
    // At 0.5 of 2 seconds the position is a quarter of the way, x = 4 * 0.25 = 1, and the view has
    // turned a quarter of 90 degrees. Blending the two directions in a straight line would give
    // about 18.4 degrees there instead, so the case tells an even turn from a plain mix. Before
    // the start and after the end the nearest pose is held.
    struct Case {
        double seconds;
        Vec3 position;
        Vec3 forward;
    } cases[] = {
        {-1, {0, 10, 0}, {0, 0, -1}},
        {0, {0, 10, 0}, {0, 0, -1}},
        {0.5, {1, 10, 0}, {0.3826834f, 0, -0.9238795f}},  // a quarter of the way: 22.5 degrees
        {1, {2, 10, 0}, {0.7071068f, 0, -0.7071068f}},
        {2, {4, 10, 0}, {1, 0, 0}},
        {9, {4, 10, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        CameraPose pose = flight.poseAt(c.seconds);
        expectVec(pose.position, c.position, "position at " + std::to_string(c.seconds));
        expectVec(pose.forward, c.forward, "forward at " + std::to_string(c.seconds));
        expectVec(pose.up, {0, 1, 0}, "up at " + std::to_string(c.seconds));
    }
    // The cases above allow a small error; here the last pose has to come back bit for bit, not as
    // the result of a blend.
    EXPECT_TRUE(samePose(flight.poseAt(2), flight.poses[1].pose)) << "the end exactly";
}

TEST(Flight, ARecordedPoseIsShownExactlyAtItsTime) {
    CameraPose a = {{0.1f, 10.3f, 5}, {0.6f, -0.28f, -0.7483315f}, {0, 1, 0}};
    CameraPose b = {{0.7f, 10.1f, 4}, {0.5f, -0.1f, -0.86f}, {0, 1, 0}};
    // These poses do not pass through a reader, so they are made upright by hand before they go
    // into the flight.
    ASSERT_TRUE(makeUpright(a));
    ASSERT_TRUE(makeUpright(b));
    Flight flight;
    // The flight starts at 0, so the seconds asked for are the times themselves. Between 0.25 and
    // 0.5 both ends are b, and a blend computed with weights could round to something slightly
    // different; the check at 0.4 rules that out.
    flight.poses = {{0.0, a}, {0.25, b}, {0.5, b}, {0.75, a}};
    EXPECT_TRUE(samePose(flight.poseAt(0.25), b));
    EXPECT_TRUE(samePose(flight.poseAt(0.4), b)) << "standing still between two equal poses";
    EXPECT_TRUE(samePose(flight.poseAt(0.75), a));
}

TEST(FlightRecorder, WritesTheFirstFreeNameLineByLineAsItGoes) {
    ScratchDir dir;
    // Names 00 and 02 are taken, so the recorder has to fill the gap at 01 rather than go on after
    // the highest number.
    dir.write("flight00.txt", "kept");
    dir.write("flight02.txt", "kept");
    CameraPose pose = {{1, 2, 3}, {0, 0, -1}, {0, 1, 0}};
    FlightRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.start(error)) << error;
    EXPECT_EQ(recorder.name(), "flight01.txt");
    ASSERT_TRUE(recorder.write(0, pose, FlightState{}, error));
    pose.position.x = 1.25f;
    ASSERT_TRUE(recorder.write(0.0333333, pose, FlightState{}, error));
    // Read while the recorder is still open: every frame is on disk already.
    Flight flight;
    std::vector<std::string> problems;
    ASSERT_TRUE(readFlight("flight01.txt", flight, problems));
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(flight.poses.size(), 2u);
    // Times are written with six decimals, so 0.0333333 comes back as 0.033333. The comparison can
    // be exact because the same decimal text always gives the same double.
    EXPECT_EQ(flight.poses[1].time, 0.033333);
    EXPECT_EQ(flight.poses[1].pose.position.x, 1.25f);
    EXPECT_EQ(recorder.frames(), 2);
    recorder.stop();
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(dir.read("flight00.txt"), "kept");
    EXPECT_EQ(dir.read("flight02.txt"), "kept");
}

// The state words: all of them on the first line, then only what changed; each line's
// state reads back bit for bit, and the poses are those a reader of poses alone reads.
TEST(FlightRecorder, TheStateTravelsOnlyWhereItChangesAndReadsBackBitForBit) {
    ScratchDir dir;
    const CameraPose pose = {{1, 2, 3}, {0, 0, -1}, {0, 1, 0}};
    // Each state starts as a copy of the one before it, so what is assigned below is exactly what
    // its line must carry. The first keeps the defaults, which the first line spells out in full.
    FlightState states[4];
    states[1].lightAngle = 123.456789f;
    states[2] = states[1];
    states[2].openGlLighting = false;
    states[2].fogMode = 1;
    states[2].ambient = 0.35f;
    states[2].fogDensity = 0.0123f;
    states[3] = states[2];
    states[3].drape = false;
    states[3].wireframe = true;
    states[3].clipDistance = 87.5f;
    states[3].lightAngle = 359.99f;
    FlightRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.start(error)) << error;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(recorder.write(i * 0.5, pose, states[i], error));
    recorder.stop();

    const std::string text = dir.read("flight00.txt");
    EXPECT_NE(text.find("0 -1 0 1 0 #= light=120 turning=1 lighting=1 opengl=1 fog=2 density=0 skybox=0 "
                        "wireframe=0 culling=1 normals=0 clip=100 ambient=0.200000003 diffuse=0.800000012 drape=1 "
                        "far=0\n"),
              std::string::npos)
        << text;
    // Nine significant digits are enough to bring any float back bit for bit: the float nearest to
    // 123.456789 prints as 123.456787. The line end straight after it shows that no unchanged word
    // was written.
    EXPECT_NE(text.find("0 -1 0 1 0 #= light=123.456787\n"), std::string::npos) << text;
    Flight flight;
    std::vector<std::string> problems;
    ASSERT_TRUE(readFlight("flight00.txt", flight, problems));
    EXPECT_TRUE(problems.empty());
    EXPECT_TRUE(flight.carriesState);
    ASSERT_EQ(flight.poses.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Zero means that no field differs. The pose's own state must already hold the words
        // carried over from earlier lines, not just those on its line.
        EXPECT_EQ(differingFields(flight.poses[i].state, states[i]), 0u) << i;
        EXPECT_EQ(differingFields(flight.stateAt(i * 0.5), states[i]), 0u) << i;
    }
    EXPECT_EQ(flight.stateAt(0.75).lightAngle, 123.456789f) << "no turn between equal angles";
    // Halfway between 123.456789 at 1.0 and 359.99 at 1.5. Going down through 0 is about 123.467
    // degrees, going up about 236.533, so the light takes the way down and stands near 61.723.
    EXPECT_NEAR(flight.stateAt(1.25).lightAngle, 123.456789f - (123.456789f + 0.01f) / 2, 1e-3f);
    // The old reader: the poses alone, every line of them.
    std::vector<PoseLine> lines;
    std::string reason;
    // To this reader everything from the # on is a comment, so the state words do not disturb it.
    ASSERT_TRUE(readPoseLines("flight00.txt", AnyLine, lines, problems, reason));
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_TRUE(problems.empty());
}

TEST(Flight, StateBlendsTheLightTheShorterWayAndOldFilesCarryNone) {
    ScratchDir dir;
    // What the first line does not name keeps its default, so lighting is on until the second line
    // turns it off.
    dir.write("turning.txt", "0 0 5 0 0 0 -1 0 1 0 #= light=350 fog=0\n"
                             "1 0 5 0 0 0 -1 0 1 0 #= light=10 lighting=0\n");
    dir.write("old.txt", "# kvarel flight: time  x y z  fx fy fz  ux uy uz\n0 0 5 0 0 0 -1 0 1 0 # a comment\n");
    dir.write("damaged.txt", "0 0 5 0 0 0 -1 0 1 0 #= fog=7\n1 0 5 0 0 0 -1 0 1 0 #= lighting=yes\n"
                             "2 0 5 0 0 0 -1 0 1 0 #= later=3 light=0x10\n3 0 5 0 0 0 -1 0 1 0 #= later=3\n");
    Flight flight;
    std::vector<std::string> problems;
    ASSERT_TRUE(readFlight("turning.txt", flight, problems));
    // From 350 to 10 the shorter way is 20 degrees up through 0. The halfway angle has to come
    // back wrapped to about 0, since 360 would fail here; a quarter of the way is 355.
    EXPECT_NEAR(flight.stateAt(0.5).lightAngle, 0, 1e-4f);
    EXPECT_NEAR(flight.stateAt(0.25).lightAngle, 355, 1e-4f);
    EXPECT_EQ(flight.stateAt(0.5).fogMode, 0);
    EXPECT_TRUE(flight.stateAt(0.5).lighting) << "the switches step at the poses";
    // At exactly the time of the second pose its switches already hold.
    EXPECT_FALSE(flight.stateAt(1).lighting);

    // The same flight is read into again, so the reader has to replace what the last file left:
    // carriesState must turn false here, and the poses of earlier files must not add to the count
    // after the damaged file.
    ASSERT_TRUE(readFlight("old.txt", flight, problems));
    EXPECT_FALSE(flight.carriesState);
    EXPECT_TRUE(problems.empty());

    ASSERT_TRUE(readFlight("damaged.txt", flight, problems));
    EXPECT_EQ(problems, (std::vector<std::string>{"damaged.txt:1: \"fog=7\" is no value of fog (line skipped)",
                                                  "damaged.txt:2: \"lighting=yes\" is no value of lighting (line skipped)",
                                                  "damaged.txt:3: \"light=0x10\" is no value of light (line skipped)"}));
    ASSERT_EQ(flight.poses.size(), 1u) << "a key of a later viewer is left out";
}

// Line ends of every kind, a byte-order mark, and numbers that are decimal only.
TEST(PoseFile, CrLineEndsAByteOrderMarkAndDecimalNumbersOnly) {
    ScratchDir dir;
    dir.write("cr.txt", "\xEF\xBB\xBF# header\r1 0 5 0 0 0 -1 0 1 0\r2 0 5 0 0 0 -1 0 1 0\r\n3 0 5 0 0 0 -1 0 1 0");
    // The literal is split because a hex escape takes in every hex digit that follows, and the 1
    // would become part of \xBF.
    dir.write("bom.txt", "\xEF\xBB\xBF" "1 0 5 0 0 0 -1 0 1 0\n");
    // Hexadecimal is no number at all, while inf is read as one and then refused for its range.
    // The last line is good: .5e1 is 5, and the up (0, 1, 5) it gives can be made upright against
    // the view along -z.
    dir.write("hex.txt", "0x10 0 5 0 0 0 -1 0 1 0\n1 inf 5 0 0 0 -1 0 1 0\n1 0 5 0 0 0 -1 0 1 .5e1\n");
    std::vector<PoseLine> lines;
    std::vector<std::string> problems;
    std::string reason;
    ASSERT_TRUE(readPoseLines("cr.txt", AnyLine, lines, problems, reason));
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].lineNumber, 4);
    // Emptied so that the next size counts the lines of one file only.
    lines.clear();
    ASSERT_TRUE(readPoseLines("bom.txt", AnyLine, lines, problems, reason));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(lines.size(), 1u);
    lines.clear();
    ASSERT_TRUE(readPoseLines("hex.txt", AnyLine, lines, problems, reason));
    EXPECT_EQ(problems, (std::vector<std::string>{"hex.txt:1: \"0x10\" is not a number (line skipped)",
                                                  "hex.txt:2: \"inf\" is out of range (line skipped)"}));
    EXPECT_EQ(lines.size(), 1u);
}

// A zigzag at 30 poses a second smoothed over a second: its first and last pose bit for
// bit, the zigzag flattened in the middle, the times and the uprightness kept.
TEST(Flight, SmoothedThroughItsFirstAndLastPose) {
    Flight flight;
    // 91 poses over 3 seconds, with x and the view swinging between -0.5 and 0.5 at every pose
    // while z moves evenly.
    for (int i = 0; i <= 90; ++i) {
        float side = i % 2 ? 0.5f : -0.5f;
        CameraPose pose{{side, 10, -0.1f * float(i)}, {side, 0, -1}, {0, 1, 0}};
        ASSERT_TRUE(makeUpright(pose));
        flight.poses.push_back({i / 30.0, pose});
    }
    Flight smoothed = smoothedFlight(flight, 1);
    ASSERT_EQ(smoothed.poses.size(), flight.poses.size());
    EXPECT_TRUE(samePose(smoothed.poses.front().pose, flight.poses.front().pose));
    EXPECT_TRUE(samePose(smoothed.poses.back().pose, flight.poses.back().pose));
    // One second spans 15 poses on either side, so only poses 15 to 75 have a full window. A plain
    // mean of 31 alternating values of 0.5 would leave about 0.016 in x, well inside the bound,
    // and an even motion in z is not shifted by a window with equal sides.
    for (size_t i = 15; i + 15 < smoothed.poses.size(); ++i) {
        const CameraPose& pose = smoothed.poses[i].pose;
        EXPECT_EQ(smoothed.poses[i].time, flight.poses[i].time);
        EXPECT_LT(std::fabs(pose.position.x), 0.05f) << i;
        EXPECT_NEAR(pose.position.z, flight.poses[i].pose.position.z, 1e-3f) << i;
        // Making an upright pose upright changes nothing, so a copy that comes back the same bit
        // for bit proves that the smoothed pose was upright already.
        CameraPose upright = pose;
        EXPECT_TRUE(makeUpright(upright) && samePose(upright, pose)) << i;
    }
}

TEST(FlightRecorder, NeverOverwritesAFlight) {
    ScratchDir dir;
    char name[16];
    // Takes every name the recorder may choose. A name such as flight99.txt is 12 characters and
    // its end mark, which fits the buffer of 16.
    for (int n = 0; n < FlightNames; ++n) {
        std::snprintf(name, sizeof name, "flight%02d.txt", n);
        dir.write(name, "kept");
    }
    FlightRecorder recorder;
    std::string error;
    // With no name free the start is refused; it neither wraps round to flight00.txt nor goes on
    // to a third digit.
    EXPECT_FALSE(recorder.start(error));
    EXPECT_EQ(error, "flight00.txt to flight99.txt all exist");
    EXPECT_EQ(dir.read("flight99.txt"), "kept");
}

TEST(Viewpoints, NumbersOneToNineAndTheLaterLineCounts) {
    ScratchDir dir;
    // The first and fifth lines both give 3. That is no problem to report: the later one simply
    // replaces the earlier.
    dir.write("data/viewpoints.txt", std::string("3 ") + GoodPose + "\n0 " + GoodPose + "\n10 " + GoodPose + "\n2.5 " +
                                         GoodPose + "\n3 9 9 9 0 0 -1 0 1 0\n9 " + GoodPose + "\n");
    Viewpoints viewpoints;
    std::vector<std::string> problems;
    ASSERT_TRUE(readViewpoints(ViewpointsPath, viewpoints, problems));
    const std::vector<std::string> expected = {
        "data/viewpoints.txt:2: the viewpoint number is not 1 to 9 (line skipped)",
        "data/viewpoints.txt:3: the viewpoint number is not 1 to 9 (line skipped)",
        "data/viewpoints.txt:4: the viewpoint number is not 1 to 9 (line skipped)",
    };
    EXPECT_EQ(problems, expected);
    // Viewpoints are indexed by their number itself, from 1, and an entry without a line stays
    // empty.
    for (int n = 1; n <= ViewpointCount; ++n) EXPECT_EQ(bool(viewpoints[n]), n == 3 || n == 9) << n;
    // GoodPose has x = 1.5, so 9 can come only from the later line.
    EXPECT_EQ(viewpoints[3]->position.x, 9);
}

TEST(Viewpoints, NoFileHoldsNoneAndADirectoryIsAProblem) {
    ScratchDir dir;
    Viewpoints viewpoints;
    std::vector<std::string> problems;
    // Unlike a flight, a missing viewpoint file is a normal state: the read succeeds with nothing
    // in it and no message.
    EXPECT_TRUE(readViewpoints(ViewpointsPath, viewpoints, problems));
    EXPECT_TRUE(problems.empty());
    // Writing below the name turns the name itself into a directory.
    dir.write("data/viewpoints.txt/inside", "");
    EXPECT_FALSE(readViewpoints(ViewpointsPath, viewpoints, problems));
    EXPECT_EQ(problems, std::vector<std::string>{"data/viewpoints.txt: cannot be read: not a regular file"});
}

// A save replaces the line that counts for its number, or adds one at the end; every
// other line stays byte for byte where it was.
// Lines ended by a CR alone are the lines the reader counts: the save replaces the one
// of its number and keeps the others and their ends.
TEST(Viewpoints, ASaveInAFileOfCrLineEndsReplacesItsOwnLine) {
    ScratchDir dir;
    dir.write("data/viewpoints.txt", "# old Mac\r2 0 5 0 0 0 -1 0 1 0\r3 1 5 0 0 0 -1 0 1 0\r");
    std::string error;
    ASSERT_TRUE(writeViewpoint(ViewpointsPath, 2, CameraPose{{7, 5, 0}, {0, 0, -1}, {0, 1, 0}}, error)) << error;
    // The replaced line ends in LF, as every saved line does, while its neighbours keep their CR.
    // If CR alone did not end a line, the whole file would be one comment and the new line would
    // land at its end.
    EXPECT_EQ(dir.read("data/viewpoints.txt"), "# old Mac\r2 7 5 0 0 0 -1 0 1 0\n3 1 5 0 0 0 -1 0 1 0\r");
}

TEST(Viewpoints, ASaveReplacesOnlyItsLine) {
    // Expected only where the file is missing or empty; a file with any content gets no header
    // added.
    const std::string header =
        "# kvarel viewpoints: Ctrl+N saves the camera as viewpoint N, the key N flies there\n"
        "# number  x y z  fx fy fz  ux uy uz\n";
    // The lines a save could get wrong: two of number 2, of which only the later counts, a 7 that
    // cannot be read and so does not count as the line of 7, and a 12 that the reader refuses but
    // the save must still keep.
    const std::string users =
        "# the user's notes\r\n"
        "2 9 9 9 0 0 -1 0 1 0   # an earlier 2\n"
        "5 1 1 1 0 0 -1 0 1 0\n"
        "\n"
        "7 1 2 oops\n"
        "2 8 8 8 0 0 -1 0 1 0\r\n"
        "12 1 1 1 0 0 -1 0 1 0\n";
    const CameraPose pose = {{1, 2, 3}, {0, 0, -1}, {0, 1, 0}};
    const std::string line2 = "2 1 2 3 0 0 -1 0 1 0\n";
    const std::string line7 = "7 1 2 3 0 0 -1 0 1 0\n";
    // Longer than a read, and NUL bytes in its rest: still one line to count.
    const std::string longDamaged = "3 " + std::string(600, '\xff') + std::string(2, '\0') + " 1 1 1";
    struct Case {
        const char* what;
        std::optional<std::string> before;  // none: no file
        int number;
        std::string after;
    } cases[] = {
        {"no file", std::nullopt, 2, header + line2},
        {"an empty file", "", 2, header + line2},
        {"the later of two lines of 2", users, 2,
         "# the user's notes\r\n2 9 9 9 0 0 -1 0 1 0   # an earlier 2\n5 1 1 1 0 0 -1 0 1 0\n\n7 1 2 oops\n" + line2 +
             "12 1 1 1 0 0 -1 0 1 0\n"},
        {"7 only damaged: added", users, 7, users + line7},
        {"no line end at the end", "# mine", 7, "# mine\n" + line7},
        {"after a long damaged line with NUL bytes", longDamaged, 7, longDamaged + "\n" + line7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        // Makes the data folder, so that the case without a file still has a place to write to.
        dir.write("data/keep", "");
        if (c.before) dir.write("data/viewpoints.txt", *c.before);
        std::string error;
        ASSERT_TRUE(writeViewpoint(ViewpointsPath, c.number, pose, error)) << error;
        EXPECT_EQ(dir.read("data/viewpoints.txt"), c.after);
        EXPECT_NE(access("data/viewpoints.txt.tmp", F_OK), 0) << "no temporary file is left";
        Viewpoints back;
        std::vector<std::string> problems;
        ASSERT_TRUE(readViewpoints(ViewpointsPath, back, problems));
        // Checked with ASSERT because the next line reads through the optional. The problems are
        // not compared: the damaged lines that the save kept are still reported.
        ASSERT_TRUE(back[c.number]);
        EXPECT_TRUE(samePose(*back[c.number], pose));
    }
}

TEST(Viewpoints, AFailedWriteLeavesTheOldFile) {
    ScratchDir dir;
    dir.write("data/viewpoints.txt", "old");
    // A directory on the temporary name blocks the first step of a save. As the new text goes
    // there before it takes the place of the old file, a failure at this point cannot touch the
    // old one.
    dir.write("data/viewpoints.txt.tmp/inside", "");  // the temporary file cannot be made
    std::string error;
    EXPECT_FALSE(writeViewpoint(ViewpointsPath, 1, CameraPose{{1, 2, 3}, {0, 0, -1}, {0, 1, 0}}, error));
    // rfind from position 0 tests only how the message begins; what follows the colon is left
    // open.
    EXPECT_EQ(error.rfind("cannot create data/viewpoints.txt.tmp: ", 0), 0u) << error;
    EXPECT_EQ(dir.read("data/viewpoints.txt"), "old");
}

// Something that cannot be read stands on the name: it is not written over.
TEST(Viewpoints, ADirectoryOnTheNameIsNotReplaced) {
    ScratchDir dir;
    dir.write("data/viewpoints.txt/inside", "");
    std::string error;
    EXPECT_FALSE(writeViewpoint(ViewpointsPath, 1, CameraPose{{1, 2, 3}, {0, 0, -1}, {0, 1, 0}}, error));
    // The save has to read the old file first to keep its lines, so it gives up here, before a
    // temporary file is left behind.
    EXPECT_EQ(error, "data/viewpoints.txt: cannot be read");
    EXPECT_NE(access("data/viewpoints.txt.tmp", F_OK), 0);
    EXPECT_EQ(dir.read("data/viewpoints.txt/inside"), "");
}
