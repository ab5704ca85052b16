// kvarel-bench: flies a fixed camera path over a data set in a real window and measures
// every rendering method against the same frames drawn with vertex arrays (the limit),
// those frames without the statistics text (no text) and the same method drawing the
// whole grid without culling (the naive viewer).
#include "flythrough.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/display_window.h"
#include "app/settings.h"
#include "app/shell.h"
#include "array_pass.h"
#include "camera/camera.h"
#include "octree/visibility.h"
#include "paths.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "render/blending_fog.h"
#include "report.h"
#include "sandbox.h"
#include "synthetic_drape.h"
#include "scene/render_method.h"
#include "scene/scene.h"
#include "skybox/sky_box.h"
#include "startup.h"
#include "terrain/terrain.h"

namespace fs = std::filesystem;
using namespace flythrough;

namespace {

using Method = RenderMethod;
// A reference to the whole array rather than a pointer, so its length stays part of the type and
// both std::begin/std::end and the range loops below work on it.
const RenderMethod (&Methods)[RenderMethodCount] = RenderMethods;

// The usage goes to standard output when asked for with --help, to standard error after
// a mistake.
[[noreturn]] void usage(const char* message) {
    // The message decides everything here: null means the usage was asked for and the exit status
    // is 0, anything else is a mistake and exits with 2. Callers rely on this never returning.
    if (message) std::fprintf(stderr, "kvarel-bench: %s\n", message);
    FILE* stream = message ? stderr : stdout;
    std::fprintf(stream,
                 "usage: kvarel-bench --version\n"
                 "       kvarel-bench [--data DIR] [--frames N] [--warmup N] [--naive-frames N]\n"
                 "                    [--path FILE] [--csv FILE] [--methods ID,...]\n"
                 "                    [--rows viewer,limit,notext,naive,drape,drape-limit,far,far-limit]\n"
                 "                    [--size WxH]\n"
                 "                    [--startup]\n"
                 "                    [--drape N] [--far-error PIXELS]\n"
                 "rows: viewer (the viewer's frame), limit (the same cells with vertex arrays), notext (the\n"
                 "      limit without the statistics text), naive (the viewer without culling), drape (the\n"
                 "      viewer's frame with the data set's drape, where it has one), drape-limit (the same\n"
                 "      drape with vertex arrays, which the drape row is measured against), far (the\n"
                 "      viewer's frame with the far terrain, U), far-limit (the same with the near cells\n"
                 "      in vertex arrays, which the far row is measured against)\n"
                 "--path horizon: a built-in loop high over the terrain looking over all of it\n"
                 "--far-error PIXELS: the far chunks' error bound on the screen (default: the data set's,\n"
                 "      1 without a VIEW section)\n"
                 "--drape N: over the data set (in the bench's own copy of its description) a drape of\n"
                 "      N x N JPEG tiles of 512 x 512 texels, replacing any drape it has\n"
                 "--startup: instead of flying, time a start without the octree cache and one with the\n"
                 "      cache it wrote, and print one table row: grid, threads, both times (s), both peak\n"
                 "      resident sizes (MiB)\n"
                 "methods:");
    for (const Method& m : Methods) std::fprintf(stream, " %s", m.id);
    std::fprintf(stream, "\n");
    std::exit(message ? 2 : 0);
}

// Empty items are dropped, so "a,,b" gives a and b, and a lone comma gives an empty list. For
// --methods an empty list means that every method is flown.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// Accepts 0 to 1000000 despite the name; callers that need at least 1 clamp the result themselves,
// so "--frames 0" becomes 1. The upper bound keeps the cast to int exact, and a number too large
// for long is rejected too, since strtol then returns LONG_MAX.
int positive(const char* text, const char* what) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end || value < 0 || value > 1000000) usage((std::string("bad number for ") + what).c_str());
    return int(value);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the argument after the current option and moves i onto it, so the loop does not
        // read the value as an option of its own. It must be called once per option for that
        // reason.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage(("missing value after " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--help") usage(nullptr);
        else if (arg == "--version") {
            std::puts("kvarel-bench " KVAREL_VERSION);
            std::exit(0);
        }
        else if (arg == "--data") options.data = value();
        else if (arg == "--frames") options.frames = std::max(1, positive(value(), "--frames"));
        else if (arg == "--warmup") options.warmup = positive(value(), "--warmup");
        else if (arg == "--naive-frames") options.naiveFrames = positive(value(), "--naive-frames");
        else if (arg == "--path") options.pathFile = value();
        else if (arg == "--csv") options.csv = value();
        else if (arg == "--methods") options.methods = splitList(value());
        else if (arg == "--rows") options.rows = splitList(value());
        else if (arg == "--startup") options.startup = true;
        else if (arg == "--drape") options.drapeTiles = std::max(1, positive(value(), "--drape"));
        else if (arg == "--far-error") options.farErrorPixels = float(std::max(1, positive(value(), "--far-error")));
        else if (arg == "--size") {
            if (std::sscanf(value(), "%dx%d", &options.width, &options.height) != 2 || options.width < 64 ||
                options.height < 64)
                usage("bad --size");
        } else usage(("unknown option " + arg).c_str());
    }
    // Names are checked only once all arguments are read, but still before a sandbox or window
    // exists, so a typing mistake leaves nothing to undo.
    for (const std::string& id : options.methods) {
        bool known = std::any_of(std::begin(Methods), std::end(Methods),
                                 [&](const Method& m) { return id == m.id; });
        if (!known) usage(("unknown method " + id).c_str());
    }
    for (const std::string& row : options.rows) {
        if (row != "viewer" && row != "limit" && row != "notext" && row != "naive" && row != "drape" &&
            row != "drape-limit" && row != "far" && row != "far-limit")
            usage(("unknown row " + row).c_str());
    }
    // Zero stands for "not given": the naive row is then flown at as many poses as the others. An
    // explicit "--naive-frames 0" therefore means the same and does not switch the row off; --rows
    // does that.
    if (options.naiveFrames == 0) options.naiveFrames = options.frames;
    return options;
}

