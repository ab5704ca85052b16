// The ground textures: sand, grass, earth, rock and snow of the default landscape, and
// water for imported sea; 256 x 256 pictures that tile, as every grid cell repeats one.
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

const char* const WaterTextureName = "water.jpg";

// Only for the terrains whose texture map holds sea: the shipped data has none.
GroundTexture makeWaterTexture();
