// Reading data/init.txt into DisplaySettings and UiLanguage.

#include "app/settings.h"

#include <string>

#include "format/settings_file.h"

DisplaySettingsRecord DisplaySettings;
UiLanguageRecord UiLanguage;

bool readSettings(const char* path) {
    StartupSettings settings;
    settings.width = DisplaySettings.width;
    settings.height = DisplaySettings.height;
    settings.colorbit = DisplaySettings.colorbit;
    settings.fullscreen = DisplaySettings.fullscreen;
    settings.english = UiLanguage.english;
    std::string reason;
    // Without a file the question is asked, as the shipped file does.
    const bool ask = !readSettingsFile(path, settings, reason) || settings.askFullscreen;
    DisplaySettings.width = settings.width;
    DisplaySettings.height = settings.height;
    DisplaySettings.colorbit = settings.colorbit;
    DisplaySettings.fullscreen = settings.fullscreen;
    UiLanguage.english = settings.english;
    return ask;
}
