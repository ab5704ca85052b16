/*
 * Builds the one Scene a suite shares, on a clock that stands still until a test raises FakeTicks.
 * Set-up goes by need: X server and clock, data folder, window, and the Scene last. Teardown
 * deletes the Scene before the context and the folder it was built on.
 */
#include "support/shipped_scene.h"

#include "app/display_window.h"
#include "app/settings.h"
#include "platform/platform.h"

int64_t FakeTicks = 0;

namespace {

// 1000 ticks a second make one tick of FakeTicks a millisecond.
bool fakeFrequency(int64_t* frequency) {
    *frequency = 1000;
    return true;
}
int64_t fakeCounter() { return FakeTicks; }
uint32_t fakeMilliseconds() { return static_cast<uint32_t>(FakeTicks); }
const PlatformClock FakeClock = {fakeFrequency, fakeCounter, fakeMilliseconds};

}  // namespace

void ShippedSceneTest::SetUpTestSuite() {
#ifndef _WIN32
    display = new PrivateDisplay(1024, 768);
#endif
    platformSetClock(&FakeClock);
    DisplaySettings.fullscreen = false;
    dir = new ScratchDir();
    dir->copyData();
    context = new GlContext(800, 600);
    // Null after a failure, which SetUp reports before a test touches the Scene.
    scene = shellScene().release();
}

void ShippedSceneTest::TearDownTestSuite() {
    delete scene;
    delete context;
    delete dir;
    scene = nullptr;
    context = nullptr;
    dir = nullptr;
    platformSetClock(nullptr);
#ifndef _WIN32
    platformUnregisterClass();  // no connection to the private display outlives it
    delete display;
    display = nullptr;
#endif
}

void ShippedSceneTest::SetUp() {
#ifndef _WIN32
    ASSERT_TRUE(display->ok()) << "Xvfb did not start";
#endif
    ASSERT_NE(scene, nullptr) << "the shipped data did not load";
    DisplaySettings.fullscreen = false;
    keys = KeyTable();
    scene->config = shellSceneConfig();
}
