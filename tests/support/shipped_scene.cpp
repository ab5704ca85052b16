#include "support/shipped_scene.h"

#include "app/settings.h"
#include "platform/platform.h"

int64_t FakeTicks = 0;

namespace {

bool fakeFrequency(int64_t* frequency) {
    *frequency = 1000;
    return true;
}
int64_t fakeCounter() { return FakeTicks; }
uint32_t fakeMilliseconds() { return static_cast<uint32_t>(FakeTicks); }
const PlatformClock FakeClock = {fakeFrequency, fakeCounter, fakeMilliseconds};

}  // namespace

void ShippedSceneTest::SetUpTestSuite() {
    platformSetClock(&FakeClock);
    DisplaySettings.fullscreen = false;
    dir = new ScratchDir();
    dir->copyData();
    context = new GlContext(800, 600);
    scene = new Scene();
}

void ShippedSceneTest::TearDownTestSuite() {
    delete scene;
    delete context;
    delete dir;
    scene = nullptr;
    context = nullptr;
    dir = nullptr;
    platformSetClock(nullptr);
}

void ShippedSceneTest::SetUp() {
    DisplaySettings.fullscreen = false;
    // At the centre, where the Scene put it: a test at another size leaves it elsewhere,
    // which the next frame would take for a mouse turn.
    platformSetCursorPos(DisplaySettings.width / 2, DisplaySettings.height / 2);
}
