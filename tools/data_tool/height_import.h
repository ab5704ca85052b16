// Import of a user's greyscale height map (PNG or PGM, 8 or 16 bits a sample) into a
// raw 8-bit height map and a matching terrain description with the shipped textures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> samples;  // top row first, 0 ... 255
};

// PNG (grey or grey with alpha, any bit depth) or PGM (P5 binary, P2 text). Deeper
// samples are scaled to 0 ... 255. False with a one-line reason when the file is
// missing, not greyscale, truncated or malformed.
bool readGreyImage(const std::string& path, GreyImage& image, std::string& error);

// Zero or less: chosen from the image (one cell between neighbouring samples, one
// world unit per cell).
struct ImportOptions {
    int cellsX = 0;
    int cellsZ = 0;
    double worldSizeX = 0;
    double worldSizeZ = 0;
    double heightScale = 0.2;
};

// Writes directory/<image name>.raw and directory/kvarel.txt, which names the map as
// data/<image name>.raw, so `directory` is the data directory of the viewer's
// working directory. Nothing is written when the image cannot be read.
bool importHeightMap(const std::string& imagePath, const std::string& directory, const ImportOptions& options,
                     std::string& error);
