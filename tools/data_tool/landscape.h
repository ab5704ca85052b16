// The generated relief: a fractal landscape of valleys, plains, ridges and a few peaks
// as a raw 8-bit height map whose samples span the whole range 0 ... 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Takes the next rows of samples, in order; false stops the generation.
using SampleSink = std::function<bool(const uint8_t* samples, size_t count)>;

// The height map of cells x cells grid cells: (cells + 1) x (cells + 1) samples,
// row-major, rows along z, one sample per grid vertex, handed to `sink` in bands of at
// most bandRows rows. The same seed and size always give the same bytes, whatever the
// bands: the noise runs three times over the map (its range, its histogram, the
// samples), so that memory holds one band, never the whole map. False when the sink
// stopped it.
bool generateHeightMap(int cells, uint32_t seed, int bandRows, const SampleSink& sink);

// The rows of a band of the height map of that many cells: about 64 MB of relief.
int heightMapBandRows(int cells);
