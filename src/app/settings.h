// The start-up settings: display size, colour depth, display mode and interface
// language, read from data/init.txt into two program-wide records.
#pragma once

#include <cstdio>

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

// Reads one line of at most 99 characters into key and value (each at least 100
// bytes); false at the end of the file.
bool splitSettingsLine(FILE* file, char* key, char* value);

// Fills DisplaySettings and UiLanguage; true when the full-screen question is to be asked.
bool readSettings(const char* path = "data/init.txt");
