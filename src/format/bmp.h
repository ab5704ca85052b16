// BMP: the DIB reader (core, info, V4 and V5 headers; 1- to 32-bit pixels; bottom-up
// or top-down, decoded into RGB images bottom row first) and the 24-bit BMP writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "format/rgb_image.h"

// The texts the reader reports its failures with.
extern const char* const DibUnknownFormat;    // "Unknown DIB file format."
extern const char* const DibConversionError;  // "Image file conversion error."
extern const char* const DibOutOfMemory;      // "Out of memory."

// Decodes a whole BMP file held in memory. Never reads outside data[0 .. size).
// On failure returns null and sets reason to one of the texts above.
RgbImage* decodeDib(const uint8_t* data, size_t size, std::string& reason);

// Reads and decodes the file at path; null on failure, with reason one of the texts
// above or "Failed to open DIB file <path>.\n" when the file cannot be read.
RgbImage* readDibFile(const char* path, std::string& reason);

// An uncompressed 24-bit bottom-up BMP of RGB pixels, 3 bytes a pixel, top row first.
std::string encodeBmp(int width, int height, const uint8_t* rgb);
