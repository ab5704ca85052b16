// The screenshot writer: read back, name search, the TGA encoding, written whole
// beside the name and renamed to it.

#include "scene/screenshot.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "format/tga.h"
#include "io/output_file.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "scene/messages.h"
#include "scene/scene.h"

void screenshotName(int n, char* name) {
    std::snprintf(name, 13, "screen%02d.tga", n);
}

void chooseScreenshotName(char* name) {
    for (int n = 0; n < ScreenshotNames; ++n) {
        screenshotName(n, name);
        FILE* existing = platformOpenFile(name, "rb");
        if (!existing) return;
        std::fclose(existing);
    }
}

void captureScreenshot(int width, int height) {
    if (width <= 0 || height <= 0) return;
    size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    size_t size = TgaHeaderSize + pixelCount * 3;
    unsigned char* tga = new (std::nothrow) unsigned char[size];
    if (!tga) {
        const std::string dimensions = std::to_string(width) + " x " + std::to_string(height);
        say("not enough memory for a screenshot of " + dimensions, "malo pamate na snimku obrazovky " + dimensions);
        return;
    }
    // Rows follow each other without fill bytes, whatever the width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, tga + TgaHeaderSize);
    encodeTgaInPlace(tga, width, height);

    char name[13];
    chooseScreenshotName(name);
    std::string error;
    bool saved = false;
    // A link where the name looks free leads nowhere; the rename would replace the link.
    std::error_code ignored;
    if (std::filesystem::is_symlink(std::filesystem::u8path(name), ignored))
        error = std::string("cannot write ") + name + ": a link stands there";
    else saved = writeFileWhole(name, tga, size, error);
    delete[] tga;
    if (saved) say(std::string("screenshot saved in ") + name, std::string("snimka obrazovky ulozena do ") + name);
    else say(error + "; no screenshot is saved");
}

void Scene::saveScreenshot() const {
    captureScreenshot(config.width, config.height);
}
