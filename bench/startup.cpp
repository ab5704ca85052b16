// A start's figures come back to the parent through a pipe, as the bytes of one
// StartResult: parent and child are the same program.
#include "startup.h"

#include <cstdio>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

#include "app/display_window.h"
#include "app/shell.h"
#include "common/parallel.h"
#include "peak_resident.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "terrain/terrain.h"

namespace fs = std::filesystem;

namespace flythrough {

namespace {

struct StartResult {
    int cells = 0;
    int threads = 0;
    double seconds = 0;
    double peakMiB = 0;
    bool cacheFound = false;  // data/kvarel.oct existed when the start began
};

// Runs in the child process; false when the window or the Scene could not be made.
bool startOnce(const Options& options, StartResult& result) {
    result.cacheFound = fs::exists("data/kvarel.oct");
    result.threads = WorkerThreads;
    Clock::time_point start = Clock::now();
    if (!createDisplayWindow("Kvarel bench", options.width, options.height, 24, false)) return false;
    InputSnapshot noKeys;
    ActiveScene->drawFrame(noKeys);
    glFinish();
    platformSwapBuffers(DeviceContext);
    result.seconds = secondsSince(start);
    result.peakMiB = peakResidentMiB();
    result.cells = ActiveScene->terrain->cellsX;
    delete ActiveScene;
    ActiveScene = nullptr;
    destroyDisplayWindow();
    return true;
}

bool startInChild(const Options& options, StartResult& result) {
    int channel[2];
    if (pipe(channel) != 0) return false;
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(channel[0]);
        StartResult own;
        bool ok = startOnce(options, own);
        ssize_t written = ok ? write(channel[1], &own, sizeof own) : 0;
        _exit(written == ssize_t(sizeof own) ? 0 : 1);
    }
    close(channel[1]);
    ssize_t got = read(channel[0], &result, sizeof result);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got == ssize_t(sizeof result) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int measureStartup(const Options& options) {
    std::error_code error;
    fs::remove("data/kvarel.oct", error);  // a link to DIR's cache, never the file itself
    StartResult cold, warm;
    if (!startInChild(options, cold) || !startInChild(options, warm)) {
        std::fprintf(stderr, "kvarel-bench: a start failed\n");
        return 1;
    }
    if (cold.cacheFound || !warm.cacheFound) {
        std::fprintf(stderr, "kvarel-bench: the first start wrote no octree cache\n");
        return 1;
    }
    std::printf("| %d x %d | %d | %.2f | %.2f | %.0f | %.0f |\n", cold.cells, cold.cells, cold.threads,
                cold.seconds, warm.seconds, cold.peakMiB, warm.peakMiB);
    std::fflush(stdout);
    return 0;
}

}  // namespace flythrough
