// The video export: a window of the video's size, the Scene on a clock of one tick a
// frame, every frame read back and handed to the video writer.

#include "app/video_export.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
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
#include "app/terrain_folder.h"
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

// Frames at 0, 1 / fps, 2 / fps ... up to the end of the flight; counted in floating
// point, so that any flight's count is told before it is cut to 64 bits.
double framesOfFlight() { return std::floor(ReplayFlight.duration() * double(Replay.fps) + 1e-6) + 1; }

const double MostFrames = 1e7;
const double MostVideoSeconds = 24 * 3600;

// Why the flight makes too long a video; empty when it does not.
std::string lengthRefusal() {
    const double frames = framesOfFlight();
    if (frames > MostFrames || (frames - 1) / Replay.fps > MostVideoSeconds)
        return "the flight makes " + std::to_string(int64_t(std::min(frames, 9e18))) + " frames (" +
               std::to_string(int64_t(ReplayFlight.duration())) + " s) at " + std::to_string(Replay.fps) +
               " fps; an export takes at most 10000000 frames and 24 hours; nothing exported";
    return "";
}

// The progress line: rewritten in place on a terminal, once a second of video in a log.
class Progress {
public:
    explicit Progress(int64_t frames) : frames_(frames), start_(std::chrono::steady_clock::now()) {}

    void show(int64_t done) const {
        bool interactive = isatty(2) != 0;
        if (!interactive && done % Replay.fps != 0 && done != frames_) return;
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        double left = elapsed / double(done) * double(frames_ - done);
        std::fprintf(stderr, "%skvarel: frame %lld/%lld, %.0f s left%s", interactive ? "\r" : "",
                     static_cast<long long>(done), static_cast<long long>(frames_), left,
                     interactive && done < frames_ ? "   " : "\n");
    }

private:
    int64_t frames_;
    std::chrono::steady_clock::time_point start_;
};

// Draws and writes every frame; false with the reason at the first failure.
bool exportFrames(Scene& scene, VideoWriter& writer, int width, int height, std::string& error) {
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    const int64_t frames = int64_t(framesOfFlight());
    Progress progress(frames);
    for (int64_t k = 0; k < frames; ++k) {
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
    readSettings((ShellTerrain.files.root + "data/init.txt").c_str());  // the language of an overlay, and the default size
    const int width = Replay.width ? Replay.width : DisplaySettings.width;
    const int height = Replay.height ? Replay.height : DisplaySettings.height;
    const RenderMethod& method = *findRenderMethod(Replay.method.c_str());
    DisplaySettings.width = width;
    DisplaySettings.height = height;
    DisplaySettings.colorbit = 24;
    platformSetMessageBoxRecorder(sayBox);

    std::string error = lengthRefusal();
    if (!error.empty()) {
        say(error);
        return 1;
    }
    VideoWriter writer;
    if (!writer.open(Replay.exportTarget, width, height, Replay.fps, Replay.overwrite, error, Replay.quality)) {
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
    scene.fpsShown = float(Replay.fps);  // the overlay's rate, before a frame has measured one
    say("exporting " + std::to_string(int64_t(framesOfFlight())) + " frames of " + std::to_string(width) + " x " +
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
