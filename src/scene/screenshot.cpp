// The screenshot writer: read back, name search, channel swap, TGA header and pixels.

#include "scene/screenshot.h"

#include <cstdint>
#include <cstdio>
#include <new>

#include "app/settings.h"
#include "common/bytes.h"
#include "platform/gl.h"
#include "scene/scene.h"

namespace {

const int TgaTrueColour = 2;  // uncompressed true-colour image type
const int TgaBitsPerPixel = 24;


// Turns the red, green, blue triplets that GL reads into TGA's blue, green, red.
void swapRedAndBlue(unsigned char* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        unsigned char red = pixels[3 * i];
        pixels[3 * i] = pixels[3 * i + 2];
        pixels[3 * i + 2] = red;
    }
}

// The 18-byte header: no identification field, no colour map, origin (0, 0) at the
// bottom left, no alpha bits; all other fields zero.
void writeTgaHeader(FILE* file, int width, int height) {
    unsigned char header[18] = {};
    header[2] = TgaTrueColour;
    putU16(header + 12, static_cast<uint16_t>(width));
    putU16(header + 14, static_cast<uint16_t>(height));
    header[16] = TgaBitsPerPixel;
    std::fwrite(header, sizeof header, 1, file);
}

}  // namespace

void screenshotName(int n, char* name) {
    std::snprintf(name, 13, "screen%02d.tga", n);
}

void chooseScreenshotName(char* name) {
    for (int n = 0; n < ScreenshotNames; ++n) {
        screenshotName(n, name);
        FILE* existing = std::fopen(name, "rb");
        if (!existing) return;
        std::fclose(existing);
    }
}

void captureScreenshot(int width, int height) {
    if (width <= 0 || height <= 0) return;
    size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    unsigned char* pixels = new (std::nothrow) unsigned char[pixelCount * 3];
    if (!pixels) return;

    // Rows follow each other without fill bytes, whatever the width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);

    char name[13];
    chooseScreenshotName(name);
    FILE* file = std::fopen(name, "wb");
    if (!file) {
        delete[] pixels;
        return;
    }
    swapRedAndBlue(pixels, pixelCount);
    writeTgaHeader(file, width, height);
    std::fwrite(pixels, 1, pixelCount * 3, file);
    std::fclose(file);
    delete[] pixels;
}

void Scene::saveScreenshot() const {
    captureScreenshot(DisplaySettings.width, DisplaySettings.height);
}
