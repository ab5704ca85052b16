// The DIB reader on tiny BMP files built here: every header and pixel format it accepts,
// both row orders, and damaged files that must fail with the right text and no stray read.

#include "format/bmp.h"
#include "image/image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Equality here is what expectPicture relies on to compare a decoded pixel with its palette colour
// in one check.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The test picture, 3 x 2 so that every format needs row padding, as palette indices.
const int Width = 3;
const int Height = 2;
// The two rows differ and neither is symmetric, so a flipped or mirrored result cannot pass for
// the right one.
const int Indices[Height][Width] = {{0, 1, 2}, {3, 0, 1}};  // top row first
// Each channel is 0 or 255, which lets pack set or clear a whole mask without scaling. A colour in
// between would be written as full intensity in the 16-bit and 32-bit formats.
const Rgb Palette[4] = {{255, 255, 0}, {0, 0, 255}, {255, 0, 0}, {255, 255, 255}};

// With 1 bit per pixel only the lowest bit of the index survives, so the top row 0 1 2 becomes 0 1
// 0. The file builder and expectPicture both ask this function and therefore agree on the reduced
// picture.
int indexAt(int x, int yFromTop, int bits) {
    int index = Indices[yFromTop][x];
    return bits == 1 ? index & 1 : index;
}

// Low byte first, as BMP stores its numbers: 0x4110 becomes 10 41. Bits above the sixteenth are
// dropped.
void putU16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void putU32(Bytes& b, uint32_t v) {
    putU16(b, v & 0xFFFF);
    putU16(b, v >> 16);
}

// One BMP variant for bmpFile to build. A headerSize of 12 selects the core header, where bmpFile
// ignores topDown, compression and masks, so topDown has to stay false there or rows and header
// would disagree.
struct Format {
    const char* name;
    uint32_t headerSize;
    int bits;
    uint32_t compression;
    uint32_t masks[3];  // for BI_BITFIELDS; zero: the default masks
    bool topDown;
};

// Builds a pixel by joining the masks of the non-zero channels. Yellow gives 0xFFE0 with the 565
// masks and 0x7FE0 with the default 16-bit ones. Only masks[0] is tested for the defaults, so a
// custom set needs a non-zero red mask.
uint32_t pack(Rgb c, const uint32_t masks[3], int bits) {
    uint32_t defaults16[3] = {0x7C00, 0x03E0, 0x001F};
    uint32_t defaults32[3] = {0xFF0000, 0xFF00, 0xFF};
    const uint32_t* m = masks[0] ? masks : bits == 16 ? defaults16 : defaults32;
    uint8_t channels[3] = {c.r, c.g, c.b};
    uint32_t value = 0;
    for (int i = 0; i < 3; ++i)
        if (channels[i]) value |= m[i];  // the picture uses full or empty channels only
    return value;
}

// Returns the rows in file order, each padded with zeros to a multiple of four bytes.
Bytes pixelRows(const Format& f) {
    Bytes data;
    for (int fileRow = 0; fileRow < Height; ++fileRow) {
        // Bottom-up files begin with the lowest picture row: file row 0 holds y = 1 when Height is
        // 2.
        int y = f.topDown ? fileRow : Height - 1 - fileRow;
        Bytes row;
        if (f.bits <= 8) {
            // Rounds up to whole bytes: three pixels take 1 byte at 1 bit, 2 bytes at 4 bits and 3
            // bytes at 8 bits.
            row.assign((Width * f.bits + 7) / 8, 0);
            for (int x = 0; x < Width; ++x) {
                int bit = x * f.bits;
                // The leftmost pixel goes into the highest bits. At 4 bits, x = 1 starts at bit 4
                // and is shifted by 0, x = 2 opens the next byte with a shift of 4, so the top row
                // 0 1 2 is stored as 01 20.
                row[bit / 8] |= uint8_t(indexAt(x, y, f.bits) << (8 - f.bits - bit % 8));
            }
        } else {
            for (int x = 0; x < Width; ++x) {
                Rgb c = Palette[indexAt(x, y, f.bits)];
                if (f.bits == 24) {
                    row.insert(row.end(), {c.b, c.g, c.r});
                } else if (f.bits == 16) {
                    putU16(row, pack(c, f.masks, 16));
                } else {
                    putU32(row, pack(c, f.masks, 32));
                }
            }
        }
        while (row.size() % 4) row.push_back(0);
        data.insert(data.end(), row.begin(), row.end());
    }
    return data;
}

