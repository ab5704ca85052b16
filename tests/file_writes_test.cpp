// The viewer's own files on a disk that fails: a whole-file write leaves the old file
// (or none) and no temporary one, with the system's reason; a flight recording that
// cannot be written leaves no file behind, however often F5 is pressed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "io/output_file.h"
#include "scene/flight.h"
#include "support/cut_off_writes.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const CameraPose Pose = {{1, 2, 3}, {0, 0, -1}, {0, 1, 0}};

// What the scratch folder holds, entry names only.
std::vector<std::string> entries(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(WriteFileWhole, ReplacesTheOldFileOrLeavesItWithTheReason) {
    const std::string bytes(10000, 'n');
    struct Case {
        const char* what;
        std::function<void(const ScratchDir&)> setUp;
        rlim_t limit;  // RLIM_INFINITY: no cut
        std::string error;  // its start; empty: written
    } cases[] = {
        {"a plain write", [](const ScratchDir&) {}, RLIM_INFINITY, ""},
        {"a full disk", [](const ScratchDir&) {}, 4096, "cannot write out.bin.tmp: File too large"},
        {"a directory on the temporary name", [](const ScratchDir& d) { d.write("out.bin.tmp/inside", ""); },
         RLIM_INFINITY, "cannot create out.bin.tmp: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("out.bin", "old");
        c.setUp(dir);
        std::string error;
        bool written;
        {
            CutOffWrites cut(c.limit);
            written = writeFileWhole("out.bin", bytes.data(), bytes.size(), error);
        }
        EXPECT_EQ(written, c.error.empty());
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(dir.read("out.bin"), written ? bytes : "old");
        EXPECT_FALSE(fs::is_regular_file("out.bin.tmp"));
    }

    // The rename refused by a directory on the name: no temporary file is left.
    ScratchDir dir;
    dir.write("out.bin/inside", "");
    std::string error;
    EXPECT_FALSE(writeFileWhole("out.bin", bytes.data(), bytes.size(), error));
    EXPECT_EQ(error.rfind("cannot replace out.bin: ", 0), 0u) << error;
    EXPECT_EQ(entries(dir), std::vector<std::string>{"out.bin"});
}

// A full disk takes the header (limit 0) or the first frame (a limit just past the
// header): either way the recording leaves nothing, at the first press and the next.
TEST(FlightRecorder, ARecordingThatCannotBeWrittenLeavesNoFile) {
    struct Case {
        rlim_t limit;
        bool starts;
    } cases[] = {{0, false}, {60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        ScratchDir dir;
        dir.write("flight00.txt", "kept");
        for (int press = 0; press < 2; ++press) {
            FlightRecorder recorder;
            std::string error;
            CutOffWrites cut(c.limit);
            ASSERT_EQ(recorder.start(error), c.starts) << error;
            if (c.starts) {
                EXPECT_EQ(recorder.name(), "flight01.txt");
                EXPECT_FALSE(recorder.write(0, Pose, FlightState{}, error));
                EXPECT_FALSE(recorder.recording());
            }
            EXPECT_EQ(error, "cannot write flight01.txt: File too large");
        }
        EXPECT_EQ(entries(dir), std::vector<std::string>{"flight00.txt"});
        EXPECT_EQ(dir.read("flight00.txt"), "kept");
    }
}
