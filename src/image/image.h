// Image loading: JPEG and BMP files under data/ decoded into RGB images (bottom row
// first) and uploaded as GL textures, mipmapped or (for the font) level 0 only.
#pragma once

#include <cstdint>

struct RgbImage {
    int width = 0;
    int height = 0;
    uint8_t* pixels = nullptr;  // height rows of width x 3 bytes, bottom row first
};

void freeImage(RgbImage* image);

// Whether the driver clamps to the edge; textures that do not repeat use it then. Set
// before the first texture is made.
extern bool EdgeClampSupported;

// The box that names an image file that did not load.
void reportImageFailure(const char* path);
// A new texture name, bound to GL_TEXTURE_2D.
unsigned createBoundTexture();

// Sends the image to the bound texture, level 0 only or every mipmap level, with the
// unpack alignment at 1 while it does (image rows carry no padding), then restored.
void uploadRgbImage(const RgbImage& image, bool mipmapped);

// 1 on success, the new texture left bound; 0 on failure, textureName untouched.
int loadTexture(const char* name, unsigned& textureName, bool repeat);
int loadJpegTexture(const char* path, unsigned& textureName, bool repeat);
int loadBmpTexture(const char* path, unsigned& textureName, bool repeat);

// Null, after a box, for a file that cannot be opened or decoded, and for a picture
// larger than its file can hold; a side above 16384 pixels comes out halved or quartered.
RgbImage* decodeJpegFile(const char* path);
RgbImage* loadBmpImage(const char* path);
