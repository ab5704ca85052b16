// The start-up settings: display size, colour depth, display mode and interface
// language, read from data/init.txt into two program-wide records.
#pragma once

struct DisplaySettingsRecord {
    int width = 800;
    int height = 600;
    int colorbit = 16;
    bool fullscreen = true;  // after start: the mode of the current window
};

struct UiLanguageRecord {
    bool english = true;
};

extern DisplaySettingsRecord DisplaySettings;
extern UiLanguageRecord UiLanguage;

// Fills DisplaySettings and UiLanguage; true when the full-screen question is to be asked.
bool readSettings(const char* path = "data/init.txt");
