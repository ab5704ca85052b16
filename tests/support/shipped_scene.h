// A test fixture base whose tests share one Scene built from a copy of the shipped data,
// on a window of 800 x 600, windowed and in English, with a clock that only the tests
// advance (FakeTicks, in milliseconds), and a key table of its own that the frames
// take their input from, as the shell's loop does, with the cursor held still. The
// suite has an X server of its own, where there is X.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scene/scene.h"
#include "support/test_support.h"
#ifndef _WIN32
#include "support/private_display.h"
#endif

extern int64_t FakeTicks;

class ShippedSceneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Each test gets the shared Scene's windowed mode back (the start settings are full
    // screen) and every key up.
    void SetUp() override;

    // One frame lasting `milliseconds` on the clock, its rates divided by the same.
    static void frame(int milliseconds) {
        scene->fps = 1000.0f / float(milliseconds);
        FakeTicks += milliseconds;
        drawFrame();
    }
    // The shell's frame: a snapshot of the keys, and the presses it consumed taken back.
    static void drawFrame() {
        InputSnapshot input = keys.snapshot(0, 0);
        scene->drawFrame(input);
        keys.takeBack(input);
    }
    // Exactly these keys down and pressed, the rest up.
    static void press(const std::vector<int>& down) {
        keys = KeyTable();
        for (int key : down) keys.keyDown(key);
    }

#ifndef _WIN32
    static inline PrivateDisplay* display = nullptr;
#endif
    static inline ScratchDir* dir = nullptr;
    static inline GlContext* context = nullptr;
    static inline Scene* scene = nullptr;
    static inline KeyTable keys;
};
