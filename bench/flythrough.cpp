// kvarel-bench: flies a fixed camera path over a data set in a real window and measures
// every rendering method against the same frames drawn with vertex arrays (the limit),
// those frames without the statistics text (no text) and the same method drawing the
// whole grid without culling (the naive viewer).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/display_window.h"
#include "app/settings.h"
#include "app/shell.h"
#include "array_pass.h"
#include "camera/camera.h"
#include "camera/camera_pose.h"
#include "common/parallel.h"
#include "octree/visibility.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "render/blending_fog.h"
#include "scene/flight.h"
#include "scene/render_method.h"
#include "scene/scene.h"
#include "skybox/sky_box.h"
#include "terrain/terrain.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Options {
    std::string data = "data";
    int frames = 200;
    int warmup = 20;
    int naiveFrames = 0;  // 0: as many as frames
    std::string pathFile;
    std::string csv = "kvarel-bench.csv";
    std::vector<std::string> methods;  // empty: all
    std::vector<std::string> rows = {"viewer", "limit", "notext", "naive"};
    int width = 800;
    int height = 600;
    bool startup = false;
};

using Method = RenderMethod;
const RenderMethod (&Methods)[RenderMethodCount] = RenderMethods;

struct Pose {
    CameraPose camera;
    float lightAngle;
};

// What one row of the table measured.
struct RowResult {
    std::string method;
    std::string row;
    int frames = 0;
    double medianMs = 0, p95Ms = 0, fps = 0;
    double triangles = 0, megaTrianglesPerSecond = 0;
    double selectionMs = 0, fogMs = 0, colorsMs = 0, cpuShare = 0;
    double submitMs = 0, finishMs = 0, swapMs = 0;  // medians of the frame's three parts
    double vsLimit = 0, vsNaive = 0, vsNoText = 0;  // 0: no such row
};

[[noreturn]] void usage(const char* message) {
    if (message) std::fprintf(stderr, "kvarel-bench: %s\n", message);
    std::fprintf(stderr,
                 "usage: kvarel-bench [--data DIR] [--frames N] [--warmup N] [--naive-frames N]\n"
                 "                    [--path FILE] [--csv FILE] [--methods ID,...]\n"
                 "                    [--rows viewer,limit,notext,naive] [--size WxH] [--startup]\n"
                 "rows: viewer (the viewer's frame), limit (the same cells with vertex arrays), notext (the\n"
                 "      limit without the statistics text), naive (the viewer without culling)\n"
                 "--startup: instead of flying, time a start without the octree cache and one with the\n"
                 "      cache it wrote, and print one table row: grid, threads, both times (s), both peak\n"
                 "      resident sizes (MiB)\n"
                 "methods:");
    for (const Method& m : Methods) std::fprintf(stderr, " %s", m.id);
    std::fprintf(stderr, "\n");
    std::exit(message ? 2 : 0);
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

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
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage(("missing value after " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--help") usage(nullptr);
        else if (arg == "--data") options.data = value();
        else if (arg == "--frames") options.frames = std::max(1, positive(value(), "--frames"));
        else if (arg == "--warmup") options.warmup = positive(value(), "--warmup");
        else if (arg == "--naive-frames") options.naiveFrames = positive(value(), "--naive-frames");
        else if (arg == "--path") options.pathFile = value();
        else if (arg == "--csv") options.csv = value();
        else if (arg == "--methods") options.methods = splitList(value());
        else if (arg == "--rows") options.rows = splitList(value());
        else if (arg == "--startup") options.startup = true;
        else if (arg == "--size") {
            if (std::sscanf(value(), "%dx%d", &options.width, &options.height) != 2 || options.width < 64 ||
                options.height < 64)
                usage("bad --size");
        } else usage(("unknown option " + arg).c_str());
    }
    for (const std::string& id : options.methods) {
        bool known = std::any_of(std::begin(Methods), std::end(Methods),
                                 [&](const Method& m) { return id == m.id; });
        if (!known) usage(("unknown method " + id).c_str());
    }
    for (const std::string& row : options.rows) {
        if (row != "viewer" && row != "limit" && row != "notext" && row != "naive")
            usage(("unknown row " + row).c_str());
    }
    if (options.naiveFrames == 0) options.naiveFrames = options.frames;
    return options;
}

// ---------------------------------------------------------------------------------
// The viewer reads data/ relative to its working directory. A fresh temporary
// directory gets a data/ of links to DIR's files, so the octree cache the viewer may
// write lands there (written beside the link and renamed over it) and DIR is never
// written.
// ---------------------------------------------------------------------------------
struct WorkingDirectory {
    fs::path source;
    fs::path temporary;
    fs::path previous;

    bool enter(const std::string& dataDir) {
        std::error_code error;
        source = fs::absolute(dataDir, error);
        if (error || !fs::is_directory(source)) {
            std::fprintf(stderr, "kvarel-bench: no data directory %s\n", dataDir.c_str());
            return false;
        }
        char pattern[] = "/tmp/kvarel-bench-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        temporary = pattern;
        fs::create_directory(temporary / "data");
        for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
            if (entry.path().filename() == "kvarel.oct.tmp") continue;
            fs::create_symlink(entry.path(), temporary / "data" / entry.path().filename(), error);
        }
        previous = fs::current_path();
        fs::current_path(temporary);
        return true;
    }

    void leave() {
        if (temporary.empty()) return;
        std::error_code error;
        fs::current_path(previous, error);
        fs::remove_all(temporary, error);
    }
};

