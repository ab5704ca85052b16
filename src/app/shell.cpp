// The program entry, the main loop and the window procedure.

#include "app/shell.h"

#include "app/display_window.h"
#include "app/settings.h"
#include "app/terrain_folder.h"
#include "scene/scene.h"

KeyTable Keys;
bool WindowActive = true;
bool WindowFocused = false;
Scene* ActiveScene = nullptr;

namespace {

const char* const WindowTitle = "Kvarel";
// The window or the Scene could not be made: the boxes have told the user, the exit
// code tells whoever started the program.
const int FailedStartExitCode = 1;

void centreCursor() { platformSetCursorPos(DisplaySettings.width / 2, DisplaySettings.height / 2); }

// A No keeps the start windowed; Yes leaves the configured mode.
void askFullscreenQuestion() {
    const char* text = UiLanguage.english ? "Would You Like To Run In Fullscreen Mode?" : "Cela obrazovka?";
    const char* caption =
        UiLanguage.english ? "Start FullScreen?" : "Nastavenie obrazovky (pocas behu pomocou F1)";
    if (platformMessageBox(text, caption, IconQuestion, ButtonsYesNo, false) == AnswerNo)
        DisplaySettings.fullscreen = false;
}

bool openDisplayWindow() {
    return createDisplayWindow(WindowTitle, DisplaySettings.width, DisplaySettings.height,
                               DisplaySettings.colorbit, DisplaySettings.fullscreen);
}

// The language the user switched to stays for the next Scene, after F1.
void releaseScene() {
    if (ActiveScene) UiLanguage.english = ActiveScene->config.english;
    delete ActiveScene;
    ActiveScene = nullptr;
}

// Handles every waiting message; false once the quit message arrived, with its code.
bool drainMessages(int* exitCode) {
    PlatformMessage message;
    while (platformPeekMessage(&message)) {
        if (message.type == MsgQuit) {
            *exitCode = message.exitCode;
            return false;
        }
        windowProc(message);
    }
    return true;
}

// F1: everything is released and built again in the other display mode.
bool rebuildInOtherMode() {
    releaseScene();
    destroyDisplayWindow();
    DisplaySettings.fullscreen = !DisplaySettings.fullscreen;
    return openDisplayWindow();
}

}  // namespace

void windowProc(const PlatformMessage& message) {
    switch (message.type) {
    case MsgKeyDown: Keys.keyDown(message.key); break;
    case MsgKeyUp: Keys.keyUp(message.key); break;
    case MsgActivate:
        // The cursor comes back from wherever the user left it: from the centre, so that
        // the view does not jump by the way back.
        if (message.focused && !WindowFocused) centreCursor();
        WindowActive = !message.minimised;
        WindowFocused = message.focused;
        break;
    case MsgSize:
        // Sizes arrive also while the window is made or destroyed, when no Scene exists.
        if (ActiveScene) ActiveScene->resize(message.width, message.height);
        break;
    case MsgClose: platformPostQuit(0); break;
    case MsgQuit: break;
    }
}

bool drainWindowMessages() {
    PlatformMessage message;
    bool open = true;
    while (platformPeekMessage(&message)) {
        if (message.type == MsgQuit) open = false;
        else if (message.type == MsgSize || message.type == MsgActivate || message.type == MsgClose)
            windowProc(message);
    }
    return open;
}

// The halves of the configured size, rounded toward zero, are where the cursor rests.
// Without the focus the view holds still and the cursor stays where the user takes it.
InputSnapshot takeFrameInput() {
    int offsetX = 0, offsetY = 0;
    if (WindowFocused) {
        int cursorX, cursorY;
        platformGetCursorPos(&cursorX, &cursorY);
        centreCursor();
        offsetX = cursorX - DisplaySettings.width / 2;
        offsetY = cursorY - DisplaySettings.height / 2;
    }
    return Keys.snapshot(offsetX, offsetY);
}

int runKvarel() {
    if (readSettings((ShellTerrain.files.root + "data/init.txt").c_str())) askFullscreenQuestion();
    if (!openDisplayWindow()) return FailedStartExitCode;

    int exitCode = 0;
    for (;;) {
        if (!drainMessages(&exitCode)) break;
        if (WindowActive) {
            InputSnapshot input = takeFrameInput();
            ActiveScene->drawFrame(input);
            Keys.takeBack(input);
        }
        // The frame of the pass that sees Escape is drawn but never shown.
        bool quit = Keys.held(KeyEscape);
        if (!quit) platformSwapBuffers(DeviceContext);
        if (Keys.consume(KeyF1)) {
            if (!rebuildInOtherMode()) return FailedStartExitCode;
        }
        if (quit) break;
    }
    releaseScene();
    destroyDisplayWindow();
    return exitCode;
}
