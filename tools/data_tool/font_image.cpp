/*
 * Renders two font faces into one 256 x 256 picture. makeFontImage sizes the picture and opens
 * FreeType, drawSet walks the characters of one face, and drawGlyph copies each rendered bitmap
 * into its cell. Both faces share the picture, the second starting 128 glyphs in.
 */
#include "font_image.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

const int Cell = 16;
const int Advance = 11;
const int Baseline = 12;  // pixels from the top of a cell
const int PixelSize = 14;

// Draws one glyph centred in the advance, clipped to the advance and the cell.
void drawGlyph(FT_Face face, int code, int glyph, Picture& picture)
{
    // A character that fails to load leaves its cell as it was, and the set goes on.
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    const int cellX = glyph % 16 * Cell;
    const int cellY = glyph / 16 * Cell;
    // The advance comes in 1/64 pixel, hence the shift: 8 pixels wide gives (11 - 8) / 2 = 1.
    const int pen = (Advance - static_cast<int>(slot->advance.x >> 6)) / 2;
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        // bitmap_top counts upwards from the baseline, so a value of 10 puts the first row at y =
        // 2.
        int y = Baseline - slot->bitmap_top + static_cast<int>(row);
        if (y < 0 || y >= Cell) continue;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            int x = pen + slot->bitmap_left + static_cast<int>(column);
            if (x < 0 || x >= Advance) continue;
            uint8_t value = bitmap.buffer[row * bitmap.pitch + column];
            uint8_t* p = &picture.rgb[(static_cast<size_t>(cellY + y) * picture.width + cellX + x) * 3];
            p[0] = p[1] = p[2] = value;
        }
    }
}

bool drawSet(FT_Library library, const std::string& path, int firstGlyph, Picture& picture, std::string& error)
{
    FT_Face face;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        error = "cannot load the font " + path;
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, PixelSize);
    // Starts past the space, whose cell stays undrawn. 'A' (65) becomes glyph 33, or 161 when
    // firstGlyph is 128.
    for (int code = 33; code < 127; ++code) drawGlyph(face, code, firstGlyph + code - 32, picture);
    FT_Done_Face(face);
    return true;
}

}  // namespace

bool makeFontImage(const std::string& regularFace, const std::string& boldFace, Picture& picture,
                   std::string& error)
{
    picture = Picture(16 * Cell, 16 * Cell);
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        error = "cannot start FreeType";
        return false;
    }
    bool ok = drawSet(library, regularFace, 0, picture, error) && drawSet(library, boldFace, 128, picture, error);
    FT_Done_FreeType(library);
    return ok;
}
