// SkyBox: textured faces read from a DXF subset of 3DFACE entities grouped by layer,
// each layer naming its texture image, and their drawing around the eye.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/vec3.h"

struct SkyFace {
    Vec3 corners[4];
    Vec3 normal;
};

struct SkyLayer {
    std::vector<SkyFace> faces;
    uint32_t faceCount = 0;  // 0: a free slot
    char name[32] = {};
    uint32_t texture = 0;
    uint8_t textured = 0;
};

class SkyBox {
public:
    static const int LayerSlots = 150;
    SkyLayer layers[LayerSlots];

    // False when the file is missing or damaged (reported to the user); the faces read
    // before the damage still count.
    bool loadSkyBox(const char* path);
    void releaseSkyBox();
    // Enters with the depth mask and culling off (the faces are seen from inside) and the
    // eye's translation applied; leaves with texturing on, the last layer's texture bound.
    void drawSkyBox() const;

private:
    // Reader state, only while loadSkyBox runs.
    FILE* file_ = nullptr;
    char line_[100] = {};  // at most 99 characters
    int groupCode_ = 0;
    bool failed_ = false;

    // Each line reader reports a file that ends early, marks the load failed, closes
    // the file and returns false.
    bool readGroupCode();
    bool readLine();
    bool readNumber(float& value);
    bool readFace();
    bool reportEarlyEnd();
    bool readLineUntil(const char* first, const char* second);
    SkyLayer* namedLayer(const char* name);
    SkyLayer* unnamedLayer();
    void failNoRoom();
    void closeFile();
    void loadLayerTextures();
};
