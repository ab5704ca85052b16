#include "image_files.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "noise.h"

uint8_t toByte(double value)
{
    double scaled = value * 255 + 0.5;
    if (scaled < 0) return 0;
    if (scaled > 255) return 255;
    return static_cast<uint8_t>(scaled);
}

Colour blend(Colour a, Colour b, double t)
{
    return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

void Picture::set(int x, int y, Colour c)
{
    uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
}

std::string encodeJpeg(const Picture& picture, int quality)
{
    jpeg_compress_struct compressor;
    jpeg_error_mgr errors;
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = picture.width;
    compressor.image_height = picture.height;
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, quality, TRUE);
    compressor.optimize_coding = TRUE;
    jpeg_start_compress(&compressor, TRUE);
    while (compressor.next_scanline < compressor.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            &picture.rgb[static_cast<size_t>(compressor.next_scanline) * picture.width * 3]);
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return bytes;
}

namespace {

void putLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

// BITMAPFILEHEADER and BITMAPINFOHEADER, then rows bottom first in blue-green-red
// order, each padded to a multiple of 4 bytes.
std::string encodeBmp(const Picture& picture)
{
    const uint32_t rowBytes = (picture.width * 3 + 3) / 4 * 4;
    const uint32_t imageBytes = rowBytes * picture.height;
    const uint32_t headerBytes = 14 + 40;
    std::string out;
    out.reserve(headerBytes + imageBytes);
    out += "BM";
    putLittleEndian(out, headerBytes + imageBytes, 4);
    putLittleEndian(out, 0, 4);  // two reserved words
    putLittleEndian(out, headerBytes, 4);
    putLittleEndian(out, 40, 4);
    putLittleEndian(out, picture.width, 4);
    putLittleEndian(out, picture.height, 4);  // positive: bottom row first
    putLittleEndian(out, 1, 2);               // planes
    putLittleEndian(out, 24, 2);              // bits per pixel
    putLittleEndian(out, 0, 4);               // no compression
    putLittleEndian(out, imageBytes, 4);
    putLittleEndian(out, 2835, 4);  // 72 dots per inch, both ways
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out, 0, 4);  // no palette
    putLittleEndian(out, 0, 4);
    for (int y = picture.height - 1; y >= 0; --y) {
        const uint8_t* row = &picture.rgb[static_cast<size_t>(y) * picture.width * 3];
        for (int x = 0; x < picture.width; ++x) {
            out.push_back(static_cast<char>(row[x * 3 + 2]));
            out.push_back(static_cast<char>(row[x * 3 + 1]));
            out.push_back(static_cast<char>(row[x * 3 + 0]));
        }
        out.append(rowBytes - picture.width * 3, '\0');
    }
    return out;
}
