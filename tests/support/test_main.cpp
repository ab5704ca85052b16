// The test programs' main: it owns the program-wide values between tests, putting them
// back to the program's start state around every test, so that no test resets them.

#include <gtest/gtest.h>

#include <cstring>

#include "app/command_line.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app/terrain_folder.h"
#include "common/parallel.h"
#include "image/image.h"
#include "platform/platform.h"
#include "scene/flight_control.h"
#include "scene/messages.h"
#include "terrain/terrain_build.h"

namespace {

// What a Scene publishes while it lives (the driver's edge clamping) and the shell's
// Scene. A suite's shared Scene publishes them
// for all its tests, so these are not put to start values: each test ends with them as
// it found them, and none is left pointing into a finished test. Nothing is freed.
struct Published {
    Scene* scene;
    bool edgeClamp;
};

Published published() {
    return {ActiveScene, EdgeClampSupported};
}

void publish(const Published& values) {
    ActiveScene = values.scene;
    EdgeClampSupported = values.edgeClamp;
}

class StartState : public ::testing::EmptyTestEventListener {
public:
    // WorkerThreads starts from the environment and the machine: taken as main finds it.
    StartState() : workerThreads_(WorkerThreads) {}

    void OnTestStart(const ::testing::TestInfo&) override {
        restart();
        atStart_ = published();
    }
    // Again after the test, so that the next suite's set-up also starts from them.
    void OnTestEnd(const ::testing::TestInfo&) override {
        restart();
        publish(atStart_);
    }

private:
    void restart() const {
        Keys = KeyTable();
        WindowActive = true;
        WindowFocused = true;
        DisplaySettings = DisplaySettingsRecord();
        UiLanguage = UiLanguageRecord();
        Replay = ReplayOptions();
        ShellTerrain = TerrainFolder();
        ReplayFlight = Flight();
        FogRandomState = 1;
        WorkerThreads = workerThreads_;
        TerrainAllocationFails = nullptr;
        platformForceDisplayChangeResult(false, DisplayChangeSuccessful);
        Message waiting;
        takeNewMessage(waiting);  // none waits for the next test's display
    }

    const int workerThreads_;
    Published atStart_ = published();
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new StartState());
    return RUN_ALL_TESTS();
}
