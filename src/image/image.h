// Image loading: JPEG and BMP files of a terrain's folder decoded into RGB images (bottom row
// first) and uploaded as GL textures, mipmapped or (for the font) level 0 only.
#pragma once

#include <string>

#include "common/load_failure.h"
#include "format/rgb_image.h"

// Whether the driver clamps to the edge; textures that do not repeat use it then. Set
// before the first texture is made.
extern bool EdgeClampSupported;

// The box that names an image file that did not load.
FailureBox imageFailure(const char* path);
// A new texture name, bound to GL_TEXTURE_2D.
unsigned createBoundTexture();

// Sends the image to the bound texture, level 0 only or every mipmap level, with the
// unpack alignment at 1 while it does (image rows carry no padding), then restored.
void uploadRgbImage(const RgbImage& image, bool mipmapped);

// 1 on success, the new texture left bound; 0 on failure, textureName untouched, the
// decoder's box (if any) and the image's added to failure. The image is `folder` + `name`:
// the caller's folder ends in a separator ("data/" beside the working directory's terrain).
int loadTexture(const std::string& folder, const char* name, unsigned& textureName, bool repeat, LoadFailure& failure);
int loadJpegTexture(const char* path, unsigned& textureName, bool repeat, LoadFailure& failure);
int loadBmpTexture(const char* path, unsigned& textureName, bool repeat, LoadFailure& failure);

// A drape tile's texture from a JPEG or BMP under data/: clamped at its edges, filtered
// linearly within and between its mipmap levels; width and height get its image's size.
// 0 with the boxes, textureName untouched, for an image that does not load and for one
// whose side exceeds the driver's largest texture (GL_MAX_TEXTURE_SIZE).
int loadDrapeTexture(const std::string& folder, const char* name, unsigned& textureName, int& width, int& height,
                     LoadFailure& failure);

// The decoders of format/, their reasons added to failure as boxes captioned "Error";
// null then. A BMP that does not exist adds no box here, only the caller's.
RgbImage* loadJpegImage(const char* path, LoadFailure& failure);
RgbImage* loadBmpImage(const char* path, LoadFailure& failure);
