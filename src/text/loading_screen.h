// LoadingScreen: the black start-up screen with up to 20 progress messages and the
// colour progress bar, redrawn and swapped at every change.
#pragma once

#include <string>

class LoadingScreen {
public:
    std::string lines[20];
    int currentLine = -1;  // slot of the most recently added line
    float progress = 0;    // filled fraction of the bar, not clamped

    LoadingScreen();  // sets up the view, draws once
    void addLine(const char* text);
    void setLine(const char* text, int slot);
    void redraw() const;
};