// Stands in for the viewer's message boxes so that an unattended run does not wait for a click.
// The text goes to standard error, and a yes/no question is answered with no.
MessageAnswer printBox(const char* text, const char* caption, MessageIcon, MessageButtons buttons, bool) {
    std::fprintf(stderr, "kvarel-bench: message box \"%s\": %s\n", caption, text);
    return buttons == ButtonsYesNo ? AnswerNo : AnswerOk;
}

// The changed flag is raised on every call, even when the next row flies the very same pose as the
// one before.
void placeCamera(Camera& camera, const Pose& pose) {
    placeCamera(camera, pose.camera);
    camera.changed = true;
}

// The switches are set after the method is applied, so they hold whatever the method chose. The
// light has to rotate because frame() sets the angle one step back and counts on the frame to turn
// it forward.
void applyMethod(Scene& scene, const Method& method) {
    applyRenderMethod(scene, method);
    scene.collision = false;
    scene.rotateLight = true;
    scene.wireframe = false;
    scene.showNormals = false;
    scene.cullFace = true;
    // The colours must match the light before CPU lighting draws with them.
    if (method.lighting && !method.openGl) scene.terrain->computeVertexColors(scene.lightVector, scene.lightFactors);
}

// Spans include both ends, so a row of 256 cells becomes the single span 0 to 255. The rows of a
// method share one TerrainView, which is why this is repeated before each naive frame.
void resetToWholeGrid(const Terrain& terrain, TerrainView& view) {
    for (int row = 0; row < terrain.cellsZ; ++row)
        view.rowSpans[row].assign(1, CellSpan{0, uint16_t(terrain.cellsX - 1)});
}

// ---------------------------------------------------------------------------------
// The rows of one method are flown together, pose by pose (viewer, limit, and at
// every few poses the naive viewer), so that a change in the machine's load reaches
// all of them alike and their ratios stay fair.
// ---------------------------------------------------------------------------------
// The progress line is rewritten in place on a terminal; a log gets one line per method.
const bool Interactive = isatty(2) != 0;

// Takes the first kind, in RowKind order, that has a sample, which need not be the row flown last.
// It returns 0 as long as nothing was recorded.
double lastFrameMs(const RowSamples* samples) {
    for (int kind = 0; kind < RowKinds; ++kind)
        if (!samples[kind].times.empty()) return samples[kind].times.back() * 1000;
    return 0;
}

// Flies one method at a time over the path and holds only references, so the scene, pass, path and
// options must outlive it. Once open turns false it stays false: it ends the loops in run(), stops
// main's loop over the methods and makes the exit status 1.
struct Runner {
    Scene& scene;
    TerrainPass& pass;
    const std::vector<Pose>& path;
    const Options& options;
    bool open = true;

