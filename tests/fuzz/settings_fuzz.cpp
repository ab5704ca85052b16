// Fuzz target: the start-up settings reader on arbitrary init.txt contents.

#include <cstdint>
#include <string>

#include "app/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = makePrivateDir() + "/init.txt";
    writeFile(path, data, size);
    DisplaySettings = DisplaySettingsRecord();
    UiLanguage = UiLanguageRecord();
    readSettings(path.c_str());
    return 0;
}