MessageAnswer printBox(const char* text, const char* caption, MessageIcon, MessageButtons buttons, bool) {
    std::fprintf(stderr, "kvarel-bench: message box \"%s\": %s\n", caption, text);
    return buttons == ButtonsYesNo ? AnswerNo : AnswerOk;
}

// A camera at the position looking along the unit direction, with the right direction
// horizontal.
CameraPose levelPose(Vec3 position, Vec3 forward) {
    Vec3 right = normalize(cross(forward, {0, 1, 0}));
    return {position, forward, cross(right, forward)};
}

// ---------------------------------------------------------------------------------
// The built-in path: one loop around the centre at 0.3 of the smaller world size,
// three units above the ground, heading along the loop with the view swinging 30
// degrees in and out and tilting between near ground and the horizon; the light
// turns once around during the loop.
// ---------------------------------------------------------------------------------
std::vector<Pose> builtInPath(const Terrain& terrain, int count) {
    const float Pi = 3.14159265f;
    float radius = 0.3f * std::min(terrain.worldSizeX, terrain.worldSizeZ);
    std::vector<Pose> path;
    for (int i = 0; i < count; ++i) {
        float u = float(i) / float(count);
        float angle = 2 * Pi * u;
        Vec3 position{radius * std::cos(angle), 0, radius * std::sin(angle)};
        position.y = terrain.terrainHeightAt(position.x, position.z) + 3;
        float heading = angle + Pi / 2 + 0.52f * std::sin(4 * Pi * u);
        float pitch = -0.05f - 0.15f * (1 + std::sin(6 * Pi * u));
        Vec3 forward{std::cos(heading) * std::cos(pitch), std::sin(pitch), std::sin(heading) * std::cos(pitch)};
        path.push_back({levelPose(position, forward), 360 * u});
    }
    return path;
}

// The number of words on the first line of the file that is not empty or a comment.
size_t firstLineWords(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        size_t count = 0;
        for (std::string word; words >> word;) ++count;
        if (count > 0) return count;
    }
    return 0;
}

// A flight the viewer recorded; the light at each pose is where the viewer's own
// turning light stands that long after its start at 120 degrees.
bool readFlightPath(const std::string& file, std::vector<Pose>& path) {
    Flight flight;
    std::vector<std::string> problems;
    bool read = readFlight(file, flight, problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "kvarel-bench: %s\n", problem.c_str());
    for (const FlightPose& pose : flight.poses) {
        double seconds = pose.time - flight.poses.front().time;
        path.push_back({pose.pose, float(std::fmod(120 + 30 * seconds, 360.0))});
    }
    return read;
}

