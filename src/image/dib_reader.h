// The DIB reader: Windows BMP files (core, info, V4 and V5 headers; 1- to 32-bit pixels;
// bottom-up or top-down) decoded into RGB images bottom row first, with its own error boxes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/image.h"

// The texts the reader reports its failures with.
extern const char* const DibUnknownFormat;    // "Unknown DIB file format."
extern const char* const DibConversionError;  // "Image file conversion error."
extern const char* const DibOutOfMemory;      // "Out of memory."

// Decodes a whole BMP file held in memory. Never reads outside data[0 .. size).
// On failure returns null and sets failure to one of the texts above.
RgbImage* decodeDib(const uint8_t* data, size_t size, const char** failure);

// Reads and decodes the file at path; every failure is shown in a box captioned "Error"
// ("Failed to open DIB file <path>.\n" when the file cannot be read) and yields null.
RgbImage* readDibFile(const char* path);
