// Reading data/init.txt into DisplaySettings and UiLanguage.

#include "app/settings.h"

#include <cstring>

#include "io/input_file.h"
#include "platform/platform.h"

DisplaySettingsRecord DisplaySettings;
UiLanguageRecord UiLanguage;

namespace {

const int MaxLineLength = 99;

void lowerAsciiCapitals(char* text) {
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}

// Applies one key and value; true when the line asks the full-screen question.
bool applySetting(const char* key, const char* value) {
    int number = leadingInteger(value);
    if (std::strcmp(key, "width") == 0) {
        DisplaySettings.width = number;
    } else if (std::strcmp(key, "height") == 0) {
        DisplaySettings.height = number;
    } else if (std::strcmp(key, "colorbit") == 0) {
        DisplaySettings.colorbit = number;
    } else if (std::strcmp(key, "fullscreen") == 0) {
        switch (value[0]) {
        case 'A': case 'a': case 'Y': case 'y': DisplaySettings.fullscreen = true; break;
        case 'N': case 'n': DisplaySettings.fullscreen = false; break;
        case 'M': case 'm': return true;
        default: break;
        }
    } else if (std::strcmp(key, "language") == 0) {
        if (number == 0) UiLanguage.english = true;
        else if (number == 1) UiLanguage.english = false;
    }
    return false;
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
            target = value;
            length = &valueLength;
            continue;
        }
        target[(*length)++] = *c;
    }
    key[keyLength] = '\0';
    value[valueLength] = '\0';
    return true;
}

bool readSettings(const char* path) {
    FILE* file = platformOpenFile(path, "rb");
    if (!file) return true;
    bool ask = false;
    char key[MaxLineLength + 1];
    char value[MaxLineLength + 1];
    while (splitSettingsLine(file, key, value)) {
        lowerAsciiCapitals(key);
        if (applySetting(key, value)) ask = true;
    }
    std::fclose(file);
    if (DisplaySettings.width == 0) DisplaySettings.width = 800;
    if (DisplaySettings.height == 0) DisplaySettings.height = 600;
    if (DisplaySettings.colorbit == 0) DisplaySettings.colorbit = 16;
    return ask;
}
