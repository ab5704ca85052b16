#include "format/tga.h"

#include <cstdint>
#include <cstring>

#include "common/bytes.h"

namespace {

const int TgaTrueColour = 2;  // uncompressed true-colour image type
const int TgaBitsPerPixel = 24;

void swapRedAndBlue(unsigned char* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        unsigned char red = pixels[3 * i];
        pixels[3 * i] = pixels[3 * i + 2];
        pixels[3 * i + 2] = red;
    }
}

}  // namespace

// No identification field, no colour map, origin (0, 0) at the bottom left, no alpha
// bits; all other header fields zero.
void encodeTgaInPlace(unsigned char* file, int width, int height) {
    std::memset(file, 0, TgaHeaderSize);
    file[2] = TgaTrueColour;
    putU16(file + 12, static_cast<uint16_t>(width));
    putU16(file + 14, static_cast<uint16_t>(height));
    file[16] = TgaBitsPerPixel;
    swapRedAndBlue(file + TgaHeaderSize, static_cast<size_t>(width) * static_cast<size_t>(height));
}
