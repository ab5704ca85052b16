// The PNG writer: its files are valid PNG (chunks, checksums, the zlib stream of the
// rows) holding exactly the pixels given, and the same pixels give the same bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "format/png.h"

namespace {

uint32_t bigEndian(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

struct Chunk {
    std::string type;
    std::string data;
};

// The chunks after the signature; a checksum that does not match fails the test.
std::vector<Chunk> chunksOf(const std::string& png) {
    std::vector<Chunk> chunks;
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = bigEndian(png, at);
        Chunk chunk{png.substr(at + 4, 4), png.substr(at + 8, length)};
        const std::string checked = png.substr(at + 4, 4 + length);
        EXPECT_EQ(bigEndian(png, at + 8 + length),
                  crc32(0, reinterpret_cast<const Bytef*>(checked.data()), uInt(checked.size())))
            << chunk.type;
        chunks.push_back(chunk);
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    return chunks;
}

}  // namespace

TEST(Png, HoldsThePixelsInValidChunks) {
    struct Case {
        int width, height;
    };
    // One stored block, and rows of more than 65535 bytes in all (several blocks).
    for (const Case& c : {Case{1, 1}, Case{3, 2}, Case{200, 100}}) {
        std::vector<uint8_t> rgba(size_t(c.width) * c.height * 4);
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7 + i / 5);
        const std::string png = encodePng(c.width, c.height, rgba.data());
        ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
        const std::vector<Chunk> chunks = chunksOf(png);
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        EXPECT_EQ(bigEndian(chunks[0].data, 0), uint32_t(c.width));
        EXPECT_EQ(bigEndian(chunks[0].data, 4), uint32_t(c.height));
        EXPECT_EQ(chunks[0].data.substr(8), std::string("\x08\x06\x00\x00\x00", 5));
        EXPECT_EQ(chunks[1].type, "IDAT");
        EXPECT_EQ(chunks[2].type, "IEND");

        const size_t rowBytes = size_t(c.width) * 4;
        std::vector<uint8_t> rows((rowBytes + 1) * c.height);
        uLongf rowsLength = uLongf(rows.size());
        ASSERT_EQ(uncompress(rows.data(), &rowsLength, reinterpret_cast<const Bytef*>(chunks[1].data.data()),
                             uLong(chunks[1].data.size())),
                  Z_OK);
        ASSERT_EQ(rowsLength, rows.size());
        for (int y = 0; y < c.height; ++y) {
            EXPECT_EQ(rows[y * (rowBytes + 1)], 0) << "filter None";
            EXPECT_TRUE(std::equal(rgba.begin() + y * rowBytes, rgba.begin() + (y + 1) * rowBytes,
                                   rows.begin() + y * (rowBytes + 1) + 1))
                << "row " << y;
        }
        EXPECT_EQ(encodePng(c.width, c.height, rgba.data()), png) << "the same bytes again";
    }
}
