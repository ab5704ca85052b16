// The video export: a window of the video's size, the Scene on a clock of one tick a
// frame, every frame read back and handed to the video writer.

#include "app/video_export.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "app/command_line.h"
#include "app/display_window.h"
#include "app/settings.h"
#include "app/shell.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "scene/flight_control.h"
#include "scene/messages.h"
#include "scene/render_method.h"
#include "scene/scene.h"
#include "video/video_writer.h"

namespace {

// Frames a second, and frames drawn so far: the ticks of the Scene's clock.
int64_t ExportFps = 30;
int64_t ExportTicks = 0;

bool exportFrequency(int64_t* frequency) {
    *frequency = ExportFps;
    return true;
}
int64_t exportCounter() { return ExportTicks; }
uint32_t exportMilliseconds() { return uint32_t(ExportTicks * 1000 / ExportFps); }
const PlatformClock ExportClock = {exportFrequency, exportCounter, exportMilliseconds};

MessageAnswer sayBox(const char* text, const char* caption, MessageIcon, MessageButtons buttons, bool) {
    say(std::string(caption) + ": " + text);
    return buttons == ButtonsYesNo ? AnswerNo : AnswerOk;
}

// Frames at 0, 1 / fps, 2 / fps ... up to the end of the flight.
int frameCount() { return int(std::floor(ReplayFlight.duration() * double(Replay.fps) + 1e-6)) + 1; }

// The progress line: rewritten in place on a terminal, once a second of video in a log.
class Progress {
public:
    explicit Progress(int frames) : frames_(frames), start_(std::chrono::steady_clock::now()) {}

    void show(int done) const {
        bool interactive = isatty(2) != 0;
        if (!interactive && done % Replay.fps != 0 && done != frames_) return;
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        double left = elapsed / done * (frames_ - done);
        std::fprintf(stderr, "%skvarel: frame %d/%d, %.0f s left%s", interactive ? "\r" : "", done, frames_, left,
                     interactive && done < frames_ ? "   " : "\n");
    }

private:
    int frames_;
    std::chrono::steady_clock::time_point start_;
};

// Draws and writes every frame; false with the reason at the first failure.
bool exportFrames(Scene& scene, VideoWriter& writer, int width, int height, std::string& error) {
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    const int frames = frameCount();
    Progress progress(frames);
    for (int k = 0; k < frames; ++k) {
        // The Scene was made at tick 0, so frame k's camera step comes k ticks after
        // the first one's and every frame measures one tick.
        ++ExportTicks;
        InputSnapshot noKeys;
        scene.drawFrame(noKeys);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        if (!writer.addFrame(pixels.data(), error)) return false;
        platformSwapBuffers(DeviceContext);
        if (!drainWindowMessages()) {
            error = "the window was closed";
            return false;
        }
        progress.show(k + 1);
    }
    return writer.finish(error);
}

}  // namespace

int runVideoExport() {
    // Compared as files, not names: a link or another spelling of the flight is the flight.
    std::error_code different;
    namespace fs = std::filesystem;
    if (fs::equivalent(fs::u8path(Replay.exportTarget), fs::u8path(Replay.flight), different)) {
        say(Replay.exportTarget + " is the flight file itself; nothing exported");
        return 1;
    }
    readSettings();  // the language of an overlay, and the default size
    const int width = Replay.width ? Replay.width : DisplaySettings.width;
    const int height = Replay.height ? Replay.height : DisplaySettings.height;
    const RenderMethod& method = *findRenderMethod(Replay.method.c_str());
    DisplaySettings.width = width;
    DisplaySettings.height = height;
    DisplaySettings.colorbit = 24;
    platformSetMessageBoxRecorder(sayBox);

    VideoWriter writer;
    std::string error;
    if (!writer.open(Replay.exportTarget, width, height, Replay.fps, Replay.overwrite, error)) {
        say(error);
        return 1;
    }
    ExportFps = Replay.fps;
    ExportTicks = 0;
    platformSetClock(&ExportClock);
    if (!createDisplayWindow("Kvarel", width, height, 24, false)) {
        say("the scene could not be made; nothing exported");
        return 1;
    }
    Scene& scene = *ActiveScene;
    applyRenderMethod(scene, method);
    // A method asked for on the command line stands over the one the flight recorded.
    if (Replay.methodGiven) scene.flights.takeOver(RenderMethodFields);
    scene.statisticsShown = Replay.overlay;
    scene.messagesShown = false;
    scene.flights.replayLoops = false;
    scene.fps = float(Replay.fps);  // the light's first step is a frame's, too
    say("exporting " + std::to_string(frameCount()) + " frames of " + std::to_string(width) + " x " +
        std::to_string(height) + " at " + std::to_string(Replay.fps) + " fps, " + method.name + ", to " +
        Replay.exportTarget);

    bool exported = exportFrames(scene, writer, width, height, error);
    delete ActiveScene;
    ActiveScene = nullptr;
    destroyDisplayWindow();
    platformSetClock(nullptr);
    if (!exported) {
        say(error);
        return 1;
    }
    say("wrote " + Replay.exportTarget);
    return 0;
}