// A path file: a recorded flight (ten numbers a line, see scene/flight.h), or one pose
// a line as "x y z fx fy fz [light-degrees]"; # starts a comment.
bool readPath(const std::string& file, std::vector<Pose>& path) {
    if (firstLineWords(file) == 10) return readFlightPath(file, path);
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        Vec3 position, forward;
        float lightAngle = 0;
        std::istringstream fields(line);
        if (!(fields >> position.x >> position.y >> position.z >> forward.x >> forward.y >> forward.z)) continue;
        fields >> lightAngle;
        path.push_back({levelPose(position, normalize(forward)), lightAngle});
    }
    return !path.empty();
}

void placeCamera(Camera& camera, const Pose& pose) {
    placeCamera(camera, pose.camera);
    camera.changed = true;
}

void applyMethod(Scene& scene, const Method& method) {
    applyRenderMethod(scene, method);
    scene.collision = false;
    scene.rotateLight = true;
    scene.wireframe = false;
    scene.showNormals = false;
    scene.cullFace = true;
    // The colours must match the light before CPU lighting draws with them.
    if (method.lighting && !method.openGl) scene.terrain->computeVertexColors(scene.lightVector);
}

// ---------------------------------------------------------------------------------
// The limit frame: drawFrame's steps with the same selection, light, colours and fog
// steps, but the terrain and the fog overlay drawn by the array pass. The CPU work is
// timed around the same calls the viewer makes.
// ---------------------------------------------------------------------------------
void drawLimitFrame(Scene& scene, ArrayPass& pass, FrameProfile& profile, bool statistics) {
    Camera& camera = *scene.camera;
    Terrain& terrain = *scene.terrain;
    profile = FrameProfile();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.setPerspective();
    glLoadIdentity();
    camera.update(CameraInput(), scene.fps);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    if (scene.showSkyBox) {
        glDepthMask(GL_FALSE);
        glPushMatrix();
        glTranslatef(camera.position.x, camera.position.y, camera.position.z);
        scene.skyBox->drawSkyBox();
        glPopMatrix();
        glDepthMask(GL_TRUE);
    }
    glFogf(GL_FOG_START, scene.clipDistance * 0.6f);
    glFogf(GL_FOG_END, scene.clipDistance);
    if (scene.cullFace) glEnable(GL_CULL_FACE);

    if (camera.changed) {
        Clock::time_point start = Clock::now();
        scene.frustum.extractPlanes();
        selectVisibleCells(terrain.octree, scene.frustum, terrain.rowSpans, {terrain.cellsX, terrain.cellsZ}, true);
        profile.selection = secondsSince(start);
    }
    if (scene.lightingOn) {
        if (scene.rotateLight) {
            scene.lightAngle += 30 / scene.fps;
            if (scene.lightAngle > 360) scene.lightAngle -= 360;
            computeLightVector(scene.lightAngle, scene.lightVector);
            if (!scene.openGlLighting) {
                Clock::time_point start = Clock::now();
                terrain.computeVisibleVertexColors(scene.lightVector);
                profile.colors = secondsSince(start);
            }
            glLightfv(GL_LIGHT0, GL_POSITION, scene.lightVector);
        }
        if (scene.openGlLighting) {
            const GLfloat diffuse[] = {terrain.diffuse, terrain.diffuse, terrain.diffuse, 1};
            const GLfloat ambient[] = {terrain.ambient, terrain.ambient, terrain.ambient, 1};
            glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            glLightfv(GL_LIGHT0, GL_POSITION, scene.lightVector);
            glEnable(GL_LIGHTING);
            pass.drawTerrain(terrain, Shading::GlLighting);
            glDisable(GL_LIGHTING);
        } else {
            pass.drawTerrain(terrain, Shading::CpuLighting);
        }
    } else {
        pass.drawTerrain(terrain, Shading::Unlit);
    }
    if (scene.fogMode == 2) {
        if (camera.changed) {
            Clock::time_point start = Clock::now();
            computeFogFactors(terrain, camera.position, scene.clipDistance);
            applyFogSpheres(terrain, camera.position, scene.frustum, {});
            applyFogLayers(terrain, camera.position);
            profile.fog = secondsSince(start);
        }
        pass.drawFogOverlay(terrain);
    }
    glColor4f(1, 1, 1, 1);
    scene.measureFrameRate();
    if (statistics) scene.drawOverlay(FrameInput());
    camera.changed = false;
}

