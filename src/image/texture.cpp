// Image files of a terrain's folder turned into mipmapped textures, the decoder chosen by extension;
// the decoders' reasons handed back as boxes for the load to show.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "format/bmp.h"
#include "format/jpeg.h"
#include "image/image.h"
#include "platform/gl.h"

bool EdgeClampSupported = false;

namespace {

// The text after the first dot, at most five characters, in lower case.
std::string extensionOf(const char* name) {
    const char* dot = std::strchr(name, '.');
    std::string extension;
    if (!dot) return extension;
    for (const char* c = dot + 1; *c && extension.size() < 5; ++c)
        extension += char(std::tolower(static_cast<unsigned char>(*c)));
    return extension;
}

// Builds the texture from a decoded image (or says that there is none) and frees the image.
int createMipmappedTexture(RgbImage* image, const char* path, unsigned& textureName, bool repeat,
                           LoadFailure& failure) {
    if (!image) {
        failure.push_back(imageFailure(path));
        return 0;
    }
    textureName = createBoundTexture();
    if (!repeat) {
        GLint wrap = EdgeClampSupported ? GL_CLAMP_TO_EDGE : GL_CLAMP;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    uploadRgbImage(*image, true);
    freeImage(image);
    return 1;
}

FailureBox oversizedImageFailure(const char* path, int largestSide) {
    return {"Obrázok je väčší než najväčšia textúra grafickej karty (" + std::to_string(largestSide) +
                " bodov na stranu).",
            path};
}

}  // namespace

FailureBox imageFailure(const char* path) {
    return {"Chyba načítania obrázka.", path ? path : ""};
}

unsigned createBoundTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    return name;
}

void uploadRgbImage(const RgbImage& image, bool mipmapped) {
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (mipmapped)
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB8, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE,
                          image.pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, 3, image.width, image.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     image.pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// The other sides of a drape tile come from its neighbours, never from wrapping around.
int loadDrapeTexture(const std::string& folder, const char* name, unsigned& textureName, int& width, int& height,
                     LoadFailure& failure) {
    const std::string extension = extensionOf(name);
    const std::string path = folder + name;
    RgbImage* image = nullptr;
    if (extension == "bmp") image = loadBmpImage(path.c_str(), failure);
    if (extension == "jpg" || extension == "jpeg") image = loadJpegImage(path.c_str(), failure);
    if (!image) {
        failure.push_back(imageFailure(path.c_str()));
        return 0;
    }
    GLint largestSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestSide);
    if (image->width > largestSide || image->height > largestSide) {
        failure.push_back(oversizedImageFailure(path.c_str(), largestSide));
        freeImage(image);
        return 0;
    }
    textureName = createBoundTexture();
    const GLint wrap = EdgeClampSupported ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    uploadRgbImage(*image, true);
    width = image->width;
    height = image->height;
    freeImage(image);
    return 1;
}

int loadTexture(const std::string& folder, const char* name, unsigned& textureName, bool repeat,
                LoadFailure& failure) {
    std::string extension = extensionOf(name);
    std::string path = folder + name;
    if (extension == "bmp") return loadBmpTexture(path.c_str(), textureName, repeat, failure);
    if (extension == "jpg" || extension == "jpeg")
        return loadJpegTexture(path.c_str(), textureName, repeat, failure);
    return 0;
}

int loadJpegTexture(const char* path, unsigned& textureName, bool repeat, LoadFailure& failure) {
    return createMipmappedTexture(loadJpegImage(path, failure), path, textureName, repeat, failure);
}

int loadBmpTexture(const char* path, unsigned& textureName, bool repeat, LoadFailure& failure) {
    return createMipmappedTexture(loadBmpImage(path, failure), path, textureName, repeat, failure);
}

// The existence check comes first so that a missing file gets only the caller's box;
// anything else standing under the name (a directory) is the reader's to refuse.
RgbImage* loadBmpImage(const char* path, LoadFailure& failure) {
    if (!path) return nullptr;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::u8path(path), error)) return nullptr;
    std::string reason;
    RgbImage* image = readDibFile(path, reason);
    if (!image) failure.push_back({reason, "Error"});
    return image;
}

RgbImage* loadJpegImage(const char* path, LoadFailure& failure) {
    std::string reason;
    RgbImage* image = decodeJpegFile(path, reason);
    if (image || reason.empty()) return image;
    // The unopened file's box is the only one without an icon.
    if (reason == JpegUnopenedFile)
        failure.push_back({reason, "Error", IconNone, true});
    else
        failure.push_back({reason, "Error"});
    return nullptr;
}