// Puts the header, any masks and the palette into one block first, because the file size and pixel
// offset in the leading 14 bytes depend on its length.
Bytes bmpFile(const Format& f) {
    Bytes header;
    bool core = f.headerSize == 12;
    // The core header has no field for the number of colours, so its palette must be full: 2, 16
    // or 256 entries. The other headers state their count, which allows just 4 entries even at 8
    // bits.
    int paletteEntries = f.bits > 8 ? 0 : core ? (1 << f.bits) : (f.bits == 1 ? 2 : 4);
    if (core) {
        putU32(header, 12);
        putU16(header, Width);
        putU16(header, Height);
        putU16(header, 1);
        putU16(header, f.bits);
    } else {
        putU32(header, f.headerSize);
        putU32(header, Width);
        // A negative height marks top-down rows; -2 is written as 0xFFFFFFFE.
        putU32(header, uint32_t(f.topDown ? -Height : Height));
        putU16(header, 1);
        putU16(header, f.bits);
        putU32(header, f.compression);
        for (int i = 0; i < 3; ++i) putU32(header, 0);  // image size, resolution
        putU32(header, paletteEntries);
        putU32(header, 0);
        // Headers of this size hold the masks themselves, right after the first 40 bytes.
        if (f.headerSize >= 52)
            for (uint32_t mask : f.masks) putU32(header, mask);
        // Fills the remaining fields of the longer headers with zeros; a 40-byte header is already
        // complete and keeps its length.
        header.resize(f.headerSize, 0);
        // With the 40-byte header the masks follow it as 12 extra bytes that headerSize does not
        // count, so the palette and pixels move back by that much.
        if (f.headerSize == 40 && f.compression == 3)
            for (uint32_t mask : f.masks) putU32(header, mask);
    }
    for (int i = 0; i < paletteEntries; ++i) {
        // Filler for the full core palettes. No pixel refers to it, so this grey in a result
        // points to a wrong index.
        Rgb c = i < 4 ? Palette[i] : Rgb{7, 7, 7};
        header.insert(header.end(), {c.b, c.g, c.r});
        // Core palette entries are three bytes long, those of the other headers four.
        if (!core) header.push_back(0);
    }
    Bytes pixels = pixelRows(f);
    Bytes file = {'B', 'M'};
    putU32(file, uint32_t(14 + header.size() + pixels.size()));
    putU32(file, 0);
    putU32(file, uint32_t(14 + header.size()));
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Decodes an exact-size copy, so a read past the end touches memory outside the block.
RgbImage* decode(const Bytes& file, std::string& failure) {
    Bytes copy(file);
    return decodeDib(copy.data(), copy.size(), failure);
}

// A failed ASSERT leaves only this function, so the calling test still goes on to its freeImage.
// The decoded rows are expected bottom first and without padding, 9 bytes each, whatever the row
// order in the file.
void expectPicture(const RgbImage* image, int bits) {
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, Width);
    ASSERT_EQ(image->height, Height);
    for (int row = 0; row < Height; ++row) {
        for (int x = 0; x < Width; ++x) {
            const uint8_t* p = image->pixels + (row * Width + x) * 3;
            Rgb expected = Palette[indexAt(x, Height - 1 - row, bits)];
            EXPECT_TRUE((Rgb{p[0], p[1], p[2]} == expected))
                << "row " << row << " (bottom first), x " << x << ": " << int(p[0]) << " "
                << int(p[1]) << " " << int(p[2]);
        }
    }
}

// Empty masks are all zero and make pack use its defaults. Every entry runs through both the full
// decode and the prefix test, so a new format added here is covered by both.
const Format Formats[] = {
    {"core 1-bit", 12, 1, 0, {}, false},
    {"core 4-bit", 12, 4, 0, {}, false},
    {"core 8-bit", 12, 8, 0, {}, false},
    {"core 24-bit", 12, 24, 0, {}, false},
    {"info 1-bit", 40, 1, 0, {}, false},
    {"info 4-bit", 40, 4, 0, {}, false},
    {"info 8-bit", 40, 8, 0, {}, false},
    {"info 8-bit top-down", 40, 8, 0, {}, true},
    {"info 16-bit 555", 40, 16, 0, {}, false},
    {"info 16-bit 565 bitfields", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, false},
    {"info 24-bit", 40, 24, 0, {}, false},
    {"info 24-bit top-down", 40, 24, 0, {}, true},
    {"info 32-bit", 40, 32, 0, {}, false},
    {"info 32-bit bitfields RGBX", 40, 32, 3, {0xFF, 0xFF00, 0xFF0000}, false},
    {"v4 24-bit", 108, 24, 0, {}, false},
    {"v4 16-bit 565 bitfields top-down", 108, 16, 3, {0xF800, 0x07E0, 0x001F}, true},
    {"v5 8-bit", 124, 8, 0, {}, false},
    {"v5 32-bit bitfields", 124, 32, 3, {0xFF000000, 0xFF0000, 0xFF00}, false},
};

}  // namespace

