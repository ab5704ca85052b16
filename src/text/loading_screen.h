// LoadingScreen: the black start-up screen with up to 20 progress messages and the
// colour progress bar, redrawn and swapped at every change.
#pragma once

#include <functional>
#include <string>

class BitmapFont;

struct PlatformWindow;
struct PlatformDevice;

// Where the screen draws and in which language its messages are.
struct LoadingScreenTarget {
    int width = 800;   // the configured display size: the bar's pixel space
    int height = 600;
    bool fullscreen = false;           // windowed: the text stretches over the client area
    PlatformWindow* window = nullptr;  // whose client area is measured
    PlatformDevice* device = nullptr;  // swapped after every redraw
    bool english = true;
};

class LoadingScreen {
public:
    std::string lines[20];
    int currentLine = -1;  // slot of the most recently added line
    float progress = 0;    // filled fraction of the bar, not clamped
    LoadingScreenTarget target;
    const BitmapFont& font;

    LoadingScreen(const LoadingScreenTarget& target, const BitmapFont& font);  // sets up the view, draws once
    void addLine(const char* text);
    void setLine(const char* text, int slot);
    // Clears, draws the lines and the bar and swaps; leaves with the depth test off,
    // texturing on and the colour white.
    void redraw() const;
    const char* inLanguage(const char* english, const char* slovak) const {
        return target.english ? english : slovak;
    }
};

// How a load shows its steps without knowing where; every part may be empty, as for
// a load with no screen up.
struct LoadProgress {
    // A step message in both languages: a new line, or with back > 0 written over the
    // line that many lines above the newest.
    std::function<void(const char* english, const char* slovak, int back)> message;
    // A count on the newest line, the bar filled to count / total.
    std::function<void(int count, int total)> count;
};

// The progress shown on this screen.
LoadProgress progressOn(LoadingScreen& screen);

void showLoadingMessage(const LoadProgress& progress, const char* english, const char* slovak);
