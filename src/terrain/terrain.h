// The terrain model: height samples, texture indices by cell, the vertex grid with
// normals and lighting colours, the transition lists, the fog volumes, the octree root
// and the description's camera start and georeference; beside it the GL names of the ground textures and the drape's tiles, and the
// per-frame view the passes walk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/grid.h"
#include "common/vec3.h"
#include "format/description.h"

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

// How much of the light's diffuse and ambient part the vertex colours and the OpenGL
// light take: the Scene's lighting state, which the user changes with A and D.
struct LightFactors {
    float diffuse = 0.8f;
    float ambient = 0.2f;
};

// A drape tile on the GL side: its texture and the size of the image it was made from,
// which the tile's texture coordinates are reckoned in.
struct DrapeTexture {
    uint32_t name = 0;
    int width = 0;
    int height = 0;
};

// The ground textures on the GL side, by texture index, and the drape's tiles, one for
// each of the terrain's drapeTiles or none: the names the passes bind.
class TerrainTextures {
public:
    uint32_t* names = nullptr;  // 0: none loaded
    uint32_t count = 0;
    std::vector<DrapeTexture> drape;

    TerrainTextures() = default;
    ~TerrainTextures() { release(); }
    TerrainTextures(const TerrainTextures&) = delete;
    TerrainTextures& operator=(const TerrainTextures&) = delete;

    // Deletes the GL textures and the array of their names: at the release, and when a
    // TEXTURE section replaces earlier ones; with them the drape's.
    void release();
    // Deletes the drape's textures alone: a drape that cannot be shown is dropped.
    void releaseDrape();
};

// What one frame sees of the terrain: the runs of visible cells of every row, which the
// selection rewrites and the passes walk, and the triangles the passes drew.
class TerrainView {
public:
    std::vector<CellSpan>* rowSpans = nullptr;  // cellsZ lists
    int trianglesDrawn = 0;

    TerrainView() = default;
    ~TerrainView() { delete[] rowSpans; }
    TerrainView(const TerrainView&) = delete;
    TerrainView& operator=(const TerrainView&) = delete;
};

struct LoadProgress;

// Where a terrain's files are: the folder its description's relative paths start from
// (the one that holds data/; empty for the working directory, otherwise ending in a
// separator), the description and the octree cache, which may lie elsewhere.
struct TerrainFiles {
    std::string root;
    std::string description = "data/kvarel.txt";
    std::string octreeCache = "data/kvarel.oct";
};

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
    std::vector<TransitionCell>* transitions = nullptr;  // textureCount x cellsZ lists
    std::vector<DrapeTile> drapeTiles;  // the image draped over the cells, if any
    std::optional<ViewSetting> viewSetting;  // the description's VIEW, if it has one
    std::optional<Georeference> georeference;
    std::vector<FogSphere> fogSpheres;
    std::vector<FogLayer> fogLayers;
    OctreeNode* octree = nullptr;
    int maxCellsPerLeaf = 100;  // the octree's leaf limit, from the description

    Terrain() = default;  // the defaults, nothing loaded
    ~Terrain();           // frees whatever a load left
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    bool hasHeightMap() const { return heightMap || heightMap16; }
    float terrainHeightAt(float x, float z) const;
    void computeVertexColors(const float* light, LightFactors factors);  // light: x, y, z (w ignored)
    // The same colours only for the vertices the CPU-lit walk reads: both vertex rows
    // of the cells of every row span of the view, the span's right end included.
    void computeVisibleVertexColors(const float* light, LightFactors factors, const TerrainView& view);

    // A new world height of one height-map step: vertex heights, normals and the octree
    // made again on the worker threads; the vertex colours are the caller's. False when
    // the new normals found no memory: the old ones stay.
    bool rescaleHeights(float newHeightScale);

    // The whole load sequence, the steps of terrain_build.h in turn: the model, its
    // textures and the view's first rows, the steps shown on progress. The failing step's
    // boxes are shown to the user before it returns false, and what was made so far
    // stays for the release.
    bool load(const TerrainFiles& files, TerrainTextures& textures, TerrainView& view, const LoadProgress& progress);
};
