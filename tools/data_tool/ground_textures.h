// The ground textures of the default landscape: sand, grass, earth, rock and snow,
// 256 x 256 pictures that tile seamlessly, as every grid cell repeats one whole image.
#pragma once

#include <string>
#include <vector>

#include "image_files.h"

struct GroundTexture {
    std::string fileName;  // under data/; the extension chooses the encoding
    Picture picture;
};

// In texture-index order, from the lowest ground to the highest.
std::vector<GroundTexture> makeGroundTextures();
