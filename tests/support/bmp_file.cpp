// Small BMP fixtures written by the tests themselves.
#include "support/bmp_file.h"

namespace {

// Low byte first, as BMP stores its numbers: 0x1234 is written as 34 12.
void put16(std::string& out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void put32(std::string& out, uint32_t v) {
    put16(out, uint16_t(v & 0xFFFF));
    put16(out, uint16_t(v >> 16));
}

}  // namespace

std::string bmpFile(int width, int height, const std::string& rows) {
    // The file header and the info header. The pixel rows start right behind them, so 54 is also
    // the pixel offset written below.
    const uint32_t headers = 14 + 40;
    std::string file = "BM";
    put32(file, headers + uint32_t(rows.size()));
    put32(file, 0);
    put32(file, headers);
    put32(file, 40);
    put32(file, uint32_t(width));
    put32(file, uint32_t(height));
    put16(file, 1);   // planes
    put16(file, 24);  // bits per pixel
    put32(file, 0);   // no compression
    put32(file, uint32_t(rows.size()));
    for (int i = 0; i < 4; ++i) put32(file, 0);  // resolution, palette
    return file + rows;
}

std::string greyBmp(int width, int height, uint8_t level) {
    // Width 2 has 6 bytes and needs 2 more. The outer remainder turns 4 into 0 for rows that
    // already fit, such as width 4.
    const int padding = (4 - width * 3 % 4) % 4;
    std::string row = std::string(size_t(width) * 3, char(level)) + std::string(size_t(padding), '\0');
    std::string rows;
    for (int r = 0; r < height; ++r) rows += row;
    return bmpFile(width, height, rows);
}

std::string tinyBmp() {
    // The length is given because the row ends in zero bytes, which a plain string conversion
    // would drop.
    const std::string row("\x10\x20\x30\x40\x50\x60\0\0", 8);
    return bmpFile(2, 2, row + row);
}