    // One frame of the given row at a pose; its time covers drawing, glFinish and swap.
    void frame(RowKind kind, const Pose& pose, RowSamples* samples) {
        // The naive viewer freezes the selection, so every row keeps the whole grid.
        KeyTable keys;
        // The key table is new for each frame, so the O key is down in the naive row's snapshot
        // only and does not carry over to the row flown next.
        if (kind == RowKind::Naive) {
            keys.keyDown('O');
            resetToWholeGrid(*scene.terrain, scene.terrainView);
        }
        InputSnapshot input = keys.snapshot(0, 0);
        placeCamera(*scene.camera, pose);
        scene.showDrape = kind == RowKind::Drape || kind == RowKind::DrapeLimit;
        scene.farTerrain = kind == RowKind::Far || kind == RowKind::FarLimit;
        // The frame turns the light by its rate over fps; it lands on the pose's angle.
        scene.lightAngle = pose.lightAngle - LightTurnRate / scene.fps;
        // Keeps the angle from going negative: a pose at 0 degrees with a step of 0.5 starts from
        // 359.5, and the frame's turn completes the circle.
        if (scene.lightAngle < 0) scene.lightAngle += 360;

        // The limit rows draw the viewer's own frame through the array pass.
        const bool arrays = kind == RowKind::Limit || kind == RowKind::NoText || kind == RowKind::DrapeLimit ||
                            kind == RowKind::FarLimit;
        scene.statisticsShown = kind != RowKind::NoText;
        Clock::time_point start = Clock::now();
        scene.drawFrame(input, arrays ? pass : scene.terrainPass);
        const FrameProfile profile = scene.profile;
        double submitted = secondsSince(start);
        // glFinish waits until the GL has carried out all commands sent so far. Without it, work
        // left over from this row could be paid for by the next one, and the ratios between rows
        // would be wrong.
        glFinish();
        double finished = secondsSince(start);
        platformSwapBuffers(DeviceContext);
        double seconds = secondsSince(start);
        // Messages are handled after the last clock reading, so they do not count towards the
        // frame. The call stands before && so that the queue is still drained when open is already
        // false.
        open = drainWindowMessages() && open;
        // Warm-up frames pass null: they do all the work of a measured frame but leave no sample.
        if (!samples) return;
        samples->times.push_back(seconds);
        samples->submits.push_back(submitted);
        // The three parts add up to the frame's time. With clock readings of 3 ms after drawing, 8
        // ms after glFinish and 9 ms after the swap, they are 3, 5 and 1 ms.
        samples->finishes.push_back(finished - submitted);
        samples->swaps.push_back(seconds - finished);
        samples->triangles += scene.terrainView.trianglesDrawn;
        samples->selection += profile.selection;
        samples->fog += profile.fog;
        samples->colors += profile.colors;
    }

    std::vector<RowResult> run(const Method& method, const std::vector<RowKind>& kinds) {
        applyMethod(scene, method);
        for (int i = 0; i < options.warmup && open; ++i) {
            for (RowKind kind : kinds) frame(kind, path[size_t(i) % path.size()], nullptr);
        }
        // Indexed by the value of RowKind, so RowKinds must stay above the largest value of that
        // enum.
        RowSamples samples[RowKinds];
        const int frames = options.frames;
        // Whole-number division, so the naive row may get more frames than asked for: 600 frames
        // with 100 naive ones gives every 6th pose, but 250 with 100 gives every 2nd and thus 125
        // samples.
        const int naiveEvery = std::max(1, frames / std::max(1, options.naiveFrames));
        for (int step = 0; step < frames && open; ++step) {
            // Spreads the frames evenly over the path, whatever its length: 600 poses in 300
            // frames uses every second pose, 100 poses in 300 frames uses each three times. The
            // path must not be empty.
            const Pose& pose = path[size_t(step) * path.size() / size_t(frames)];
            for (RowKind kind : kinds) {
                if (kind == RowKind::Naive && step % naiveEvery != 0) continue;
                frame(kind, pose, &samples[int(kind)]);
            }
            bool last = step + 1 == frames;
            if ((Interactive && step % 10 == 0) || last)
                std::fprintf(stderr, "%s%-32s pose %4d/%d  last frame %7.2f ms%s", Interactive ? "\r" : "",
                             method.name, step + 1, frames, lastFrameMs(samples), Interactive ? "   " : "\n");
        }
        std::vector<RowResult> results;
        // Results keep the order of kinds. A kind without samples, as after a window closed during
        // warm-up, still gets its entry.
        for (RowKind kind : kinds) results.push_back(samples[int(kind)].result(method, kind));
        return results;
    }
};

}  // namespace

