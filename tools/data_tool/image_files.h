// Pictures made by the data tool for the data sets it writes, and their files, encoded
// by the JPEG and BMP writers of format/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Colour {
    double r, g, b;
};

Colour blend(Colour a, Colour b, double t);  // a at 0, b at 1

// RGB, 3 bytes a pixel, top row first (the order in which pictures are drawn).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    Picture(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 0) {}
    void set(int x, int y, Colour c);
};

uint8_t toByte(double value);  // 0 ... 1 to 0 ... 255, rounded and clamped