void resetToWholeGrid(Terrain& terrain) {
    for (int row = 0; row < terrain.cellsZ; ++row)
        terrain.rowSpans[row].assign(1, CellSpan{0, uint16_t(terrain.cellsX - 1)});
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    size_t index = size_t(std::ceil(fraction * double(values.size())));
    return values[std::min(values.size() - 1, index == 0 ? 0 : index - 1)];
}

enum class RowKind { Viewer, Limit, NoText, Naive };
const int RowKinds = 4;

const char* rowName(RowKind kind) {
    switch (kind) {
        case RowKind::Viewer: return "viewer";
        case RowKind::Limit: return "limit";
        case RowKind::NoText: return "notext";
        default: return "naive";
    }
}

// The frames of one row and what they measured.
struct RowSamples {
    std::vector<double> times, submits, finishes, swaps;
    double triangles = 0, selection = 0, fog = 0, colors = 0;

    RowResult result(const Method& method, RowKind kind) const {
        RowResult r;
        r.method = method.name;
        r.row = rowName(kind);
        r.frames = int(times.size());
        if (times.empty()) return r;
        double sum = 0;
        for (double t : times) sum += t;
        double n = double(times.size());
        r.medianMs = percentile(times, 0.5) * 1000;
        r.p95Ms = percentile(times, 0.95) * 1000;
        r.submitMs = percentile(submits, 0.5) * 1000;
        r.finishMs = percentile(finishes, 0.5) * 1000;
        r.swapMs = percentile(swaps, 0.5) * 1000;
        r.fps = n / sum;
        r.triangles = triangles / n;
        r.megaTrianglesPerSecond = triangles / sum / 1e6;
        r.selectionMs = selection / n * 1000;
        r.fogMs = fog / n * 1000;
        r.colorsMs = colors / n * 1000;
        r.cpuShare = (selection + fog + colors) / sum;
        return r;
    }
};

// ---------------------------------------------------------------------------------
// The rows of one method are flown together, pose by pose (viewer, limit, and at
// every few poses the naive viewer), so that a change in the machine's load reaches
// all of them alike and their ratios stay fair.
// ---------------------------------------------------------------------------------
// The progress line is rewritten in place on a terminal; a log gets one line per method.
const bool Interactive = isatty(2) != 0;

double lastFrameMs(const RowSamples* samples) {
    for (int kind = 0; kind < RowKinds; ++kind)
        if (!samples[kind].times.empty()) return samples[kind].times.back() * 1000;
    return 0;
}

struct Runner {
    Scene& scene;
    ArrayPass& pass;
    const std::vector<Pose>& path;
    const Options& options;
    bool open = true;

    // One frame of the given row at a pose; its time covers drawing, glFinish and swap.
    void frame(RowKind kind, const Pose& pose, RowSamples* samples) {
        // The naive viewer freezes the selection, so every row keeps the whole grid.
        FrameInput input;
        input.freezeCells = kind == RowKind::Naive;
        if (input.freezeCells) resetToWholeGrid(*scene.terrain);
        placeCamera(*scene.camera, pose);
        // The frame turns the light by 30 / fps; it lands on the pose's angle.
        scene.lightAngle = pose.lightAngle - 30 / scene.fps;
        if (scene.lightAngle < 0) scene.lightAngle += 360;

        Clock::time_point start = Clock::now();
        FrameProfile profile;
        if (kind == RowKind::Limit || kind == RowKind::NoText) {
            drawLimitFrame(scene, pass, profile, kind == RowKind::Limit);
        } else {
            scene.drawFrame(input);
            profile = scene.profile;
        }
        double submitted = secondsSince(start);
        glFinish();
        double finished = secondsSince(start);
        platformSwapBuffers(DeviceContext);
        double seconds = secondsSince(start);
        open = drainWindowMessages() && open;
        if (!samples) return;
        samples->times.push_back(seconds);
        samples->submits.push_back(submitted);
        samples->finishes.push_back(finished - submitted);
        samples->swaps.push_back(seconds - finished);
        samples->triangles += scene.terrain->trianglesDrawn;
        samples->selection += profile.selection;
        samples->fog += profile.fog;
        samples->colors += profile.colors;
    }

