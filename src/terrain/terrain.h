// The Terrain: height samples, texture assignment, ground textures, the vertex grid
// with normals and lighting colours, the row spans and transition lists the drawing
// walks, the fog volumes, the lighting factors and the octree root.
#pragma once

#include <cstdint>
#include <vector>

#include "common/grid.h"
#include "common/vec3.h"

struct OctreeNode;

// A blended border cell in the list of one of its two textures.
struct TransitionCell {
    uint16_t column;
    uint8_t code;  // 0 ... 13: the corner mask of the list's texture
};

struct FogSphere {
    float x, y, z;
    float radius;
    float density;  // fog per unit length inside the ball
};

struct FogLayer {
    float lowerPlane[4];  // (a, b, c, d) with a x + b y + c z + d = 0
    float upperPlane[4];
    float density;
};

struct ColorRgb {
    float r, g, b;
};

// The light stands at a fixed height: horizontal length sqrt(0.3), height sqrt(0.7).
const float LightHorizontal = 0.5477226f;
const float LightHeight = 0.83666f;
// The light the load colours the vertices with, from the upper left.
const float LoadLight[3] = {-LightHorizontal, LightHeight, 0.0f};

// Grid conventions: x along columns, z along rows, centred on the origin; cell arrays
// have cellsX entries per row, vertex arrays cellsX + 1. Cell (c, r) has the corners
// TL (c, r), TR (c + 1, r), BL (c, r + 1), BR (c + 1, r + 1).
class Terrain {
public:
    uint8_t* heightMap = nullptr;
    int heightMapSizeX = 0;
    int heightMapSizeZ = 0;
    uint16_t* heightMap16 = nullptr;  // the samples of a HEIGHT_MAP_16 section, instead of heightMap
    uint8_t* textureMap = nullptr;  // 255: a transition cell, drawn by no plain pass
    int textureMapSizeX = 256;
    int textureMapSizeZ = 256;
    uint32_t* textures = nullptr;  // GL texture names; 0: none loaded
    uint32_t textureCount = 0;
    float worldSizeX = 0;
    float worldSizeZ = 0;
    int cellsX = 256;
    int cellsZ = 256;
    float heightScale = 0;
    Vec3* vertices = nullptr;
    Vec3* normals = nullptr;
    ColorRgb* vertexColors = nullptr;
    float* fogFactors = nullptr;
    std::vector<CellSpan>* rowSpans = nullptr;           // cellsZ lists
    std::vector<TransitionCell>* transitions = nullptr;  // textureCount x cellsZ lists
    std::vector<FogSphere> fogSpheres;
    std::vector<FogLayer> fogLayers;
    float diffuse = 0.8f;
    float ambient = 0.2f;
    OctreeNode* octree = nullptr;
    int trianglesDrawn = 0;

    Terrain() = default;  // the defaults, nothing loaded
    ~Terrain();           // frees whatever a load left
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    bool hasHeightMap() const { return heightMap || heightMap16; }
    float terrainHeightAt(float x, float z) const;
    void computeVertexColors(const float* light);  // light: x, y, z (w ignored)
    // The same colours only for the vertices the CPU-lit walk reads: both vertex rows
    // of the cells of every row span, the span's right end included.
    void computeVisibleVertexColors(const float* light);

    // The whole load sequence, the steps of terrain_build.h in turn; every failure has been
    // reported to the user when it returns false, and the fields made so far stay for the
    // release.
    bool load(const char* path);

    // Deletes the GL textures and the array of their names: at the release, and when a
    // TEXTURE section replaces earlier ones.
    void releaseTextures();
};
