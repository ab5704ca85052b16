// The start-up settings file data/init.txt: one "key = value" a line, blanks ignored
// anywhere, a slash starting a comment; its reader and the data tool's writer.
#pragma once

#include <cstdio>
#include <string>

// What the file can set; a key the file does not name keeps its value.
struct StartupSettings {
    int width = 800;
    int height = 600;
    int colorbit = 16;
    bool fullscreen = true;
    bool english = true;
    bool askFullscreen = false;  // fullscreen = M: the question is asked at the start
};

// Reads one line of at most 99 characters into key and value (each at least 100
// bytes); false at the end of the file.
bool splitSettingsLine(FILE* file, char* key, char* value);

// Applies every line of the file; keys are matched without regard to case, and a size
// or depth of 0 becomes its default. False, with the reason, when there is no file to
// read.
bool readSettingsFile(const char* path, StartupSettings& settings, std::string& reason);

// The file the data tool ships: a window of 800 x 600 at 24 bits, the question asked,
// English.
std::string settingsFileText();
