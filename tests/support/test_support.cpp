/*
 * Gives tests a real window and GL context, a log in place of message boxes, and a throwaway
 * working directory. Each is tied to an object's lifetime: the constructor changes program-wide
 * state (the shell's handles, the box recorder, the current directory) and the destructor undoes
 * it. Two objects of one kind must therefore not overlap, except when scratch directories are
 * strictly nested.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/display_window.h"
#include "scene/scene.h"

namespace fs = std::filesystem;

GlContext::GlContext(int width, int height) {
    platformRegisterClass();
    window_ = platformCreateWindow("Kvarel test", width, height, 24, false);
    // An early return leaves context_ null, so ok() is false and the shell's handles are not
    // published.
    if (!window_) return;
    PlatformDevice* device = platformGetDevice(window_);
    platformSetPixelFormat(device, platformChoosePixelFormat(device, 24));
    context_ = platformCreateContext(device);
    if (!context_) return;
    platformMakeCurrent(device, context_);
    platformShowWindow(window_);
    WindowHandle = window_;
    DeviceContext = device;
    RenderingContext = context_;
    // Takes the messages that showing the window queued, so that none is left for a test's own
    // message loop.
    PlatformMessage message;
    while (platformPeekMessage(&message)) {
    }
}

GlContext::~GlContext() {
    if (context_) {
        // The context is released before it is deleted, and the window it draws on goes last.
        platformMakeCurrent(nullptr, nullptr);
        platformDeleteContext(context_);
    }
    if (window_) platformDestroyWindow(window_);
    WindowHandle = nullptr;
    DeviceContext = nullptr;
    RenderingContext = nullptr;
}

LoadingScreenTarget testScreenTarget() {
    LoadingScreenTarget target;
    target.window = WindowHandle;
    target.device = DeviceContext;
    return target;
}

std::unique_ptr<Scene> shellScene(std::string* failure) {
    std::string reason;
    std::unique_ptr<Scene> scene = createScene(shellSceneConfig(), {WindowHandle, DeviceContext}, reason);
    // Written after a success too, so an old text in the caller's string does not survive.
    if (failure) *failure = reason;
    return scene;
}

namespace {
// The recorder is a plain function and cannot carry the log it writes to, hence this pointer; it
// is set for as long as the recorder is installed.
MessageBoxLog* CurrentLog = nullptr;

MessageAnswer recordBox(const char* text, const char* caption, MessageIcon icon, MessageButtons buttons,
                        bool owned) {
    CurrentLog->boxes.push_back({text, caption, icon, buttons, owned});
    return CurrentLog->answer;
}
}  // namespace

MessageBoxLog::MessageBoxLog(MessageAnswer answer_) : answer(answer_) {
    CurrentLog = this;
    platformSetMessageBoxRecorder(recordBox);
}

MessageBoxLog::~MessageBoxLog() {
    platformSetMessageBoxRecorder(nullptr);
    CurrentLog = nullptr;
}

std::vector<std::string> MessageBoxLog::texts() const {
    std::vector<std::string> result;
    for (const RecordedBox& box : boxes) result.push_back(box.text);
    return result;
}

std::string sourceDir() {
    // Inside a ScratchDir the fallback is the scratch directory itself, so copyData needs the
    // variable set.
    const char* dir = std::getenv("KVAREL_SOURCE_DIR");
    return dir ? dir : fs::current_path().string();
}

std::string withCrlf(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

namespace {
// A new directory in the temporary folder; a random name, tried again while taken, so
// that tests running at the same time never share one.
std::string makeTemporaryDirectory() {
    std::random_device random;
    for (;;) {
        fs::path candidate = fs::temp_directory_path() / ("kvarel-test-" + std::to_string(random()));
        // False means that the name is taken and another is tried; any other failure throws and
        // ends the loop.
        if (fs::create_directory(candidate)) return candidate.string();
    }
}
}  // namespace

ScratchDir::ScratchDir() {
    previous_ = fs::current_path().string();
    path_ = makeTemporaryDirectory();
    fs::current_path(path_);
}

ScratchDir::~ScratchDir() {
    // Left before it is removed, since Windows does not delete a process's current directory.
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& content) const {
    fs::path file = fs::path(path_) / name;
    fs::create_directories(file.parent_path());
    // Binary, so that line ends reach the disk as given; the temporary stream closes with the
    // statement, and the file is complete for the next reader.
    std::ofstream(file, std::ios::binary) << content;
}

std::string ScratchDir::read(const std::string& name) const {
    // A missing file reads as an empty string.
    std::ifstream in(fs::path(path_) / name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void ScratchDir::copyData(const std::string& file) const {
    fs::path from = fs::path(sourceDir()) / "data";
    fs::path to = fs::path(path_) / "data";
    fs::create_directories(to);
    if (!file.empty()) {
        // Removed first: mingw's copy_file refuses to overwrite, whatever the options say.
        fs::remove(to / file);
        fs::copy_file(from / file, to / file);
        return;
    }
    // Entry by entry: copying the folder onto the existing one fails with mingw, whose
    // file identity check takes any two folders of one drive for the same.
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
        fs::copy(entry.path(), to / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}
