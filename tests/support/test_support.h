// Shared test helpers: a real GL context on the virtual display, a recorder of every
// message box, and a scratch working directory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "text/loading_screen.h"

// A shown window with a current GL context of the given client size, made through the
// platform layer and published as the shell's handles (so swaps reach it).
class GlContext {
public:
    explicit GlContext(int width = 800, int height = 600);
    ~GlContext();
    bool ok() const { return context_ != nullptr; }

private:
    PlatformWindow* window_ = nullptr;
    PlatformContext* context_ = nullptr;
};

// A windowed 800 x 600 loading screen on the current test window, in English.
LoadingScreenTarget testScreenTarget();

class Scene;
// A Scene made as the shell makes it: from the start-up settings, on the window of the
// current GlContext. Null when a part failed, which `failure` then names.
std::unique_ptr<Scene> shellScene(std::string* failure = nullptr);

struct RecordedBox {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons;
    bool owned;
};

// Captures every message box while it lives and answers with `answer`.
class MessageBoxLog {
public:
    explicit MessageBoxLog(MessageAnswer answer = AnswerOk);
    ~MessageBoxLog();
    std::vector<RecordedBox> boxes;
    MessageAnswer answer;
    std::vector<std::string> texts() const;
};

// Makes a fresh empty directory and changes into it; returns to the old one at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    // Copies the repository's data/ (or one file of it) into the scratch directory.
    void copyData(const std::string& file = "") const;

private:
    std::string path_;
    std::string previous_;
};

std::string sourceDir();  // the repository root

// The text with every LF turned into CR LF, as a Windows editor writes it.
std::string withCrlf(const std::string& text);
