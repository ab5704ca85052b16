// The sky-box reader takes only what it needs from a DXF file: 3DFACE entities with
// their layer and twelve coordinates in fixed order. Everything else is skipped by a
// whole-line scan that does not pair group codes with values.
#include "skybox/sky_box.h"

#include <cstdlib>
#include <cstring>

#include "image/image.h"
#include "io/input_file.h"
#include "platform/gl.h"
#include "platform/platform.h"

namespace {

const int GroupCodeLineSize = 10;  // at most 9 characters
const int NumberLineSize = 30;     // at most 29 characters
const int NameLength = 31;

void showPlainBox(const char* text, const char* caption) {
    platformMessageBox(text, caption, IconNone, ButtonsOk, false);
}

// Removes spaces and line ends wherever they stand.
void stripSpacesAndLineEnds(char* line) {
    char* out = line;
    for (const char* in = line; *in; ++in)
        if (*in != ' ' && *in != '\r' && *in != '\n') *out++ = *in;
    *out = '\0';
}

// The unit normal of the first three corners; (0, 0, 0) for a degenerate face.
Vec3 faceNormal(const SkyFace& face) {
    Vec3 u = face.corners[1] - face.corners[0];
    Vec3 v = face.corners[2] - face.corners[1];
    return normalize(cross(u, v));
}

}  // namespace

void SkyBox::closeFile() {
    std::fclose(file_);
    file_ = nullptr;
}

bool SkyBox::reportEarlyEnd() {
    showPlainBox("Predcasny koniec suboru.", "Chyba");
    failed_ = true;
    closeFile();
    return false;
}

bool SkyBox::readGroupCode() {
    char text[GroupCodeLineSize];
    if (!readTextLine(file_, text, sizeof text)) return reportEarlyEnd();
    groupCode_ = std::atoi(text);
    return true;
}

bool SkyBox::readLine() {
    if (!readTextLine(file_, line_, sizeof line_)) return reportEarlyEnd();
    stripSpacesAndLineEnds(line_);
    return true;
}

bool SkyBox::readNumber(float& value) {
    char text[NumberLineSize];
    if (!readTextLine(file_, text, sizeof text)) return reportEarlyEnd();
    value = static_cast<float>(std::atof(text));
    return true;
}

// Reads lines until one equals `first` or (when given) `second`.
bool SkyBox::readLineUntil(const char* first, const char* second) {
    do {
        if (!readLine()) return false;
    } while (!isLine(line_, first) && !(second && isLine(line_, second)));
    return true;
}

// The slot already named `name`, else the first free slot, named now; null when full.
SkyLayer* SkyBox::namedLayer(const char* name) {
    char cut[NameLength + 1] = {};
    std::strncpy(cut, name, NameLength);
    for (SkyLayer& layer : layers)
        if (layer.textured && isLine(layer.name, cut)) return &layer;
    for (SkyLayer& layer : layers) {
        if (layer.faceCount == 0) {
            std::memcpy(layer.name, cut, sizeof cut);
            layer.textured = 1;
            return &layer;
        }
    }
    return nullptr;
}

// Faces without a layer share the first slot that has no name.
SkyLayer* SkyBox::unnamedLayer() {
    for (SkyLayer& layer : layers)
        if (!layer.textured) return &layer;
    return nullptr;
}

void SkyBox::failNoRoom() {
    showPlainBox("Nie je miesto pre dalsie levely", "ERROR");
    closeFile();
    failed_ = true;
}

// The current line is "3DFACE". On return it is the last group-code line read.
bool SkyBox::readFace() {
    if (!readLineUntil("8", "10")) return false;
    SkyLayer* layer = nullptr;
    if (isLine(line_, "8")) {
        if (!readLine()) return false;
        layer = namedLayer(line_);
        if (!layer) {
            failNoRoom();
            return false;
        }
        if (!readLineUntil("10", nullptr)) return false;
    } else {
        layer = unnamedLayer();
        if (!layer) {
            failNoRoom();
            return false;
        }
    }
    // Coordinates 10, 20, 30, 11, ... 33 by position: a code line before all but the first.
    SkyFace face{};
    for (int i = 0; i < 12; ++i) {
        if (i > 0 && !readLine()) return false;
        Vec3& corner = face.corners[i / 3];
        float& coordinate = i % 3 == 0 ? corner.x : i % 3 == 1 ? corner.y : corner.z;
        if (!readNumber(coordinate)) return false;
    }
    face.normal = faceNormal(face);
    ++layer->faceCount;
    layer->faces.push_back(face);
    return true;
}

// A layer name spells its image's name with '_' for '.': front_jpg names front.jpg.
void SkyBox::loadLayerTextures() {
    for (SkyLayer& layer : layers) {
        if (!layer.textured) continue;
        for (char* c = layer.name; *c; ++c)
            if (*c == '_') *c = '.';
        if (loadTexture(layer.name, layer.texture, false) == 0) layer.textured = 0;
    }
}

bool SkyBox::loadSkyBox(const char* path) {
    failed_ = false;
    file_ = openRegularFile(path, "r");
    if (!file_) return false;
    if (!readGroupCode() || !readLine()) return false;
    if (groupCode_ != 0 || !isLine(line_, "SECTION")) {
        showPlainBox("Chybny zaciatok suboru", "Chyba");
        closeFile();
        return false;
    }
    for (;;) {
        // A file that ends here has been reported and closed; its faces still count.
        if (!isLine(line_, "3DFACE") && !readLineUntil("3DFACE", "EOF")) break;
        if (isLine(line_, "EOF")) {
            closeFile();
            break;
        }
        if (!readFace()) return false;
    }
    loadLayerTextures();
    return !failed_;
}

void SkyBox::releaseSkyBox() {
    for (SkyLayer& layer : layers) {
        if (layer.textured) glDeleteTextures(1, &layer.texture);
        layer = SkyLayer{};
    }
}

// Corner 0 takes the image's (0, 0); the strip 1, 0, 2, 3 splits the face along 0-2.
void SkyBox::drawSkyBox() const {
    for (const SkyLayer& layer : layers) {
        if (layer.faceCount == 0) continue;
        if (layer.textured) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, layer.texture);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        for (const SkyFace& face : layer.faces) {
            glBegin(GL_TRIANGLE_STRIP);
            glNormal3fv(&face.normal.x);
            glTexCoord2f(1, 0);
            glVertex3fv(&face.corners[1].x);
            glTexCoord2f(0, 0);
            glVertex3fv(&face.corners[0].x);
            glTexCoord2f(1, 1);
            glVertex3fv(&face.corners[2].x);
            glTexCoord2f(0, 1);
            glVertex3fv(&face.corners[3].x);
            glEnd();
        }
    }
    glEnable(GL_TEXTURE_2D);
}