int main(int argc, char** argv) {
    Options options = parseOptions(argc, argv);
    // Both names are made absolute before the sandbox is entered, so that relative ones still
    // refer to the directory the program was started in.
    std::string csv = fs::absolute(options.csv).string();
    std::string pathFile = options.pathFile.empty() ? "" : fs::absolute(options.pathFile).string();
    Sandbox directory;
    if (!directory.enter(options.data)) return 1;

    platformSetMessageBoxRecorder(printBox);
    std::string reason;
    // The drape has to be written after the sandbox is entered and before the window is created,
    // because creating the window also loads the scene.
    if (options.drapeTiles > 0 && !writeSyntheticDrape(options.drapeTiles, reason)) {
        std::fprintf(stderr, "kvarel-bench: no drape written: %s\n", reason.c_str());
        directory.leave();
        return 1;
    }
    DisplaySettings.width = options.width;
    DisplaySettings.height = options.height;
    DisplaySettings.colorbit = 24;
    DisplaySettings.fullscreen = false;
    UiLanguage.english = true;
    // The start measurement branches off before this process makes a window or scene of its own.
    if (options.startup) {
        int status = measureStartup(options);
        directory.leave();
        return status;
    }
    std::fprintf(stderr, "kvarel-bench: loading %s\n", directory.source.c_str());
    if (!createDisplayWindow("Kvarel bench", options.width, options.height, 24, false)) {
        std::fprintf(stderr, "kvarel-bench: the window or the scene could not be made\n");
        directory.leave();
        return 1;
    }
    Scene& scene = *ActiveScene;
    Terrain& terrain = *scene.terrain;

    std::vector<Pose> path;
    // Compares the option as typed, not the absolute name, so a file that happens to be called
    // horizon can still be read as ./horizon.
    if (options.pathFile == "horizon") {
        path = horizonPath(terrain, options.frames);
    } else if (!pathFile.empty()) {
        if (!readPath(pathFile, terrain, (fs::path(directory.source) / "viewpoints.txt").string(), path)) {
            std::fprintf(stderr, "kvarel-bench: no poses in %s\n", pathFile.c_str());
            directory.leave();
            return 1;
        }
    } else {
        path = builtInPath(terrain, options.frames);
    }

    // Without a value above zero the scene keeps the bound it was loaded with.
    if (options.farErrorPixels > 0) scene.farErrorPixels = options.farErrorPixels;
    // Its texture coordinates are laid out for this terrain's grid, so it can only be made once
    // the scene is loaded. One pass serves all methods and reuses its buffers.
    ArrayTerrainPass pass(terrain);
    Runner runner{scene, pass, path, options};
    std::vector<RowResult> results;
    // The order of these lines is the order in which the rows are flown at each pose and listed in
    // the results.
    std::vector<RowKind> kinds;
    if (wanted(options.rows, "viewer")) kinds.push_back(RowKind::Viewer);
    if (wanted(options.rows, "limit")) kinds.push_back(RowKind::Limit);
    if (wanted(options.rows, "notext")) kinds.push_back(RowKind::NoText);
    if (wanted(options.rows, "naive")) kinds.push_back(RowKind::Naive);
    // Without a drape these two rows are left out silently, even when --rows names them.
    if (!scene.terrainTextures.drape.empty()) {
        if (wanted(options.rows, "drape")) kinds.push_back(RowKind::Drape);
        if (wanted(options.rows, "drape-limit")) kinds.push_back(RowKind::DrapeLimit);
    }
    if (wanted(options.rows, "far")) kinds.push_back(RowKind::Far);
    if (wanted(options.rows, "far-limit")) kinds.push_back(RowKind::FarLimit);
    for (const Method& method : Methods) {
        if (!options.methods.empty() && !wanted(options.methods, method.id)) continue;
        std::vector<RowResult> rows = runner.run(method, kinds);
        // Called with the rows of one method only, so ratios are never taken across methods.
        setRatios(rows);
        results.insert(results.end(), rows.begin(), rows.end());
        // The check comes after the rows are stored, so closing the window early still leaves a
        // table and a CSV of what was measured.
        if (!runner.open) break;
    }
    if (Interactive) std::fprintf(stderr, "\n");

    printTable(results, terrain, options, scene.clipDistance);
    bool written = writeCsv(results, terrain, csv);
    if (!written) std::fprintf(stderr, "kvarel-bench: cannot write %s\n", csv.c_str());

    // The scene is deleted while its window still exists, and the pointer is cleared before the
    // window is torn down so that nothing can reach the deleted scene through it.
    delete ActiveScene;
    ActiveScene = nullptr;
    destroyDisplayWindow();
    directory.leave();
    // Success needs both a written CSV and a window that stayed open, so a script can tell a run
    // cut short from a full one.
    return written && runner.open ? 0 : 1;
}
