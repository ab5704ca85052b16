/*
 * Turns the lines of the start-up settings file into fields of a StartupSettings and supplies the
 * text of the shipped file. readSettingsFile takes the file line by line: splitSettingsLine cuts
 * each into a key and a value, the key is lowered, and applySetting stores the value. Lines take
 * effect in file order, so a later width replaces an earlier one, and zeros get their defaults
 * only after the last line.
 */
#include "format/settings_file.h"

#include <cstring>

#include "io/input_file.h"
#include "platform/platform.h"

namespace {

const int MaxLineLength = 99;

void lowerAsciiCapitals(char* text) {
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}

// A key that matches none of the names, such as the empty key of a blank or comment line, changes
// nothing. Values keep their case, hence both letters in the fullscreen cases.
void applySetting(const char* key, const char* value, StartupSettings& settings) {
    int number = leadingInteger(value);
    if (std::strcmp(key, "width") == 0) {
        settings.width = number;
    } else if (std::strcmp(key, "height") == 0) {
        settings.height = number;
    } else if (std::strcmp(key, "colorbit") == 0) {
        settings.colorbit = number;
    } else if (std::strcmp(key, "fullscreen") == 0) {
        switch (value[0]) {
        case 'A': case 'a': case 'Y': case 'y': settings.fullscreen = true; break;
        case 'N': case 'n': settings.fullscreen = false; break;
        // M leaves settings.fullscreen as it was and only raises askFullscreen.
        case 'M': case 'm': settings.askFullscreen = true; break;
        default: break;
        }
    } else if (std::strcmp(key, "language") == 0) {
        if (number == 0) settings.english = true;
        else if (number == 1) settings.english = false;
    }
}

}  // namespace

bool splitSettingsLine(FILE* file, char* key, char* value) {
    char line[MaxLineLength + 1];
    if (!std::fgets(line, sizeof line, file)) return false;
    char* target = key;
    int keyLength = 0;
    int valueLength = 0;
    int* length = &keyLength;
    for (const char* c = line; *c && *c != '\n' && *c != '/'; ++c) {
        if (*c == ' ' || *c == '\t') continue;
        if (*c == '=') {
            // A second '=' goes on with the same value: "a=b=c" gives the key "a" and the value
            // "bc".
            target = value;
            length = &valueLength;
            continue;
        }
        // Needs no bounds check while key and value hold 100 bytes: line has at most 99
        // characters, each stored at most once.
        target[(*length)++] = *c;
    }
    key[keyLength] = '\0';
    value[valueLength] = '\0';
    return true;
}

bool readSettingsFile(const char* path, StartupSettings& settings, std::string& reason) {
    FILE* file = platformOpenFile(path, "rb");
    if (!file) {
        reason = std::string("cannot open ") + path;
        return false;
    }
    char key[MaxLineLength + 1];
    char value[MaxLineLength + 1];
    while (splitSettingsLine(file, key, value)) {
        lowerAsciiCapitals(key);
        applySetting(key, value, settings);
    }
    std::fclose(file);
    if (settings.width == 0) settings.width = 800;
    if (settings.height == 0) settings.height = 600;
    if (settings.colorbit == 0) settings.colorbit = 16;
    return true;
}

std::string settingsFileText() {
    return "/ Kvarel start-up settings: one key = value a line; a slash starts a comment.\n"
           "/ Size of the window in pixels (also of the full-screen mode and of screenshots).\n"
           "width = 800\n"
           "height = 600\n"
           "/ Colour bits per pixel.\n"
           "colorbit = 24\n"
           "/ fullscreen: Y = full screen, N = window, M = ask at every start.\n"
           "fullscreen = M\n"
           "/ language: 0 = English, 1 = Slovak (Ctrl+L switches while running).\n"
           "language = 0\n";
}