TEST(DibReader, DecodesEveryFormatBottomRowFirst) {
    for (const Format& format : Formats) {
        SCOPED_TRACE(format.name);
        std::string failure;
        RgbImage* image = decode(bmpFile(format), failure);
        EXPECT_EQ(failure, "");
        expectPicture(image, format.bits);
        freeImage(image);
    }
}

TEST(DibReader, ScalesNarrowMaskChannelsToFullRange) {
    Format format = {"16-bit 555", 40, 16, 0, {}, false};
    Bytes file = bmpFile(format);
    // Three 16-bit pixels take 6 bytes and are padded to 8.
    size_t bottomRow = file.size() - 16;  // two file rows of 8 bytes, bottom row first
    file[bottomRow] = 0x10;  // 0x4110: red 16, green 8, blue 16 of 31
    file[bottomRow + 1] = 0x41;
    std::string failure;
    RgbImage* image = decode(file, failure);
    ASSERT_NE(image, nullptr);
    // Adding 15, half of 31 rounded down, rounds to the nearest value: 16 becomes 132 where plain
    // division would give 131, and 8 becomes 66 instead of 65.
    EXPECT_EQ(image->pixels[0], (16 * 255 + 15) / 31);
    EXPECT_EQ(image->pixels[1], (8 * 255 + 15) / 31);
    EXPECT_EQ(image->pixels[2], (16 * 255 + 15) / 31);
    freeImage(image);
}

TEST(DibReader, IndexBeyondTheUsedColoursIsBlack) {
    Format format = {"info 8-bit", 40, 8, 0, {}, false};
    Bytes file = bmpFile(format);
    // Each row is 3 bytes padded to 4, so the pixels fill the last 8 bytes. The palette has only 4
    // entries, so index 200 would lie far beyond it.
    file[file.size() - 8] = 200;  // bottom row, first pixel
    std::string failure;
    RgbImage* image = decode(file, failure);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels[0] + image->pixels[1] + image->pixels[2], 0);
    freeImage(image);
}

TEST(DibReader, AcceptsALastRowWithoutPadding) {
    Format format = {"info 24-bit", 40, 24, 0, {}, false};
    Bytes file = bmpFile(format);
    // A 24-bit row has 9 bytes of pixels and 3 of padding; only the padding of the last file row,
    // the top of the picture, is cut off.
    file.resize(file.size() - 3);
    std::string failure;
    RgbImage* image = decode(file, failure);
    EXPECT_EQ(failure, "");
    expectPicture(image, 24);
    freeImage(image);
}

TEST(DibReader, RejectsDamagedFilesWithTheirTexts) {
    Format format = {"info 8-bit", 40, 8, 0, {}, false};
    const Bytes good = bmpFile(format);
    // Overwrites just the given bytes of a good file, low byte first for numbers. Using at() makes
    // an offset outside the 78-byte file throw instead of damaging memory.
    auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
        Bytes file = good;
        for (size_t i = 0; i < bytes.size(); ++i) file.at(offset + i) = bytes[i];
        return file;
    };
    auto truncated = [&](size_t size) { return Bytes(good.begin(), good.begin() + size); };
    // Headers with unsupported values or cut short expect DibUnknownFormat; acceptable headers
    // that promise more data than the file has expect DibConversionError. For example, 256 claimed
    // colours need 1024 palette bytes. The most negative height stands apart from the huge ones
    // because it has no positive counterpart in 32 bits.
    struct Case {
        const char* name;
        Bytes file;
        const char* failure;
    } cases[] = {
        {"empty", {}, DibUnknownFormat},
        {"not BM", patched(0, {'P', 'K'}), DibUnknownFormat},
        {"header size 64", patched(14, {64}), DibUnknownFormat},
        {"cut inside the info header", truncated(40), DibUnknownFormat},
        {"7 bits", patched(28, {7}), DibUnknownFormat},
        {"RLE8", patched(30, {1}), DibUnknownFormat},
        {"bitfields with 8 bits", patched(30, {3}), DibUnknownFormat},
        {"width 0", patched(18, {0, 0, 0, 0}), DibUnknownFormat},
        {"negative width", patched(18, {0xFF, 0xFF, 0xFF, 0xFF}), DibUnknownFormat},
        {"height 0", patched(22, {0, 0, 0, 0}), DibUnknownFormat},
        {"most negative height", patched(22, {0, 0, 0, 0x80}), DibUnknownFormat},
        {"cut inside the pixels", truncated(good.size() - 4), DibConversionError},
        {"cut inside the palette", truncated(14 + 40 + 8), DibConversionError},
        {"huge height", patched(22, {0xFF, 0xFF, 0xFF, 0x7F}), DibConversionError},
        {"huge width", patched(18, {0xFF, 0xFF, 0xFF, 0x7F}), DibConversionError},
        {"pixel offset past the end", patched(10, {0xF0, 0xFF, 0xFF, 0xFF}), DibConversionError},
        {"256 colours claimed", patched(46, {0, 1}), DibConversionError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failure;
        EXPECT_EQ(decode(c.file, failure), nullptr);
        EXPECT_EQ(failure, c.failure);
    }
}

