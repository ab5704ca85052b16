// SkyBox: the faces of the sky-box file with their layers' textures, and their drawing
// around the eye.
#pragma once

#include <cstdint>
#include <vector>

#include "common/load_failure.h"
#include "format/sky_box_file.h"

struct SkyLayer {
    std::vector<SkyFace> faces;
    uint32_t faceCount = 0;  // 0: a free slot
    char name[32] = {};
    uint32_t texture = 0;
    uint8_t textured = 0;
};

class SkyBox {
public:
    static const int LayerSlots = SkyBoxFile::LayerSlots;
    SkyLayer layers[LayerSlots];

    // False when the file is missing or damaged; the faces read before the damage still
    // count. The damage and every layer image that did not load add their boxes to
    // failure, in that order; a missing file adds none. The layers' images are in
    // imageFolder (ending in a separator).
    bool loadSkyBox(const char* path, const std::string& imageFolder, LoadFailure& failure);
    void releaseSkyBox();
    // Enters with the depth mask and culling off (the faces are seen from inside) and the
    // eye's translation applied; leaves with texturing on, the last layer's texture bound.
    void drawSkyBox() const;

private:
    void loadLayerTextures(const std::string& imageFolder, LoadFailure& failure);
};
