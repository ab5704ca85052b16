// The sky-box file: the DXF subset of 3DFACE entities grouped by layer, each layer
// naming its texture image ("front_jpg" for front.jpg). The reader takes only what it
// needs; the writer makes the data tool's box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/vec3.h"

// The reasons the reader refuses a file with.
extern const char* const SkyBoxUnopened;   // no box: the caller's failure says it
extern const char* const SkyBoxBadStart;   // "Chybny zaciatok suboru"
extern const char* const SkyBoxEarlyEnd;   // "Predcasny koniec suboru."
extern const char* const SkyBoxNoRoom;     // "Nie je miesto pre dalsie levely"

struct SkyFace {
    Vec3 corners[4];
    Vec3 normal;  // of the first three corners; (0, 0, 0) for a degenerate face
};

struct SkyBoxFileLayer {
    std::vector<SkyFace> faces;
    uint32_t faceCount = 0;  // 0: a free slot
    char name[32] = {};      // at most 31 characters
    bool named = false;      // faces without a layer share the first slot without a name
};

struct SkyBoxFile {
    static const int LayerSlots = 150;
    SkyBoxFileLayer layers[LayerSlots];
    // The reading ended between faces, at EOF or at the end of the file: the faces are
    // whole and their images are to be loaded.
    bool betweenFaces = false;
};

// False, with one of the reasons above, when the file cannot be opened, starts wrongly,
// ends early or has more layers than slots; the faces read before still count.
bool readSkyBoxFile(const char* path, SkyBoxFile& file, std::string& reason);

struct SkyBoxFace {
    std::string layer;
    double corners[4][3];
};

// One ENTITIES section of 3DFACE entities, each with its layer (group 8) first and then
// its twelve coordinates in group order 10, 20, 30 ... 13, 23, 33, one decimal each.
std::string skyBoxFileText(const std::vector<SkyBoxFace>& faces);
