#include "text/bitmap_font.h"

#include <cstring>

#include "image/image.h"
#include "platform/gl.h"

namespace {

const int GlyphCount = 256;
const float CellSize = 1.0f / 16;

// One glyph's quad with its cell of the 16 x 16 font image, then the advance to the next glyph.
void compileGlyph(unsigned list, int glyph) {
    float u = (glyph % 16) * CellSize;
    float v = 1 - (glyph / 16) * CellSize;
    glNewList(list, GL_COMPILE);
    glBegin(GL_QUADS);
    glTexCoord2f(u, v - CellSize);
    glVertex2i(0, 0);
    glTexCoord2f(u + CellSize, v - CellSize);
    glVertex2i(16, 0);
    glTexCoord2f(u + CellSize, v);
    glVertex2i(16, 16);
    glTexCoord2f(u, v);
    glVertex2i(0, 16);
    glEnd();
    glTranslated(11, 0, 0);
    glEndList();
}

// Set s maps character c to list listBase + 128 s - 32 + c; sets above 1 count as 1.
void callGlyphLists(unsigned listBase, const char* text, int set) {
    if (set > 1) set = 1;
    glListBase(listBase + 128 * set - 32);
    glCallLists(GLsizei(std::strlen(text)), GL_BYTE, text);
}

}  // namespace

bool loadFontTexture(const char* path, unsigned& texture, LoadFailure& failure) {
    RgbImage* image = loadBmpImage(path, failure);
    if (!image) {
        failure.push_back(imageFailure(path));
        return false;
    }
    texture = createBoundTexture();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    uploadRgbImage(*image, false);
    freeImage(image);
    return true;
}

bool BitmapFont::load(const char* path, LoadFailure& failure) {
    if (!loadFontTexture(path, texture, failure)) return false;
    listBase = glGenLists(GlyphCount);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (int glyph = 0; glyph < GlyphCount; ++glyph) compileGlyph(listBase + glyph, glyph);
    return true;
}

BitmapFont::~BitmapFont() {
    if (listBase) glDeleteLists(listBase, GlyphCount);
    if (texture) glDeleteTextures(1, &texture);
}

// Glyphs are added onto the picture: black texels leave it, white ones make it white.
void BitmapFont::begin2D() const {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 800, 0, 600, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void BitmapFont::end2D() const {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

// Row 0 is the top line of the 800 x 600 text space; columns are 11 units wide.
void BitmapFont::print(int column, int row, const char* text, int set) const {
    glLoadIdentity();
    glTranslated(11.0 * column, 584.0 - 16.0 * row, 0);
    callGlyphLists(listBase, text, set);
}

void BitmapFont::printScaled(int x, int y, const char* text, int set, float scaleX,
                             float scaleY) const {
    glLoadIdentity();
    glTranslated(x, y, 0);
    glScalef(scaleX, scaleY, 1);
    callGlyphLists(listBase, text, set);
}
