/*
 * Supplies the fuzz targets with scratch directories, input files, silent message boxes, a GL
 * context and fixed data. Every scratch directory goes into PrivateDirs, which one exit handler
 * empties from disk. A setup that cannot make its directory or context ends the process with
 * status 2 rather than fuzzing nothing. A target that loads textures opens the GL context and
 * places the tiny pictures before its first input.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/display_window.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> PrivateDirs;

// Runs at exit, so a failed removal is swallowed and the remaining directories are still tried.
void removePrivateDirs() {
    std::error_code ignored;
    for (const std::string& dir : PrivateDirs) fs::remove_all(dir, ignored);
}

MessageAnswer answerQuietly(const char*, const char*, MessageIcon, MessageButtons buttons, bool) {
    return buttons == ButtonsYesNo ? AnswerNo : AnswerOk;
}

const char* const JpegNames[] = {"sand.jpg", "grass.jpg", "rock.jpg", "snow.jpg", "front.jpg",
                                 "back.jpg", "left.jpg",  "right.jpg", "top.jpg",  "bottom.jpg",
                                 "a.jpg",    "a.jpeg"};
const char* const BmpNames[] = {"earth.bmp", "font.bmp", "a.bmp"};

// The throwing form of copy_file is used, so a fixture that cannot be copied raises an exception
// during setup.
void copyFixture(const char* fixture, const fs::path& target) {
    fs::copy_file(fs::path(KVAREL_FUZZ_FIXTURES) / fixture, target, fs::copy_options::overwrite_existing);
}

}  // namespace

std::string makePrivateDir() {
    std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    std::string pattern = base + "/kvarel-fuzz-XXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    // Registered once, with the first directory. PrivateDirs is constructed by then, so the
    // handler runs before its destructor.
    if (PrivateDirs.empty()) std::atexit(removePrivateDirs);
    PrivateDirs.push_back(pattern);
    return pattern;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    // Truncation matters because targets reuse one path: no tail of a longer earlier input may
    // remain.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void writeDescriptionAndMap(const uint8_t* data, size_t size, const std::string& descriptionPath,
                            const std::string& mapPath) {
    // Only the first zero byte splits the input. Five bytes "ab", 0, "cd" give a text of 2 bytes
    // and a map of 2 bytes from offset 3. With no zero byte, everything is text and the map file
    // is empty.
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textSize = split ? size_t(split - data) : size;
    writeFile(descriptionPath, data, textSize);
    const size_t mapOffset = split ? textSize + 1 : size;
    writeFile(mapPath, data + mapOffset, size - mapOffset);
}

void silenceMessageBoxes() { platformSetMessageBoxRecorder(answerQuietly); }

void openHiddenGlContext() {
    platformRegisterClass();
    PlatformWindow* window = platformCreateWindow("Kvarel fuzz", 64, 64, 24, false);
    PlatformDevice* device = window ? platformGetDevice(window) : nullptr;
    PlatformContext* context = nullptr;
    if (device && platformSetPixelFormat(device, platformChoosePixelFormat(device, 24)))
        context = platformCreateContext(device);
    if (!context || !platformMakeCurrent(device, context)) {
        std::fprintf(stderr, "fuzz target: no GL context (run it under xvfb-run)\n");
        std::exit(2);
    }
    WindowHandle = window;
    DeviceContext = device;
    RenderingContext = context;
}

void placeTinyTextures(const std::string& dir) {
    fs::path data = fs::path(dir) / "data";
    fs::create_directories(data);
    for (const char* name : JpegNames) copyFixture("tiny.jpg", data / name);
    for (const char* name : BmpNames) copyFixture("tiny.bmp", data / name);
}

FuzzGrid makeFuzzGrid() {
    FuzzGrid grid;
    const int side = FuzzGridCells + 1;
    const float step = FuzzGridEdge / FuzzGridCells;
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            // Vertices go row by row, 17 x 17 of them, 4 units apart from -32 to 32 on both axes.
            // Heights run from 0 to (16 + 2 * 16) * 0.5 = 24.
            grid.vertices.push_back({-FuzzGridEdge / 2 + c * step, float(c + 2 * r) * 0.5f,
                                     -FuzzGridEdge / 2 + r * step});
        }
    }
    // Each of the 16 rows gets a single span from cell 0 to cell 15, so no cell is left out.
    grid.rowSpans.assign(FuzzGridCells, {{0, uint16_t(FuzzGridCells - 1)}});
    return grid;
}
