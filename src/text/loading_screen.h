// LoadingScreen: the black start-up screen with up to 20 progress messages and the
// colour progress bar, redrawn and swapped at every change.
#pragma once

#include <string>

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

    explicit LoadingScreen(const LoadingScreenTarget& target);  // sets up the view, draws once
    void addLine(const char* text);
    void setLine(const char* text, int slot);
    // Clears, draws the lines and the bar and swaps; leaves with the depth test off,
    // texturing on and the colour white.
    void redraw() const;
    const char* inLanguage(const char* english, const char* slovak) const {
        return target.english ? english : slovak;
    }
};

// The screen while the Scene is being built, else null.
extern LoadingScreen* ActiveLoadingScreen;

// Adds a step message in the screen's language, when a screen is up.
void showLoadingMessage(const char* english, const char* slovak);
