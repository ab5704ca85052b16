// Deterministic pseudo-random values and gradient noise for the generated data: every
// value is a pure function of its coordinates and a seed, so runs repeat byte for byte.
#pragma once

#include <cstdint>

uint32_t hashValue(int32_t x, int32_t y, int32_t z, uint32_t seed);

// A value in [0, 1) from the hash of integer coordinates.
double hashUnit(int32_t x, int32_t y, int32_t z, uint32_t seed);

// Gradient noise in about [-1, 1] on a unit lattice. A period above 0 wraps the
// lattice in that direction, which makes the noise tile every `period` units.
double gradientNoise2(double x, double y, uint32_t seed, int periodX = 0, int periodY = 0);

// Sum of octaves, each at twice the frequency and `gain` times the amplitude of the
// previous one, normalised to about [-1, 1]. Every octave is turned by its own angle
// so that no lattice direction builds up.
double fractalNoise2(double x, double y, int octaves, double gain, uint32_t seed);

// Fractal noise over the unit square that tiles with period 1: octave k runs on a
// lattice of `baseFrequency` x 2^k cells wrapped at its own size.
double tilingNoise(double u, double v, int baseFrequency, int octaves, double gain, uint32_t seed);

// Sharp-crested variant of fractalNoise2 in [0, 1]: ridges where the noise crosses zero.
double ridgedNoise2(double x, double y, int octaves, uint32_t seed);

double smoothStep(double edge0, double edge1, double x);
double mix(double a, double b, double t);
