// The font image of the default data set: 16 x 16 cells of 16 x 16 pixels, white
// glyphs on black rendered through FreeType from two installed DejaVu faces.
#pragma once

#include <string>

#include "image_files.h"

// Glyph n sits in column n mod 16, row n div 16 from the top. Character code c
// (32 ... 127) is glyph c - 32 in the regular face and glyph 96 + c in the bold one.
// Each glyph stays inside the 11-pixel advance at the left of its cell. False, with
// a one-line reason, when a face cannot be loaded.
bool makeFontImage(const std::string& regularFace, const std::string& boldFace, Picture& picture,
                   std::string& error);
