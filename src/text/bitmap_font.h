// BitmapFont: the 256-glyph font image as one texture and 256 display lists, and the
// text mode that draws in the 800 x 600 text space stretched over the window.
#pragma once

#include "common/load_failure.h"

class BitmapFont {
public:
    unsigned listBase = 0;  // first of 256 lists; list listBase + n draws glyph n
    unsigned texture = 0;

    BitmapFont() = default;
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // False when the image did not load, its boxes added to failure; no lists are made then.
    bool load(const char* path, LoadFailure& failure);
    // begin2D enters the text mode: blending (SRC_ALPHA, ONE_MINUS_SRC_COLOR) on, the font
    // texture bound, the depth test off, both matrices pushed with the 800 x 600 box.
    // end2D pops both matrices and leaves with the depth test on and blending off.
    void begin2D() const;
    void end2D() const;
    void print(int column, int row, const char* text, int set) const;
    void printScaled(int x, int y, const char* text, int set, float scaleX, float scaleY) const;
};

bool loadFontTexture(const char* path, unsigned& texture, LoadFailure& failure);
