// Small JPEG fixtures written by the tests themselves with libjpeg's compressor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <jpeglib.h>

// A JPEG of width x height at quality 100, without chroma subsampling so that single
// pixels keep their colour. pixels: top row first, `components` each.
std::string makeJpeg(int width, int height, int components, J_COLOR_SPACE space,
                     const std::vector<uint8_t>& pixels);
