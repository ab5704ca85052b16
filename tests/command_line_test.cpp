// The viewer's command line: no argument, --help, a terrain folder to run in, the
// replay and export options, and the arguments it refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "support/test_support.h"
#include "video/video_writer.h"

namespace fs = std::filesystem;

namespace {

// Feeds made-up argument lists to applyCommandLine inside the test process and checks what it
// leaves behind: whether the viewer may start, the exit code, the printed text, the working
// directory and the global Replay. run() makes the call and returns the first three; the tests
// look at the current path and Replay themselves. Both of those outlive the call, so a test notes
// the starting folder before run() and reads Replay before the next one. Tests that use files
// first make a ScratchDir, and the relative names they pass are looked up inside it.
struct Outcome {
    bool starts;
    int exitCode;
    std::string out, err;
};

// The list is taken by value because argv needs writable char pointers. They point into the
// strings of this copy, so the vector must not change until the call is over. argv holds exactly
// argc pointers with no null after them, which leaves the count as the only bound.
Outcome run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    Outcome outcome;
    // No case expects -1 as the code of a refusal, so finding it afterwards shows that a normal
    // start left the exit code alone.
    outcome.exitCode = -1;
    // Both streams are captured around this one call, and both captures must be ended below before
    // run() can be used again: gtest allows one capture per stream at a time.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    outcome.starts = applyCommandLine(int(argv.size()), argv.data(), &outcome.exitCode);
    outcome.out = testing::internal::GetCapturedStdout();
    outcome.err = testing::internal::GetCapturedStderr();
    return outcome;
}

}  // namespace

TEST(CommandLine, NoArgumentStartsWhereItIs) {
    ScratchDir dir;
    const fs::path before = fs::current_path();
    Outcome o = run({"kvarel"});
    EXPECT_TRUE(o.starts);
    // Still the value run() put there: a start sets no exit code.
    EXPECT_EQ(o.exitCode, -1);
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(o.out + o.err, "");
}

TEST(CommandLine, AFolderWithATerrainBecomesTheWorkingDirectory) {
    ScratchDir dir;
    dir.write("lux/data/kvarel.txt", "TERRAIN_SETTING\n");
    // Noted before run(), since the call changes the current path; worked out afterwards it would
    // give lux/lux.
    const fs::path folder = fs::current_path() / "lux";
    Outcome o = run({"kvarel", "lux"});
    EXPECT_TRUE(o.starts);
    EXPECT_EQ(fs::current_path(), folder);
    EXPECT_EQ(o.out + o.err, "");
}

TEST(CommandLine, HelpPrintsTheUsageAndEnds) {
    for (const char* option : {"--help", "-h"}) {
        Outcome o = run({"kvarel", option});
        EXPECT_FALSE(o.starts);
        EXPECT_EQ(o.exitCode, 0);
        // rfind with position 0 can match only at the very start, so this tests for a prefix
        // without searching the rest of the text.
        EXPECT_EQ(o.out.rfind("usage: kvarel [DIR]\n", 0), 0u) << o.out;
        EXPECT_EQ(o.err, "");
    }
}

TEST(CommandLine, VersionPrintsTheProjectsVersionAndEnds) {
    Outcome o = run({"kvarel", "--version"});
    EXPECT_FALSE(o.starts);
    EXPECT_EQ(o.exitCode, 0);
    // KVAREL_VERSION is a string literal joined to its neighbours at compile time, so the whole
    // output is compared, newline included.
    EXPECT_EQ(o.out, "kvarel " KVAREL_VERSION "\n");
    EXPECT_EQ(o.err, "");
}

TEST(CommandLine, RefusedArgumentsEndWithoutAWindow) {
    ScratchDir dir;
    dir.write("empty/readme.txt", "no terrain here");
    // The right file name in the wrong place: only data/kvarel.txt below the folder makes it a
    // terrain folder.
    dir.write("flat/kvarel.txt", "a description outside data/");
    const fs::path before = fs::current_path();
    // Exit code 1 is for a single folder argument that holds no terrain, 2 for arguments that do
    // not fit the usage: an unknown option, two folders or an empty argument.
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;  // "usage": the usage text
    } cases[] = {
        {{"kvarel", "missing"}, 1, "kvarel: missing: no data/kvarel.txt in it\n"},
        {{"kvarel", "empty"}, 1, "kvarel: empty: no data/kvarel.txt in it\n"},
        {{"kvarel", "flat"}, 1, "kvarel: flat: no data/kvarel.txt in it\n"},
        {{"kvarel", "--fullscreen"}, 2, "usage"},
        {{"kvarel", "empty", "flat"}, 2, "usage"},
        {{"kvarel", ""}, 2, "usage"},
    };
    for (const Case& c : cases) {
        Outcome o = run(c.arguments);
        EXPECT_FALSE(o.starts) << c.arguments[1];
        EXPECT_EQ(o.exitCode, c.exitCode) << c.arguments[1];
        // The folder messages are compared whole, the usage only by its first line, so new options
        // in the help do not disturb these cases.
        if (c.err == "usage")
            EXPECT_EQ(o.err.rfind("usage: kvarel [DIR]\n", 0), 0u) << o.err;
        else
            EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
        // A refusal must not move the process. The next case depends on it too, because its folder
        // names are relative to the same place.
        EXPECT_EQ(fs::current_path(), before);
    }
}

