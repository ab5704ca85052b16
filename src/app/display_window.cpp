// Opening and closing the display window, its rendering context and the Scene.

#include "app/display_window.h"

#include <string>

#include "app/settings.h"
#include "app/shell.h"
#include "app/terrain_folder.h"
#include "scene/scene.h"

PlatformWindow* WindowHandle = nullptr;
PlatformDevice* DeviceContext = nullptr;
PlatformContext* RenderingContext = nullptr;

namespace {

void showError(const char* text, MessageIcon icon) {
    platformMessageBox(text, "ERROR", icon, ButtonsOk, false);
}

// The reason a display-mode change was refused; null for results without one.
const char* displayChangeReason(DisplayChangeResult result) {
    switch (result) {
    case DisplayChangeRestart: return "The computer must be restarted in order for the graphics mode to work.";
    case DisplayChangeBadFlags: return "An invalid set of flags was passed in.";
    case DisplayChangeBadMode: return "The graphics mode is not supported.";
    case DisplayChangeFailed: return "The display driver failed the specified graphics mode.";
    default: return nullptr;
    }
}

// Full screen: switches the display mode; on a refusal the user may go on windowed,
// which clears the fullscreen setting. False when the program is to end.
bool enterDisplayMode(int width, int height, int colorBits) {
    DisplayChangeResult result = platformChangeDisplayMode(width, height, colorBits);
    if (result == DisplayChangeSuccessful) return true;
    if (const char* reason = displayChangeReason(result))
        platformMessageBox(reason, "Chyba pri inicializacii grafickeho rezimu", IconError, ButtonsOk, false);
    MessageAnswer answer =
        platformMessageBox("Chyba pri inicializacii grafickeho rezimu. Chcete pokracovat v okne?", "Chyba",
                           IconWarning, ButtonsYesNo, false);
    if (answer == AnswerYes) {
        DisplaySettings.fullscreen = false;
        return true;
    }
    showError("Program se uzavrie.", IconError);
    return false;
}

// Window, device, pixel format and current rendering context; the text of the step
// that failed, or null.
const char* openWindowAndContext(const char* title, int width, int height, int colorBits) {
    WindowHandle = platformCreateWindow(title, width, height, colorBits, DisplaySettings.fullscreen);
    if (!WindowHandle) return "Chyba pri tvorbe okna.";
    DeviceContext = platformGetDevice(WindowHandle);
    if (!DeviceContext) return "Nejde vytvorit GL Device Context.";
    int format = platformChoosePixelFormat(DeviceContext, colorBits);
    if (format == 0) return "Nejde nájst PixelFormat.";
    if (!platformSetPixelFormat(DeviceContext, format)) return "Nejde nastavit PixelFormat.";
    RenderingContext = platformCreateContext(DeviceContext);
    if (!RenderingContext) return "Nejde vytvorit GL Rendering Context.";
    if (!platformMakeCurrent(DeviceContext, RenderingContext)) return "Nejde aktivovat GL Rendering Context.";
    return nullptr;
}

// The Scene loads every data file; false when it could not be made or a loader failed.
bool buildScene() {
    std::string failure;
    ActiveScene = createScene(shellSceneConfig(), {WindowHandle, DeviceContext}, failure).release();
    return ActiveScene != nullptr;
}

}  // namespace

SceneConfig shellSceneConfig() {
    SceneConfig config;
    config.width = DisplaySettings.width;
    config.height = DisplaySettings.height;
    config.depth = DisplaySettings.colorbit;
    config.fullscreen = DisplaySettings.fullscreen;
    config.english = UiLanguage.english;
    config.files = ShellTerrain.files;
    config.viewpoints = ShellTerrain.viewpoints;
    return config;
}

bool createDisplayWindow(const char* title, int width, int height, int colorBits, bool fullscreen) {
    DisplaySettings.fullscreen = fullscreen;
    if (!platformRegisterClass()) {
        showError("Chyba pri registracii triedy okna.", IconWarning);
        return false;
    }
    if (fullscreen && !enterDisplayMode(width, height, colorBits)) return false;
    platformShowCursor(false);

    if (const char* failure = openWindowAndContext(title, width, height, colorBits)) {
        destroyDisplayWindow();
        showError(failure, IconWarning);
        return false;
    }
    platformShowWindow(WindowHandle);

    // The first frame turns the new camera by the cursor's offset from the centre.
    if (WindowFocused) platformSetCursorPos(DisplaySettings.width / 2, DisplaySettings.height / 2);
    if (!buildScene()) {
        destroyDisplayWindow();
        showError("Chyba pri vytvarani sceny.", IconWarning);
        return false;
    }
    return true;
}

void destroyDisplayWindow() {
    platformShowCursor(true);
    if (DisplaySettings.fullscreen) platformRestoreDisplayMode();
    if (RenderingContext) {
        if (!platformMakeCurrent(nullptr, nullptr)) showError("DC a RC chyba.", IconInformation);
        if (!platformDeleteContext(RenderingContext)) showError("Chyba: Delete Rendering Context.", IconInformation);
        RenderingContext = nullptr;
    }
    if (DeviceContext) {
        if (!platformReleaseDevice(WindowHandle, DeviceContext))
            showError("Chyba: Uvolnenia Device Context.", IconInformation);
        DeviceContext = nullptr;
    }
    if (WindowHandle) {
        if (!platformDestroyWindow(WindowHandle)) showError("Chyba: hWnd.", IconInformation);
        WindowHandle = nullptr;
    }
    if (!platformUnregisterClass()) showError("Nejde odregistrovat okno.", IconInformation);
}
