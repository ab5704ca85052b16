// Raw maps: headerless grids, rows along z, of height samples of one byte (HEIGHT_MAP) or
// little-endian 16-bit pairs (HEIGHT_MAP_16), or of texture indices, one byte a cell (TEXTURE_MAP).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A 16-bit map spans the relief of an 8-bit one in 65535 = 255 x 257 steps, so one step
// of an 8-bit map is this many steps of a 16-bit map.
constexpr int SixteenBitStepsPerLevel = 257;

// A raw map's length is the only sign that it holds the declared grid: a shorter file
// would give flat ground or a wall of zeros, a longer one is another grid. False, with
// the reason, when the open file's length is not sizeX x sizeZ x sampleBytes.
bool hasDeclaredLength(FILE* file, const std::string& path, int sizeX, int sizeZ, int sampleBytes,
                       std::string& reason);

// Read `count` samples from the open file into map and close the file; a read that
// comes up short leaves zeros in the rest.
void readRawSamples(FILE* file, uint8_t* map, size_t count);
void readRawSamples16(FILE* file, uint16_t* map, size_t count);

// The file of the samples at `bits` (8 or 16) a sample.
std::string rawSampleBytes(const std::vector<uint16_t>& samples, int bits);

// The file of a texture map: its indices as they are, read back by readRawSamples.
std::string rawTextureMapBytes(const std::vector<uint8_t>& indices);