TEST(CommandLine, ReplayAndExportOptionsInAnyOrderWithPathsFromTheStart) {
    ScratchDir dir;
    dir.write("lux/data/kvarel.txt", "TERRAIN_SETTING\n");
    // The folder argument stands between the options and changes the working directory, so the
    // relative paths must be tied to this folder, not to lux. Neither flights/f.txt nor out/
    // exists here: parsing does not ask for them.
    const fs::path start = fs::current_path();
    Outcome o = run({"kvarel", "--replay", "flights/f.txt", "lux", "--fps", "12", "--export", "out/", "--size",
                     "640x360", "--method", "unlit", "--overlay", "--overwrite"});
    ASSERT_TRUE(o.starts) << o.err;
    EXPECT_EQ(o.out + o.err, "");
    EXPECT_EQ(fs::current_path(), start / "lux");
    // lexically_normal works on the text alone, so it can compare paths of files that do not
    // exist.
    EXPECT_EQ(fs::path(Replay.flight).lexically_normal(), (start / "flights/f.txt").lexically_normal());
    EXPECT_EQ(fs::path(Replay.exportTarget).lexically_normal(), (start / "out/").lexically_normal());
    // A path that ends in a slash has an empty filename(); losing the slash would turn the folder
    // out/ into a file called out.
    EXPECT_TRUE(fs::path(Replay.exportTarget).filename().empty()) << "a folder keeps its slash";
    EXPECT_EQ(Replay.width, 640);
    EXPECT_EQ(Replay.height, 360);
    EXPECT_EQ(Replay.fps, 12);
    EXPECT_EQ(Replay.method, "unlit");
    EXPECT_TRUE(Replay.overlay);
    EXPECT_TRUE(Replay.overwrite);
}

// A tour is a file, or viewpoint digits and commas that name none; --method given is marked.
TEST(CommandLine, TourAndSmoothOptions) {
    ScratchDir dir;
    dir.write("data/kvarel.txt", "TERRAIN_SETTING\n");
    // The name consists only of digits and a comma, so nothing but the existence of this file
    // separates it from a list of viewpoints.
    dir.write("1,2", "");
    const fs::path start = fs::current_path();
    Outcome o = run({"kvarel", "--tour", "3,1,5", "--seconds-per-leg", "2.5", "--export", "v.mp4", "--method", "gl"});
    ASSERT_TRUE(o.starts) << o.err;
    EXPECT_TRUE(Replay.tourShorthand);
    // A shorthand stays as typed; joined to the start folder it would no longer be a list of
    // viewpoints.
    EXPECT_EQ(Replay.tour, "3,1,5");
    EXPECT_EQ(Replay.secondsPerLeg, 2.5);
    EXPECT_TRUE(Replay.methodGiven);
    o = run({"kvarel", "--tour", "1,2"});
    ASSERT_TRUE(o.starts) << o.err;
    EXPECT_FALSE(Replay.tourShorthand) << "a file of that name";
    // As a file, the tour is tied to the start folder like the other paths.
    EXPECT_EQ(fs::path(Replay.tour).lexically_normal(), (start / "1,2").lexically_normal());
    o = run({"kvarel", "--replay", "f.txt", "--smooth", "0.5"});
    ASSERT_TRUE(o.starts) << o.err;
    EXPECT_EQ(Replay.smoothSeconds, 0.5);
    // The first run in this test set methodGiven, so this also shows that a later call clears it.
    EXPECT_FALSE(Replay.methodGiven);
}

