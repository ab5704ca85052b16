// The Terrain: height samples, texture assignment, ground textures, the vertex grid
// with normals and lighting colours, the row spans and transition lists the drawing
// walks, the fog volumes, the lighting factors and the octree root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "camera/vec3.h"

struct OctreeNode;

// A run of cells of one row, columns first ... last inclusive.
struct CellSpan {
    uint16_t first;
    uint16_t last;
};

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

// Largest cell count an octree node keeps without being split.
extern int MaxCellsPerLeaf;

// Every fixed-size array of the terrain comes from allocateTerrainArray. Tests point this
// hook at a function that answers true for the allocations they want to fail; it is null
// in the program.
extern bool (*TerrainAllocationFails)();

template <typename T>
T* allocateTerrainArray(size_t count) {
    if (TerrainAllocationFails && TerrainAllocationFails()) return nullptr;
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return new (std::nothrow) T[count];
}

// The fog balls' pseudo-random generator. Its state starts at 1 and is never reseeded, so
// a rebuilt terrain continues the sequence; draws are 0 ... 32767.
extern uint32_t FogRandomState;
int drawFogRandom();

// Description-file lines: at most 299 characters, cut at the first blank, tab or line
// end; an empty buffer at the end of the file.
constexpr int DescriptionLineSize = 300;
void readDescriptionLine(FILE* file, char* line);
int leadingInteger(const char* word);    // 0 when the word does not start with one
double leadingDecimal(const char* word);  // 0 when the word does not start with one

// One interval line "upper-index", e.g. 40-2; false for a word without a minus sign.
struct TextureInterval {
    double upper;
    int texture;
};
bool readIntervalLine(char* line, TextureInterval* interval);

// Loading-screen messages (English or Slovak by the interface language) and the failure
// boxes of the build; each failure also sets SceneFailed.
void showLoadingMessage(const char* english, const char* slovak);
void reportMemoryFailure(const char* title);
void reportInitialisationError();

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

    Terrain() = default;                      // the defaults, nothing loaded
    explicit Terrain(const char* path);       // the whole load sequence
    ~Terrain();                               // frees whatever a load left
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    bool hasHeightMap() const { return heightMap || heightMap16; }
    float terrainHeightAt(float x, float z) const;
    void computeVertexColors(const float* light);  // light: x, y, z (w ignored)
    // The same colours only for the vertices the CPU-lit walk reads: both vertex rows
    // of the cells of every row span, the span's right end included.
    void computeVisibleVertexColors(const float* light);

    // Build steps, in the order the load runs them. Those returning bool report their
    // own failure (message box, SceneFailed) and return false.
    bool readDescriptionFile(const char* path);
    bool resampleTextureMap();
    bool buildVertices(float originX, float sizeX, float originZ, float sizeZ);
    bool buildNormals();
    bool createRowSpans();
    bool buildTransitions();
    float octreeCubeSize() const;
    void loadOctree();
    bool createFogVolumes();

    // Pieces of the steps above.
    void applyTextureInterval(double lower, double upper, int texture);
    uint8_t textureMapSample(int column, int row) const;
    bool classifyTexturePair(uint8_t a, uint8_t b);
    void orderTransitionLists();
    void createFogSpheres();
    void createFogLayers();
    void releaseTextures();
};
