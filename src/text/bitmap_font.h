// BitmapFont: the 256-glyph font image as one texture and 256 display lists, and the
// text mode that draws in the 800 x 600 text space stretched over the window.
#pragma once

class BitmapFont {
public:
    unsigned listBase = 0;  // first of 256 lists; list listBase + n draws glyph n
    unsigned texture = 0;

    BitmapFont(const char* path, bool& failed);  // failed: true when the image did not load
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    void begin2D() const;
    void end2D() const;
    void print(int column, int row, const char* text, int set) const;
    void printScaled(int x, int y, const char* text, int set, float scaleX, float scaleY) const;
};

bool loadFontTexture(const char* path, unsigned& texture);
