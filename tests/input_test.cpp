// The key table and its snapshots as the shell's loop uses them: key messages arrive
// between frames, each frame acts on a snapshot and its consumed presses are taken
// back. A table of message and frame sequences for one key, and what the frames saw.

#include <gtest/gtest.h>

#include <string>

#include "platform/input.h"

namespace {

// One step of a sequence for the key B: 'D' a key-down message (a repeat while it is
// down), 'U' a key-up; frames: 'f' consumes B, '2' has two readers consume it in turn
// (as Ctrl+L and the lighting toggle do with L), 'h' reads it held, 'n' does not read
// it. Each frame notes what each of its readers saw, '1' or '0'.
std::string run(const std::string& steps) {
    KeyTable keys;
    std::string seen;
    for (char step : steps) {
        if (step == 'D') keys.keyDown('B');
        else if (step == 'U') keys.keyUp('B');
        else {
            InputSnapshot input = keys.snapshot(0, 0);
            int readers = step == '2' ? 2 : step == 'n' ? 0 : 1;
            for (int reader = 0; reader < readers; ++reader)
                seen += (step == 'h' ? input.held('B') : input.consume('B')) ? '1' : '0';
            keys.takeBack(input);
        }
    }
    return seen;
}

TEST(KeyTable, HeldAndConsumedKeysThroughFrames) {
    const struct {
        const char* what;
        const char* steps;
        const char* seen;
    } cases[] = {
        {"a consumed key acts once", "Dfff", "100"},
        {"every repeat presses it again", "DfDfDf", "111"},
        {"repeats between two frames are one press", "DDDff", "10"},
        {"pressed and released between two frames, no frame sees it", "DUf", "0"},
        {"released and pressed again before the frame", "DUDf", "1"},
        {"frames that do not act on it leave it pressed while it is down", "Dnnf", "1"},
        {"but not once it is up", "DnUf", "0"},
        {"the first reader of a frame takes it", "D2f", "100"},
        {"a held key acts in every frame while it is down", "Dhhh", "111"},
        {"consuming does not release it", "DfhUh", "110"},
        {"a release between frames hides it from the held readers too", "DUh", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.steps), c.seen) << c.what;
}

TEST(KeyTable, ASnapshotCarriesTheCursorOffsetAndOnlyItsOwnKeys) {
    KeyTable keys;
    keys.keyDown(KeyShift);
    keys.keyDown('B');
    InputSnapshot input = keys.snapshot(7, -3);
    EXPECT_EQ(input.cursorOffsetX, 7);
    EXPECT_EQ(input.cursorOffsetY, -3);
    EXPECT_TRUE(input.held(KeyShift));
    EXPECT_FALSE(input.held('A'));

    keys.keyUp(KeyShift);  // a message after the snapshot was taken
    EXPECT_TRUE(input.held(KeyShift));
    EXPECT_TRUE(input.consume('B'));
    EXPECT_TRUE(keys.pressed('B')) << "until the snapshot is taken back";
    keys.takeBack(input);
    EXPECT_FALSE(keys.pressed('B'));
    EXPECT_TRUE(keys.held('B'));
}

TEST(KeyTable, CodesOutsideTheTableAreNeverDown) {
    KeyTable keys;
    for (int code : {-1, KeyCodeCount, 1 << 30}) {
        keys.keyDown(code);
        InputSnapshot input = keys.snapshot(0, 0);
        EXPECT_FALSE(input.held(code)) << code;
        EXPECT_FALSE(input.consume(code)) << code;
        EXPECT_FALSE(keys.consume(code)) << code;
    }
}

}  // namespace