TEST(DibReader, EveryPrefixOfEveryFormatFailsCleanly) {
    for (const Format& format : Formats) {
        SCOPED_TRACE(format.name);
        Bytes file = bmpFile(format);
        size_t rowBytes = (Width * format.bits + 7) / 8;
        // Leaves out the padding of the last row: 3 bytes at 24 bits, where 9 is padded to 12, and
        // none at 32 bits, where 12 already fits.
        size_t shortestGood = file.size() - ((rowBytes + 3) / 4 * 4 - rowBytes);
        for (size_t size = 0; size < file.size(); ++size) {
            std::string failure;
            RgbImage* image = decode(Bytes(file.begin(), file.begin() + size), failure);
            // Lengths that lack only final padding get no check of their result here, though they
            // are still decoded and freed.
            if (size < shortestGood) {
                EXPECT_EQ(image, nullptr) << size;
                EXPECT_NE(failure, "");
            }
            freeImage(image);
        }
    }
}

TEST(DibReader, ReadsFilesAndGivesTheReasonsOfFailuresWithoutBoxes) {
    ScratchDir dir;
    Format format = {"info 4-bit", 40, 4, 0, {}, false};
    Bytes good = bmpFile(format);
    dir.write("good.bmp", std::string(good.begin(), good.end()));
    // Passes the signature check, but the bytes where the header size belongs are the letters "
    // mor", which match no known header.
    dir.write("bad.bmp", "BM but nothing more");
    // On Linux a directory can be opened for reading and fails only at the read, yet the reason
    // expected below is that of a failed open.
    std::filesystem::create_directory("folder.bmp");

    MessageBoxLog log;
    std::string reason;
    RgbImage* image = readDibFile("good.bmp", reason);
    expectPicture(image, 4);
    freeImage(image);
    EXPECT_EQ(reason, "");

    const struct {
        const char* path;
        const char* reason;
    } failures[] = {
        {"bad.bmp", "Unknown DIB file format."},
        {"none.bmp", "Failed to open DIB file none.bmp.\n"},
        {"folder.bmp", "Failed to open DIB file folder.bmp.\n"},
    };
    for (const auto& f : failures) {
        // Clears the previous reason, so a failure that sets none cannot pass with the text of the
        // case before.
        reason.clear();
        EXPECT_EQ(readDibFile(f.path, reason), nullptr) << f.path;
        EXPECT_EQ(reason, f.reason);
    }
    EXPECT_TRUE(log.boxes.empty());
}

// The image layer shows the reader's reason in a box captioned "Error"; a file that is
// not there at all is left to its caller's box.
TEST(DibReader, TheImageLayerShowsTheReasonInABox) {
    ScratchDir dir;
    dir.write("bad.bmp", "BM but nothing more");
    std::filesystem::create_directory("folder.bmp");
    MessageBoxLog log;
    // One object gathers the failures of all three loads, and the boxes are checked in load order
    // after showLoadFailure.
    LoadFailure failure;
    EXPECT_EQ(loadBmpImage("bad.bmp", failure), nullptr);
    EXPECT_EQ(loadBmpImage("none.bmp", failure), nullptr);
    EXPECT_EQ(loadBmpImage("folder.bmp", failure), nullptr);
    showLoadFailure(failure);
    // Three loads fail but two boxes are expected, since the absent none.bmp adds none. The ASSERT
    // also guards the indexing below.
    ASSERT_EQ(log.boxes.size(), 2u);
    EXPECT_EQ(log.boxes[0].text, "Unknown DIB file format.");
    EXPECT_EQ(log.boxes[1].text, "Failed to open DIB file folder.bmp.\n");
    for (const RecordedBox& box : log.boxes) {
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.icon, IconError);
        EXPECT_FALSE(box.owned);
    }
}