TEST(CommandLine, ExportDefaultsAndAPlainStartHasNoReplay) {
    ScratchDir dir;
    Outcome o = run({"kvarel", "--replay", "f.txt", "--export", "v.mp4"});
    ASSERT_TRUE(o.starts) << o.err;
    EXPECT_EQ(Replay.exportTarget, (fs::current_path() / "v.mp4").string());
    // 0 stands for no --size given, not for a picture without width.
    EXPECT_EQ(Replay.width, 0) << "the size of data/init.txt";
    EXPECT_EQ(Replay.fps, 30);
    EXPECT_EQ(Replay.method, "gl-blendfog");
    EXPECT_FALSE(Replay.overlay);
    EXPECT_FALSE(Replay.overwrite);
    // Runs straight after an export so that the two checks below can tell a reset Replay from one
    // that was merely never filled.
    ASSERT_TRUE(run({"kvarel"}).starts);
    EXPECT_EQ(Replay.flight, "") << "nothing left from before";
    EXPECT_EQ(Replay.exportTarget, "");
}

TEST(CommandLine, RefusedReplayOptionsGiveTheReasonAndTheUsage) {
    ScratchDir dir;
    // Covers missing and empty values, options that need or exclude another, and values out of
    // range or with something left over, such as 640x360x. Each ends with code 2, and the reason,
    // if there is one, stands on a line before the usage.
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;  // the first line; empty: the usage alone
    } cases[] = {
        {{"kvarel", "--replay"}, "kvarel: no value after --replay"},
        {{"kvarel", "--replay", ""}, "kvarel: an empty value after --replay"},
        {{"kvarel", "--export", "v.mp4"}, "kvarel: --export needs --replay or --tour"},
        {{"kvarel", "--replay", "f.txt", "--fps", "30"},
         "kvarel: --size, --fps, --method, --overlay and --overwrite need --export"},
        {{"kvarel", "--replay", "f.txt", "--overlay"},
         "kvarel: --size, --fps, --method, --overlay and --overwrite need --export"},
        {{"kvarel", "--replay", "f.txt", "--overwrite"},
         "kvarel: --size, --fps, --method, --overlay and --overwrite need --export"},
        {{"kvarel", "--replay", "f", "--export", "v.mp4", "--size", "640"},
         "kvarel: --size takes WIDTHxHEIGHT, each 16 to 8192, not 640"},
        {{"kvarel", "--replay", "f", "--export", "v.mp4", "--size", "640x360x"},
         "kvarel: --size takes WIDTHxHEIGHT, each 16 to 8192, not 640x360x"},
        {{"kvarel", "--replay", "f", "--export", "v.mp4", "--size", "8x8"},
         "kvarel: --size takes WIDTHxHEIGHT, each 16 to 8192, not 8x8"},
        {{"kvarel", "--replay", "f", "--export", "v.mp4", "--fps", "0"}, "kvarel: --fps takes 1 to 240, not 0"},
        {{"kvarel", "--replay", "f", "--export", "v.mp4", "--fps", "25.5"}, "kvarel: --fps takes 1 to 240, not 25.5"},
        {{"kvarel", "--replay", "f", "--export", "v.mp4", "--method", "fancy"}, "kvarel: no method fancy"},
        {{"kvarel", "--replay", "f", "--loop"}, ""},
        {{"kvarel", "--replay", "f", "--tour", "1,2"}, "kvarel: --tour and --replay exclude each other"},
        {{"kvarel", "--tour", "1,2", "--smooth", "1"}, "kvarel: --smooth needs --replay"},
        {{"kvarel", "--replay", "f", "--smooth", "0"}, "kvarel: --smooth takes more than 0 to 3600 seconds, not 0"},
        {{"kvarel", "--tour", "1,2", "--seconds-per-leg", "x"},
         "kvarel: --seconds-per-leg takes more than 0 to 3600 seconds, not x"},
    };
    for (const Case& c : cases) {
        Outcome o = run(c.arguments);
        EXPECT_FALSE(o.starts) << c.reason;
        EXPECT_EQ(o.exitCode, 2) << c.reason;
        // Skips the reason and its newline: "kvarel: no value after --replay" has 31 characters,
        // so the usage must begin at 32. Without a reason it begins at 0.
        std::string usage = o.err.substr(c.reason.empty() ? 0 : c.reason.size() + 1);
        // With an empty reason the comparison would take the first letter of the usage and hold it
        // against a newline.
        if (!c.reason.empty()) {
            EXPECT_EQ(o.err.substr(0, c.reason.size() + 1), c.reason + "\n");
        }
        EXPECT_EQ(usage.rfind("usage: kvarel [DIR]\n", 0), 0u) << o.err;
        EXPECT_EQ(o.out, "");
    }
}

