// The video export against the viewer: a lit flight with the turning light, exported
// into PNG pictures, frame for frame the pictures the viewer shows on a clock that
// advances one frame's time a frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/display_window.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app/video_export.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "scene/flight.h"
#include "scene/flight_control.h"
#include "scene/render_method.h"
#include "scene/scene.h"
#include "support/test_support.h"
#include "video/video_writer.h"

namespace {

const int Fps = 10;
const int Width = 64, Height = 48;

// The viewer's clock: one tick a frame, Fps ticks a second.
int64_t ViewerTicks = 0;
bool viewerFrequency(int64_t* frequency) {
    *frequency = Fps;
    return true;
}
int64_t viewerCounter() { return ViewerTicks; }
uint32_t viewerMilliseconds() { return uint32_t(ViewerTicks * 1000 / Fps); }
const PlatformClock ViewerClock = {viewerFrequency, viewerCounter, viewerMilliseconds};

std::string frameName(int k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05d.png", k);
    return name;
}

}  // namespace

// Frame k shows the flight k / fps seconds after its start, with the light where the
// viewer's stands then: it turned in every frame, the first one too.
TEST(VideoExport, EveryFrameIsTheViewersFrameAtItsTime) {
    if (!std::filesystem::exists(sourceDir() + "/data/kvarel.txt")) GTEST_SKIP() << "no shipped data";
    ScratchDir dir;
    dir.copyData();
    dir.write("flight.txt", "0 0 60 100 0 -0.4 -1 0 1 0\n0.3 10 55 90 0.3 -0.4 -1 0 1 0\n");
    std::vector<std::string> problems;
    ASSERT_TRUE(readFlight("flight.txt", ReplayFlight, problems));
    const int frames = 4;  // at 0, 0.1, 0.2 and 0.3 s
    Replay.exportTarget = dir.path() + "/exported/";
    Replay.width = Width;
    Replay.height = Height;
    Replay.fps = Fps;
    Replay.method = "gl";
    ASSERT_EQ(runVideoExport(), 0);

    // The viewer replays the same flight at the same size, its frames Fps a second from
    // before the first one on.
    DisplaySettings.width = Width;
    DisplaySettings.height = Height;
    DisplaySettings.fullscreen = false;
    platformSetClock(&ViewerClock);
    ASSERT_TRUE(createDisplayWindow("Kvarel", Width, Height, 24, false));
    Scene& scene = *ActiveScene;
    applyRenderMethod(scene, *findRenderMethod("gl"));
    scene.statisticsShown = false;
    scene.fps = Fps;
    const float lightAtStart = scene.lightAngle;
    VideoWriter viewer;
    std::string error;
    ASSERT_TRUE(viewer.open(dir.path() + "/viewer/", Width, Height, Fps, false, error)) << error;
    std::vector<unsigned char> pixels(size_t(Width) * Height * 3);
    for (int k = 0; k < frames; ++k) {
        ++ViewerTicks;
        InputSnapshot noKeys;
        scene.drawFrame(noKeys);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        ASSERT_TRUE(viewer.addFrame(pixels.data(), error)) << error;
        platformSwapBuffers(DeviceContext);
        drainWindowMessages();
    }
    ASSERT_TRUE(viewer.finish(error)) << error;
    EXPECT_NEAR(scene.lightAngle, lightAtStart + 30.0f * frames / Fps, 1e-3f) << "the viewer's light turns";
    delete ActiveScene;
    ActiveScene = nullptr;
    destroyDisplayWindow();
    platformSetClock(nullptr);

    for (int k = 0; k < frames; ++k)
        EXPECT_TRUE(dir.read("exported/" + frameName(k)) == dir.read("viewer/" + frameName(k))) << frameName(k);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/exported/" + frameName(frames)));
}
