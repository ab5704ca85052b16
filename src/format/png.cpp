// PNG writer: signature, IHDR, one IDAT of a zlib stream in stored blocks, IEND.

#include "format/png.h"

#include <algorithm>
#include <cstddef>

namespace {

// Covers the bytes from index from to the end, lowest bit first. 0u - (crc & 1) is all ones when
// the low bit is set and zero otherwise, so the polynomial is applied without a branch.
uint32_t crc32(const std::string& bytes, size_t from) {
    uint32_t crc = 0xffffffffu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= static_cast<uint8_t>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Reducing after each byte keeps both sums below 65521, so b fits the upper 16 bits. The single
// byte 97 gives a = 98, b = 98 and 0x00620062; empty input gives 1.
uint32_t adler32(const std::string& bytes) {
    uint32_t a = 1, b = 0;
    for (unsigned char c : bytes) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void putBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xff);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putBigEndian(out, uint32_t(data.size()));
    // Taken after the length is written, because the CRC covers the type and data but not the
    // length.
    const size_t typeAt = out.size();
    out += type;
    out += data;
    putBigEndian(out, crc32(out, typeAt));
}

// The zlib stream of the rows: header, stored blocks of at most 65535 bytes, checksum.
std::string storedZlib(const std::string& raw) {
    std::string out = "\x78\x01";
    size_t at = 0;
    // The body runs once even for empty input, since the stream needs a final block. 70000 bytes
    // become 65535 flagged 0, then 4465 flagged 1.
    do {
        const size_t length = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + length == raw.size();
        out += char(last ? 1 : 0);
        out += char(length & 0xff);
        out += char(length >> 8);
        // The length's complement follows it, low byte first: 65535 is stored as ff ff 00 00.
        out += char(~length & 0xff);
        out += char((~length >> 8) & 0xff);
        out.append(raw, at, length);
        at += length;
    } while (at < raw.size());
    putBigEndian(out, adler32(raw));
    return out;
}

}  // namespace

std::string encodePng(int width, int height, const uint8_t* rgba) {
    std::string header;
    putBigEndian(header, uint32_t(width));
    putBigEndian(header, uint32_t(height));
    header += "\x08\x06";      // 8 bits a channel, RGBA
    // Built by count, as a literal of NULs would append nothing.
    header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
    std::string rows;
    const size_t rowBytes = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        rows += '\0';  // filter type None
        rows.append(reinterpret_cast<const char*>(rgba) + y * rowBytes, rowBytes);
    }
    std::string out = "\x89PNG\r\n\x1a\n";
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", storedZlib(rows));
    putChunk(out, "IEND", "");
    return out;
}
