// The generated relief: a fractal landscape of valleys, plains, ridges and a few peaks
// as a raw 8-bit height map whose samples span the whole range 0 ... 255.
#pragma once

#include <cstdint>
#include <vector>

// (cells + 1) x (cells + 1) samples, row-major, rows along z: one sample per grid
// vertex. The same seed and size always give the same bytes.
std::vector<uint8_t> generateHeightMap(int cells, uint32_t seed);