    std::vector<RowResult> run(const Method& method, const std::vector<RowKind>& kinds) {
        applyMethod(scene, method);
        for (int i = 0; i < options.warmup && open; ++i) {
            for (RowKind kind : kinds) frame(kind, path[size_t(i) % path.size()], nullptr);
        }
        RowSamples samples[RowKinds];
        const int frames = options.frames;
        const int naiveEvery = std::max(1, frames / std::max(1, options.naiveFrames));
        for (int step = 0; step < frames && open; ++step) {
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
        for (RowKind kind : kinds) results.push_back(samples[int(kind)].result(method, kind));
        return results;
    }
};

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string ratio(double value) { return value > 0 ? fixed(value, 2) : "-"; }

bool wanted(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

void printTable(const std::vector<RowResult>& results, const Terrain& terrain, const Options& options) {
    std::string naive = wanted(options.rows, "naive") ? " (naive " + std::to_string(options.naiveFrames) + ")" : "";
    std::printf("Grid %d x %d cells, %d frames%s after %d warm-up, window %d x %d, clipping distance "
                "%.0f, GL: %s\n\n",
                terrain.cellsX, terrain.cellsZ, options.frames, naive.c_str(), options.warmup, options.width,
                options.height, double(ActiveScene->clipDistance),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("| method | row | median ms | p95 ms | fps | triangles | Mtri/s | selection ms | blending fog ms "
                "| colours ms | CPU %% | fps / limit | fps / naive | fps / no text |\n");
    std::printf("|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
    for (const RowResult& r : results) {
        std::printf("| %s | %s | %s | %s | %s | %.0f | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.method.c_str(),
                    r.row.c_str(), fixed(r.medianMs, 2).c_str(), fixed(r.p95Ms, 2).c_str(),
                    fixed(r.fps, 1).c_str(), r.triangles, fixed(r.megaTrianglesPerSecond, 2).c_str(),
                    fixed(r.selectionMs, 3).c_str(), fixed(r.fogMs, 3).c_str(), fixed(r.colorsMs, 3).c_str(),
                    fixed(r.cpuShare * 100, 1).c_str(), ratio(r.vsLimit).c_str(), ratio(r.vsNaive).c_str(),
                    ratio(r.vsNoText).c_str());
    }
    std::fflush(stdout);
}

bool writeCsv(const std::vector<RowResult>& results, const Terrain& terrain, const std::string& file) {
    std::ofstream out(file);
    if (!out) return false;
    out << "grid,method,row,frames,median_ms,p95_ms,fps,triangles,mtri_per_s,selection_ms,fog_ms,colors_ms,"
           "cpu_share_pct,fps_vs_limit,fps_vs_naive,submit_ms,finish_ms,swap_ms,fps_vs_notext\n";
    std::string grid = std::to_string(terrain.cellsX) + "x" + std::to_string(terrain.cellsZ);
    for (const RowResult& r : results) {
        out << grid << ',' << r.method << ',' << r.row << ',' << r.frames << ',' << fixed(r.medianMs, 3) << ','
            << fixed(r.p95Ms, 3) << ',' << fixed(r.fps, 2) << ',' << fixed(r.triangles, 0) << ','
            << fixed(r.megaTrianglesPerSecond, 3) << ',' << fixed(r.selectionMs, 4) << ',' << fixed(r.fogMs, 4)
            << ',' << fixed(r.colorsMs, 4) << ',' << fixed(r.cpuShare * 100, 2) << ',' << fixed(r.vsLimit, 3)
            << ',' << fixed(r.vsNaive, 3) << ',' << fixed(r.submitMs, 3) << ',' << fixed(r.finishMs, 3) << ','
            << fixed(r.swapMs, 3) << ',' << fixed(r.vsNoText, 3) << '\n';
    }
    return bool(out);
}

// ---------------------------------------------------------------------------------
// --startup: how long the viewer takes to start, from opening the window (the Scene's
// whole load: font, sky box, the description file and everything the terrain builds)
// to the first frame on screen. The first start finds no octree cache, builds the
// octree and writes the cache; the second reads it. Each start runs in a process of
// its own, so that its peak resident size is its own.
// ---------------------------------------------------------------------------------
struct StartResult {
    int cells = 0;
    int threads = 0;
    double seconds = 0;
    double peakMiB = 0;
    bool cacheFound = false;  // data/kvarel.oct existed when the start began
};

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Runs in the child process; false when the window or the Scene could not be made.
bool startOnce(const Options& options, StartResult& result) {
    result.cacheFound = fs::exists("data/kvarel.oct");
    result.threads = WorkerThreads;
    Clock::time_point start = Clock::now();
    if (!createDisplayWindow("Kvarel bench", options.width, options.height, 24, false)) return false;
    ActiveScene->drawFrame(FrameInput());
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

// One table row: grid, threads, first start and start with the cache (seconds), and
// the peak resident size of each (MiB).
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

}  // namespace

int main(int argc, char** argv) {
    Options options = parseOptions(argc, argv);
    std::string csv = fs::absolute(options.csv).string();
    std::string pathFile = options.pathFile.empty() ? "" : fs::absolute(options.pathFile).string();
    WorkingDirectory directory;
    if (!directory.enter(options.data)) return 1;

    platformSetMessageBoxRecorder(printBox);
    DisplaySettings.width = options.width;
    DisplaySettings.height = options.height;
    DisplaySettings.colorbit = 24;
    DisplaySettings.fullscreen = false;
    UiLanguage.english = true;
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
    if (!pathFile.empty()) {
        if (!readPath(pathFile, path)) {
            std::fprintf(stderr, "kvarel-bench: no poses in %s\n", pathFile.c_str());
            directory.leave();
            return 1;
        }
    } else {
        path = builtInPath(terrain, options.frames);
    }

    ArrayPass pass(terrain);
    Runner runner{scene, pass, path, options};
    std::vector<RowResult> results;
    std::vector<RowKind> kinds;
    if (wanted(options.rows, "viewer")) kinds.push_back(RowKind::Viewer);
    if (wanted(options.rows, "limit")) kinds.push_back(RowKind::Limit);
    if (wanted(options.rows, "notext")) kinds.push_back(RowKind::NoText);
    if (wanted(options.rows, "naive")) kinds.push_back(RowKind::Naive);
    for (const Method& method : Methods) {
        if (!options.methods.empty() && !wanted(options.methods, method.id)) continue;
        std::vector<RowResult> rows = runner.run(method, kinds);
        const RowResult* limitRow = nullptr;
        const RowResult* naiveRow = nullptr;
        const RowResult* noTextRow = nullptr;
        for (const RowResult& row : rows) {
            if (row.row == "limit") limitRow = &row;
            if (row.row == "naive") naiveRow = &row;
            if (row.row == "notext") noTextRow = &row;
        }
        for (RowResult& row : rows) {
            if (limitRow && limitRow->fps > 0) row.vsLimit = row.fps / limitRow->fps;
            if (naiveRow && naiveRow->fps > 0) row.vsNaive = row.fps / naiveRow->fps;
            if (noTextRow && noTextRow->fps > 0) row.vsNoText = row.fps / noTextRow->fps;
        }
        results.insert(results.end(), rows.begin(), rows.end());
        if (!runner.open) break;
    }
    if (Interactive) std::fprintf(stderr, "\n");

    printTable(results, terrain, options);
    bool written = writeCsv(results, terrain, csv);
    if (!written) std::fprintf(stderr, "kvarel-bench: cannot write %s\n", csv.c_str());

    delete ActiveScene;
    ActiveScene = nullptr;
    destroyDisplayWindow();
    directory.leave();
    return written && runner.open ? 0 : 1;
}
