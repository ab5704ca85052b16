/*
 * Decodes BMP images, from memory or from a file, into RGB pixels, and encodes RGB pixels as
 * 24-bit BMP. Decoding has two phases: parseLayout reads the headers into a DibLayout and checks
 * every range against the size, then decodeDib reads the palette and converts row by row, relying
 * on those checks without repeating them. The parse steps return null on success or one of the
 * message constants, which decodeDib passes on through reason together with a null image.
 * readDibFile loads the bytes and leaves the rest to decodeDib.
 */
#include "format/bmp.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "common/bytes.h"
#include "io/input_file.h"

const char* const DibUnknownFormat = "Unknown DIB file format.";
const char* const DibConversionError = "Image file conversion error.";
const char* const DibOutOfMemory = "Out of memory.";

namespace {

const size_t FileHeaderSize = 14;
const size_t CoreHeaderSize = 12;
const uint32_t CompressionRgb = 0;
const uint32_t CompressionBitfields = 3;

struct Rgb {
    uint8_t r, g, b;
};

// Where the parts of a file lie and how its pixels are packed; every offset is
// checked against the file size before it is read.
struct DibLayout {
    int width = 0;
    int height = 0;  // always positive; topDown keeps the sign of the file
    bool topDown = false;
    int bits = 0;
    uint32_t masks[3] = {};  // red, green, blue, for 16- and 32-bit pixels
    size_t paletteOffset = 0;
    size_t paletteCount = 0;
    size_t paletteEntrySize = 4;
    size_t pixelOffset = 0;
    uint64_t rowStride = 0;  // bytes per file row, padded to 4
};


// Compares by subtraction, since offset + length could wrap around; the first test keeps size -
// offset from going below zero.
bool fits(size_t offset, uint64_t length, size_t size) {
    return offset <= size && length <= size - offset;
}

bool isHeaderSize(uint32_t headerSize) {
    return headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
           headerSize == 124;
}

// The layouts of uncompressed pixels without masks of their own: 5 bits per channel in 16-bit
// pixels, 8 in 32-bit ones, red highest.
void setDefaultMasks(DibLayout& layout) {
    if (layout.bits == 16) {
        layout.masks[0] = 0x7C00;
        layout.masks[1] = 0x03E0;
        layout.masks[2] = 0x001F;
    } else {
        layout.masks[0] = 0x00FF0000;
        layout.masks[1] = 0x0000FF00;
        layout.masks[2] = 0x000000FF;
    }
}

// The 12-byte core header: 16-bit unsigned sizes, always bottom-up, 3-byte palette entries.
const char* parseCoreHeader(const uint8_t* header, DibLayout& layout) {
    layout.width = int(getU16(header + 4));
    layout.height = int(getU16(header + 6));
    layout.bits = int(getU16(header + 10));
    if (layout.bits != 1 && layout.bits != 4 && layout.bits != 8 && layout.bits != 24)
        return DibUnknownFormat;
    layout.paletteEntrySize = 3;
    // This header has no colour count, so the palette is always full: 16 entries at 4 bits. With
    // 24 bits the count stays 0.
    if (layout.bits <= 8) layout.paletteCount = size_t(1) << layout.bits;
    return nullptr;
}

// The info header and its larger successors, which add the colour masks inside the header.
const char* parseInfoHeader(const uint8_t* data, size_t size, uint32_t headerSize,
                            DibLayout& layout) {
    const uint8_t* header = data + FileHeaderSize;
    int32_t width = int32_t(getU32(header + 4));
    int32_t height = int32_t(getU32(header + 8));
    layout.bits = int(getU16(header + 14));
    uint32_t compression = getU32(header + 16);
    uint32_t colorsUsed = getU32(header + 32);
    // INT32_MIN is refused because negating it below would overflow an int.
    if (width <= 0 || height == 0 || height == INT32_MIN) return DibUnknownFormat;
    layout.width = width;
    layout.height = height < 0 ? -height : height;
    layout.topDown = height < 0;

    bool bitfields = compression == CompressionBitfields;
    if (compression != CompressionRgb && !bitfields) return DibUnknownFormat;
    switch (layout.bits) {
        case 1:
        case 4:
        case 8:
        case 24:
            // Masks apply only to 16- and 32-bit pixels.
            if (bitfields) return DibUnknownFormat;
            break;
        case 16:
        case 32:
            break;
        default:
            return DibUnknownFormat;
    }

    layout.paletteOffset = FileHeaderSize + headerSize;
    if (bitfields) {
        // The masks lie 40 bytes into the header area in either case: right behind a 40-byte
        // header, or inside a longer one. Only the first case moves what follows by 12 bytes.
        size_t maskOffset = FileHeaderSize + 40;
        if (headerSize == 40) layout.paletteOffset += 12;  // the masks follow the header
        if (!fits(maskOffset, 12, size)) return DibConversionError;
        for (int i = 0; i < 3; ++i) layout.masks[i] = getU32(data + maskOffset + 4 * i);
    } else if (layout.bits >= 16) {
        setDefaultMasks(layout);
    }
    if (layout.bits <= 8) {
        size_t fullPalette = size_t(1) << layout.bits;
        // A count of 0 stands for the full palette. Larger counts are cut to it, which also keeps
        // readPalette within its 256 entries.
        layout.paletteCount =
            colorsUsed == 0 || colorsUsed > fullPalette ? fullPalette : size_t(colorsUsed);
    }
    return nullptr;
}

const char* parseLayout(const uint8_t* data, size_t size, DibLayout& layout) {
    // The 4 extra bytes cover the header's own size field, read next; that size must be known
    // before the rest of the header can be checked.
    if (size < FileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') return DibUnknownFormat;
    uint32_t headerSize = getU32(data + FileHeaderSize);
    if (headerSize != CoreHeaderSize && !isHeaderSize(headerSize)) return DibUnknownFormat;
    if (!fits(FileHeaderSize, headerSize, size)) return DibUnknownFormat;

    const char* failure = headerSize == CoreHeaderSize
                              ? parseCoreHeader(data + FileHeaderSize, layout)
                              : parseInfoHeader(data, size, headerSize, layout);
    if (failure) return failure;
    if (layout.width == 0 || layout.height == 0) return DibUnknownFormat;
    if (headerSize == CoreHeaderSize) layout.paletteOffset = FileHeaderSize + CoreHeaderSize;

    if (!fits(layout.paletteOffset, uint64_t(layout.paletteCount) * layout.paletteEntrySize, size))
        return DibConversionError;
    uint32_t pixelOffset = getU32(data + 10);
    // A pixel offset of 0 is taken to mean that the pixels follow the palette directly.
    layout.pixelOffset = pixelOffset != 0
                             ? pixelOffset
                             : layout.paletteOffset + layout.paletteCount * layout.paletteEntrySize;

    // The last row may come without its padding.
    uint64_t rowBits = uint64_t(layout.width) * uint64_t(layout.bits);
    // A row of 5 pixels at 24 bits has 120 bits: the stride is (120 + 31) / 32 * 4 = 16 bytes,
    // while the last row needs only 15.
    layout.rowStride = (rowBits + 31) / 32 * 4;
    uint64_t lastRow = (rowBits + 7) / 8;
    if (layout.pixelOffset > size) return DibConversionError;
    uint64_t available = size - layout.pixelOffset;
    // Dividing the space before the last row by the stride avoids a product of height and stride
    // that could overflow. The stride is at least 4, as width and bits are positive here.
    if (lastRow > available ||
        uint64_t(layout.height - 1) > (available - lastRow) / layout.rowStride)
        return DibConversionError;
    return nullptr;
}

void readPalette(const uint8_t* data, const DibLayout& layout, Rgb palette[256]) {
    // Pixels may hold an index beyond a short palette; those entries stay black.
    for (size_t i = 0; i < 256; ++i) palette[i] = {0, 0, 0};
    for (size_t i = 0; i < layout.paletteCount; ++i) {
        const uint8_t* entry = data + layout.paletteOffset + i * layout.paletteEntrySize;
        palette[i] = {entry[2], entry[1], entry[0]};
    }
}

// One channel of a packed pixel, scaled from its mask's width to 8 bits.
uint8_t maskedChannel(uint32_t pixel, uint32_t mask) {
    // A channel without a mask reads as 0; the search for the lowest set bit below would find
    // none.
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint64_t maximum = mask >> shift;
    uint64_t value = (pixel & mask) >> shift;
    // Adding half the maximum rounds to nearest: with a 5-bit mask the maximum is 31, so 16
    // becomes (4080 + 15) / 31 = 132 and 31 becomes 255. The 64-bit values leave room for the
    // product even with a 32-bit mask.
    return uint8_t((value * 255 + maximum / 2) / maximum);
}

void convertRow(const uint8_t* source, const DibLayout& layout, const Rgb palette[256],
                uint8_t* target) {
    for (int x = 0; x < layout.width; ++x, target += 3) {
        Rgb pixel;
        if (layout.bits <= 8) {
            size_t bitPosition = size_t(x) * layout.bits;
            // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 gives shift 4 and x =
            // 1 gives shift 0, both in byte 0.
            int shift = 8 - layout.bits - int(bitPosition % 8);
            int index = (source[bitPosition / 8] >> shift) & ((1 << layout.bits) - 1);
            pixel = palette[index];
        } else if (layout.bits == 24) {
            const uint8_t* p = source + size_t(x) * 3;
            pixel = {p[2], p[1], p[0]};
        } else {
            uint32_t packed = layout.bits == 16 ? getU16(source + size_t(x) * 2)
                                                : getU32(source + size_t(x) * 4);
            pixel = {maskedChannel(packed, layout.masks[0]), maskedChannel(packed, layout.masks[1]),
                     maskedChannel(packed, layout.masks[2])};
        }
        target[0] = pixel.r;
        target[1] = pixel.g;
        target[2] = pixel.b;
    }
}

void putLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

// The result has its bottom row first, three bytes per pixel and no row padding. Its pixels come
// from malloc, so they must be released with free, apart from the image object itself. On failure
// nothing stays allocated.
RgbImage* decodeDib(const uint8_t* data, size_t size, std::string& reason) {
    DibLayout layout;
    if (const char* failure = parseLayout(data, size, layout)) {
        reason = failure;
        return nullptr;
    }

    size_t outputRow = size_t(layout.width) * 3;
    uint8_t* pixels = static_cast<uint8_t*>(std::malloc(outputRow * size_t(layout.height)));
    // The non-throwing new lets a failure here share the cleanup below, where free accepts a null
    // pointer.
    RgbImage* image = pixels ? new (std::nothrow) RgbImage : nullptr;
    if (!image) {
        std::free(pixels);
        reason = DibOutOfMemory;
        return nullptr;
    }
    Rgb palette[256];
    readPalette(data, layout, palette);
    for (int row = 0; row < layout.height; ++row) {
        // Output row 0 is the bottom one, so a top-down file is read from its last row back.
        int fileRow = layout.topDown ? layout.height - 1 - row : row;
        const uint8_t* source = data + layout.pixelOffset + uint64_t(fileRow) * layout.rowStride;
        convertRow(source, layout, palette, pixels + size_t(row) * outputRow);
    }
    image->width = layout.width;
    image->height = layout.height;
    image->pixels = pixels;
    return image;
}

// A file that cannot be opened, measured or read in full gives the same message, which includes
// the path. The file is closed before decoding starts.
RgbImage* readDibFile(const char* path, std::string& reason) {
    const std::string openFailure = std::string("Failed to open DIB file ") + path + ".\n";
    FILE* file = openRegularFile(path, "rb");
    if (!file) {
        reason = openFailure;
        return nullptr;
    }
    long size = fileSize(file);
    if (size < 0) {
        std::fclose(file);
        reason = openFailure;
        return nullptr;
    }
    // malloc(0) may return null, which would pass for a lack of memory. An empty file gets one
    // byte instead and is then refused by parseLayout as an unknown format.
    uint8_t* data = static_cast<uint8_t*>(std::malloc(size > 0 ? size_t(size) : 1));
    if (!data) {
        std::fclose(file);
        reason = DibOutOfMemory;
        return nullptr;
    }
    bool complete = std::fread(data, 1, size_t(size), file) == size_t(size);
    std::fclose(file);
    if (!complete) {
        std::free(data);
        reason = openFailure;
        return nullptr;
    }
    RgbImage* image = decodeDib(data, size_t(size), reason);
    std::free(data);
    return image;
}

// BITMAPFILEHEADER and BITMAPINFOHEADER, then rows bottom first in blue-green-red
// order, each padded to a multiple of 4 bytes.
std::string encodeBmp(int width, int height, const uint8_t* rgb) {
    // Rounds up to a multiple of 4: a width of 5 gives 15 bytes of pixels in a row of 16.
    const uint32_t rowBytes = (width * 3 + 3) / 4 * 4;
    const uint32_t imageBytes = rowBytes * height;
    const uint32_t headerBytes = FileHeaderSize + 40;
    std::string out;
    out.reserve(headerBytes + imageBytes);
    out += "BM";
    putLittleEndian(out, headerBytes + imageBytes, 4);
    putLittleEndian(out, 0, 4);  // two reserved words
    putLittleEndian(out, headerBytes, 4);
    putLittleEndian(out, 40, 4);
    putLittleEndian(out, width, 4);
    putLittleEndian(out, height, 4);  // positive: bottom row first
    putLittleEndian(out, 1, 2);       // planes
    putLittleEndian(out, 24, 2);      // bits per pixel
    putLittleEndian(out, CompressionRgb, 4);
    putLittleEndian(out, imageBytes, 4);
    putLittleEndian(out, 2835, 4);  // 72 dots per inch, both ways
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out, 0, 4);  // no palette
    putLittleEndian(out, 0, 4);
    // The input has its top row first, the opposite of what decodeDib returns, so the rows are
    // walked backwards.
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = &rgb[size_t(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            out.push_back(static_cast<char>(row[x * 3 + 2]));
            out.push_back(static_cast<char>(row[x * 3 + 1]));
            out.push_back(static_cast<char>(row[x * 3 + 0]));
        }
        // Zero to three bytes fill the row up to rowBytes, the length the sizes in the header
        // count on.
        out.append(rowBytes - width * 3, '\0');
    }
    return out;
}
