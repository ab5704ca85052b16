// The program entry, the main loop and the window procedure.

#include "app/shell.h"

#include "app/display_window.h"
#include "app/settings.h"
#include "scene/key_states.h"
#include "scene/scene.h"

bool WindowActive = true;
bool WindowFocused = false;
Scene* ActiveScene = nullptr;

namespace {

const char* const WindowTitle = "Kvarel";
// The window or the Scene could not be made: the boxes have told the user, the exit
// code tells whoever started the program.
const int FailedStartExitCode = 1;

uint32_t lowWord(uint32_t value) { return value & 0xFFFF; }
uint32_t highWord(uint32_t value) { return value >> 16; }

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
            *exitCode = static_cast<int>(message.wParam);
            return false;
        }
        windowProc(message.type, message.wParam, message.lParam);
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

void windowProc(MessageType message, uint32_t wParam, uint32_t lParam) {
    switch (message) {
    case MsgKeyDown:
        if (wParam < 256) KeyStates[wParam] = 1;
        break;
    case MsgKeyUp:
        if (wParam < 256) KeyStates[wParam] = 0;
        break;
    case MsgLButtonDown: KeyStates[VkLButton] = 1; break;
    case MsgLButtonUp: KeyStates[VkLButton] = 0; break;
    case MsgRButtonDown: KeyStates[VkRButton] = 1; break;
    case MsgRButtonUp: KeyStates[VkRButton] = 0; break;
    case MsgActivate: {
        bool focused = lowWord(wParam) != 0;
        // The cursor comes back from wherever the user left it: from the centre, so that
        // the view does not jump by the way back.
        if (focused && !WindowFocused)
            platformSetCursorPos(DisplaySettings.width / 2, DisplaySettings.height / 2);
        WindowActive = highWord(wParam) == 0;
        WindowFocused = focused;
        if (ActiveScene) ActiveScene->config.windowFocused = focused;
        break;
    }
    case MsgSize:
        // Sizes arrive also while the window is made or destroyed, when no Scene exists.
        if (ActiveScene) ActiveScene->resize(static_cast<int>(lowWord(lParam)), static_cast<int>(highWord(lParam)));
        break;
    case MsgClose: platformPostQuit(0); break;
    case MsgSysKeyDown:
    case MsgSysKeyUp:
    case MsgQuit:
        break;
    }
}

bool drainWindowMessages() {
    PlatformMessage message;
    bool open = true;
    while (platformPeekMessage(&message)) {
        if (message.type == MsgQuit) open = false;
        else if (message.type == MsgSize || message.type == MsgActivate || message.type == MsgClose)
            windowProc(message.type, message.wParam, message.lParam);
    }
    return open;
}

int runKvarel() {
    if (readSettings()) askFullscreenQuestion();
    if (!openDisplayWindow()) return FailedStartExitCode;

    int exitCode = 0;
    for (;;) {
        if (!drainMessages(&exitCode)) break;
        if (WindowActive) ActiveScene->drawFrame();
        // The frame of the pass that sees Escape is drawn but never shown.
        bool quit = KeyStates[VkEscape] == 1;
        if (!quit) platformSwapBuffers(DeviceContext);
        if (KeyStates[VkF1] == 1) {
            KeyStates[VkF1] = 0;
            if (!rebuildInOtherMode()) return FailedStartExitCode;
        }
        if (quit) break;
    }
    releaseScene();
    destroyDisplayWindow();
    return exitCode;
}
