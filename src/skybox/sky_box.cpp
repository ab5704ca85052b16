// The sky box: the faces and layers the sky-box file holds, the layers' images loaded
// as textures, and the faces drawn around the eye.
#include "skybox/sky_box.h"

#include <cstring>
#include <string>
#include <utility>

#include "image/image.h"
#include "platform/gl.h"

// A layer name spells its image's name with '_' for '.': front_jpg names front.jpg.
void SkyBox::loadLayerTextures(const std::string& imageFolder, LoadFailure& failure) {
    for (SkyLayer& layer : layers) {
        if (!layer.textured) continue;
        for (char* c = layer.name; *c; ++c)
            if (*c == '_') *c = '.';
        if (loadTexture(imageFolder, layer.name, layer.texture, false, failure) == 0) layer.textured = 0;
    }
}

// Into an empty box: the layers take the file's slots as they are.
bool SkyBox::loadSkyBox(const char* path, const std::string& imageFolder, LoadFailure& failure) {
    SkyBoxFile file;
    std::string reason;
    const bool read = readSkyBoxFile(path, file, reason);
    if (reason == SkyBoxUnopened) return false;
    if (!read) failure.push_back({reason, reason == SkyBoxNoRoom ? "ERROR" : "Chyba", IconNone});
    for (int i = 0; i < LayerSlots; ++i) {
        SkyBoxFileLayer& from = file.layers[i];
        SkyLayer& layer = layers[i];
        layer.faces = std::move(from.faces);
        layer.faceCount = from.faceCount;
        std::memcpy(layer.name, from.name, sizeof layer.name);
        layer.textured = from.named ? 1 : 0;
    }
    if (file.betweenFaces) loadLayerTextures(imageFolder, failure);
    return read;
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