TEST(CommandLine, HelpListsTheKeysWithTheNewOnes) {
    Outcome o = run({"kvarel", "--help"});
    // The first four entries are whole lines and so fix their spacing too; the last three are
    // fragments that leave the rest of their lines free.
    for (const char* line : {"  Ctrl + 1 ... 9               save the camera as viewpoint N in data/viewpoints.txt\n",
                             "  1 ... 9                      fly to viewpoint N (a half-second smooth move)\n",
                             "  F5                           record the flight to flightNN.txt on/off\n",
                             "  numeric-pad * / /            speed doubled / halved\n",
                             "  --replay FILE", "  --export OUT", "gl-blendfog, cpu, cpu-glfog"})
        EXPECT_NE(o.out.find(line), std::string::npos) << line;
}

// The export's formats in the usage are those the build writes, each on a line of its own.
TEST(CommandLine, HelpListsTheExportFormatsTheBuildWrites) {
    Outcome o = run({"kvarel", "--help"});
    // The index serves both as a place in VideoFormatNames and as a VideoFormat, so the table and
    // the enumeration must keep the same order from 0.
    for (int i = 0; i < VideoFormatCount; ++i) {
        // The indent and the closing space make the search fit a line of the format list, not a
        // mention of the same target within a sentence.
        const std::string line = std::string("    ") + VideoFormatNames[i].target + " ";
        // Comparing the two truth values checks both directions: a written format must be listed,
        // and one the build cannot write must be absent.
        EXPECT_EQ(o.out.find(line) != std::string::npos, videoFormatWritten(VideoFormat(i))) << line;
    }
}

// The video's formats: --quality on the format's own scale, and a name that tells no
// format, refused with the formats the build writes, as every other bad value is.
TEST(CommandLine, QualityAndTheExportsNameAreChecked) {
    ScratchDir dir;
    Outcome taken = run({"kvarel", "--replay", "f", "--export", "v.mkv", "--quality", "18"});
    EXPECT_TRUE(taken.starts) << taken.err;
    EXPECT_EQ(Replay.quality, 18);
    // Only its effect on Replay matters here: the 18 of the run before must not survive a call
    // without --quality.
    run({"kvarel", "--replay", "f", "--export", "v.mp4"});
    EXPECT_EQ(Replay.quality, -1) << "the format's default";
    // The value is held first against 0 to 100, then against the scale of the format: 60 passes
    // the first and fails the 0 to 51 of mp4, and a folder of PNG pictures has no scale at all. -1
    // follows --quality and is read as its value, not as an option.
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;
    } cases[] = {
        {{"kvarel", "--replay", "f", "--export", "v.mp4", "--quality", "x"},
         "kvarel: --quality takes a whole number 0 to 100, not x"},
        {{"kvarel", "--replay", "f", "--export", "v.mp4", "--quality", "-1"},
         "kvarel: --quality takes a whole number 0 to 100, not -1"},
        {{"kvarel", "--replay", "f", "--export", "v.mp4", "--quality", "20.5"},
         "kvarel: --quality takes a whole number 0 to 100, not 20.5"},
        {{"kvarel", "--replay", "f", "--export", "v.mp4", "--quality", "60"},
         "kvarel: --quality for NAME.mp4 takes 0 to 51, not 60"},
        {{"kvarel", "--replay", "f", "--export", "frames/", "--quality", "60"},
         "kvarel: --quality has no scale for numbered PNG pictures in the folder (DIR/)"},
        {{"kvarel", "--replay", "f", "--quality", "20"},
         "kvarel: --size, --fps, --method, --overlay and --overwrite need --export"},
        {{"kvarel", "--replay", "f", "--export", "v.avi"}, "kvarel: " + videoFormatRefusal(VideoUnknown)},
        {{"kvarel", "--replay", "f", "--export", "video"}, "kvarel: " + videoFormatRefusal(VideoUnknown)},
    };
    for (const Case& c : cases) {
        Outcome o = run(c.arguments);
        EXPECT_FALSE(o.starts) << c.reason;
        EXPECT_EQ(o.exitCode, 2) << c.reason;
        // Only the first line is compared, with its newline, so a longer message that merely
        // begins like the reason fails.
        EXPECT_EQ(o.err.substr(0, c.reason.size() + 1), c.reason + "\n");
    }
    EXPECT_NE(videoFormatRefusal(VideoUnknown).find("it writes DIR/"), std::string::npos);
}
