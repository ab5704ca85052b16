// A test fixture base whose tests share one Scene built from a copy of the shipped data,
// on a window of 800 x 600, windowed and in English, with a clock that only the tests
// advance (FakeTicks, in milliseconds). Each frame reads the pointer's offset from the
// centre and puts it back, and the pointer is the X server's one for all its clients:
// the suite has a server of its own, where there is X.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "scene/key_states.h"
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
    // Each test gets the shared Scene's configuration back, windowed (the start settings
    // are full screen), and the cursor at the centre.
    void SetUp() override;

    // One frame lasting `milliseconds` on the clock, its rates divided by the same.
    static void frame(int milliseconds) {
        scene->fps = 1000.0f / float(milliseconds);
        FakeTicks += milliseconds;
        scene->drawFrame();
    }
    // Exactly these keys held, the rest up.
    static void press(const std::vector<int>& keys) {
        std::memset(KeyStates, 0, sizeof KeyStates);
        for (int key : keys) KeyStates[key] = 1;
    }

#ifndef _WIN32
    static inline PrivateDisplay* display = nullptr;
#endif
    static inline ScratchDir* dir = nullptr;
    static inline GlContext* context = nullptr;
    static inline Scene* scene = nullptr;
};
