// The viewer's command line: no argument, --help, a terrain folder to run in, and the
// arguments it refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    bool starts;
    int exitCode;
    std::string out, err;
};

Outcome run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    Outcome outcome;
    outcome.exitCode = -1;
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
    EXPECT_EQ(o.exitCode, -1);
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(o.out + o.err, "");
}

TEST(CommandLine, AFolderWithATerrainBecomesTheWorkingDirectory) {
    ScratchDir dir;
    dir.write("lux/data/kvarel.txt", "TERRAIN_SETTING\n");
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
        EXPECT_EQ(o.out.rfind("usage: kvarel [DIR]\n", 0), 0u) << o.out;
        EXPECT_EQ(o.err, "");
    }
}

TEST(CommandLine, RefusedArgumentsEndWithoutAWindow) {
    ScratchDir dir;
    dir.write("empty/readme.txt", "no terrain here");
    dir.write("flat/kvarel.txt", "a description outside data/");
    const fs::path before = fs::current_path();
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
        if (c.err == "usage")
            EXPECT_EQ(o.err.rfind("usage: kvarel [DIR]\n", 0), 0u) << o.err;
        else
            EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(fs::current_path(), before);
    }
}
