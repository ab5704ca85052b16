/*
 * Checks, loads and serialises headerless sample data, one byte or two little-endian bytes a
 * sample. The length check leaves the file open, while both readers close it, so the check has to
 * come first. A short read leaves zeros in the rest of the caller's array.
 */
#include "format/raw_height_map.h"

#include <algorithm>
#include <cstring>

#include "io/input_file.h"

bool hasDeclaredLength(FILE* file, const std::string& path, int sizeX, int sizeZ, int sampleBytes,
                       std::string& reason) {
    // Widened before multiplying, so 70000 x 70000 does not overflow int.
    const unsigned long long declared = (unsigned long long)sizeX * (unsigned long long)sizeZ * sampleBytes;
    const long found = fileSize(file);
    // A negative size is ruled out before the cast would turn it into a huge number.
    if (found >= 0 && (unsigned long long)found == declared) return true;
    char text[400];
    std::snprintf(text, sizeof text, "%s: damaged: %d x %d samples of %d byte%s declared (%llu bytes), %ld bytes found",
                  path.c_str(), sizeX, sizeZ, sampleBytes, sampleBytes == 1 ? "" : "s", declared, found);
    reason = text;
    return false;
}

void readRawSamples(FILE* file, uint8_t* map, size_t count) {
    size_t got = std::fread(map, 1, count, file);
    std::memset(map + got, 0, count - got);
    std::fclose(file);
}

void readRawSamples16(FILE* file, uint16_t* map, size_t count) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(map);
    size_t got = std::fread(map, 2, count, file);
    std::fclose(file);
    // Converts in place: both bytes are read before their sample is overwritten. Bytes 34 12 give
    // 0x1234 on any host.
    for (size_t i = 0; i < got; i++) map[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    std::fill(map + got, map + count, uint16_t(0));
}

std::string rawSampleBytes(const std::vector<uint16_t>& samples, int bits) {
    std::string bytes;
    bytes.reserve(samples.size() * (bits / 8));
    for (uint16_t s : samples) {
        bytes.push_back(static_cast<char>(s & 0xff));
        // At 8 bits the high byte is dropped.
        if (bits == 16) bytes.push_back(static_cast<char>(s >> 8));
    }
    return bytes;
}

std::string rawTextureMapBytes(const std::vector<uint8_t>& indices) {
    return std::string(indices.begin(), indices.end());
}
