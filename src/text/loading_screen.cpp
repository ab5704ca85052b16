/*
 * Keeps up to twenty message lines and a bar fraction, and repaints the whole window whenever a
 * line is written. A load reaches the screen through the callbacks of progressOn, which end in
 * addLine or setLine, and both of these redraw. The constructor sets the projection that later
 * redraws rely on, so a GL context must be current before it runs.
 */
#include "text/loading_screen.h"

#include "platform/gl.h"
#include "platform/platform.h"
#include "text/bitmap_font.h"

namespace {

const int SlotCount = 20;

// The text stretches with the window; the bar is measured in the configured pixels.
void setUpView(const LoadingScreenTarget& target) {
    int width = target.width;
    int height = target.height;
    if (!target.fullscreen) {
        platformClientSize(target.window, &width, &height);
        if (height == 0) height = 1;
    }
    setOrthographicView(width, height, target.width, target.height);
}

void drawProgressBar(float progress, int width) {
    // Progress 0.25 at width 800 puts the right edge at 200; the bar grows from the left.
    float right = width * progress;
    glBegin(GL_QUADS);
    glColor3f(1, 0, 0);
    glVertex2f(0, 0);
    glColor3f(0, 1, 0);
    glVertex2f(right, 0);
    glColor3f(0, 0, 1);
    glVertex2f(right, 30);
    glColor3f(0, 1, 0);
    glVertex2f(0, 30);
    glEnd();
}

}  // namespace

LoadingScreen::LoadingScreen(const LoadingScreenTarget& screenTarget, const BitmapFont& screenFont)
    : target(screenTarget), font(screenFont) {
    setUpView(target);
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 0);
    redraw();
}

// After the 20th line the next one overwrites the top line.
void LoadingScreen::addLine(const char* text) {
    // Starting from -1, the first line takes slot 0; after slot 19 comes slot 0 again.
    currentLine = currentLine + 1 < SlotCount ? currentLine + 1 : 0;
    lines[currentLine] = text;
    redraw();
}

void LoadingScreen::setLine(const char* text, int slot) {
    // A slot out of range falls back to the top line, as when a message reaches back past it.
    if (slot < 0 || slot >= SlotCount) slot = 0;
    lines[slot] = text;
    redraw();
}

// Nothing else draws while loading, so every change repaints the whole screen and shows it.
void LoadingScreen::redraw() const {
    glClear(GL_COLOR_BUFFER_BIT);
    font.begin2D();
    for (int slot = 0; slot < SlotCount; ++slot)
        if (!lines[slot].empty())
            font.printScaled(20, 570 - 30 * slot, lines[slot].c_str(), 1, 1.5f, 1.5f);
    font.end2D();

    // end2D switched the depth test on again, and the bar needs it off.
    glDisable(GL_DEPTH_TEST);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    drawProgressBar(progress, target.width);
    // The bar leaves green as the current colour, which would tint the next redraw's text.
    glColor3f(1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    platformSwapBuffers(target.device);
}

// The callbacks hold a reference, so the screen must outlive the returned LoadProgress.
LoadProgress progressOn(LoadingScreen& screen) {
    LoadProgress progress;
    progress.message = [&screen](const char* english, const char* slovak, int back) {
        if (back > 0) screen.setLine(screen.inLanguage(english, slovak), screen.currentLine - back);
        else screen.addLine(screen.inLanguage(english, slovak));
    };
    progress.count = [&screen](int count, int total) {
        // Set before setLine, whose redraw shows bar and number together.
        screen.progress = static_cast<float>(count) / static_cast<float>(total);
        screen.setLine(std::to_string(count).c_str(), screen.currentLine);
    };
    return progress;
}

void showLoadingMessage(const LoadProgress& progress, const char* english, const char* slovak) {
    // Calling an empty std::function would throw.
    if (progress.message) progress.message(english, slovak, 0);
}
