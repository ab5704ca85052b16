// Little-endian fields of the binary files the viewer reads and writes: the octree
// cache and the BMP and TGA headers.
#pragma once

#include <cstdint>

inline void putU16(unsigned char* out, uint16_t value) {
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
}

inline void putU32(unsigned char* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline uint16_t getU16(const unsigned char* in) { return static_cast<uint16_t>(in[0] | in[1] << 8); }

inline uint32_t getU32(const unsigned char* in) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in[i]) << (8 * i);
    return value;
}
