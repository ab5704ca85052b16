// The far terrain: a quadtree of regular grid chunks over the whole cell grid, level L
// sampling every 2^L-th vertex, with their bounds, geometric errors and base colours; the
// chunks one view draws, and their meshes, built on demand and kept in a bounded cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/vec3.h"
#include "octree/frustum.h"

class Terrain;

// Quads along a chunk's side at every level: 33 x 33 grid vertices, and a skirt of 33
// more hanging from each edge, so that one 16-bit index list serves every chunk.
const int FarChunkCells = 32;
const int FarChunkSide = FarChunkCells + 1;
const int FarChunkGridVertices = FarChunkSide * FarChunkSide;
const int FarChunkVertices = FarChunkGridVertices + 4 * FarChunkSide;

// A vertex's base colour: the mean colour of the ground textures around it, or the drape.
struct FarColor {
    uint8_t r, g, b;
};

struct FarChunk {
    int level = 0;   // cell stride 2^level
    int column = 0;  // first cell, in full-grid cells
    int row = 0;
    float lowest[3] = {};   // the bounding box of the surface and its skirts
    float highest[3] = {};
    // World units: how far the chunk's surface may stand above or below the full grid's
    // inside its area; 0 at level 0, which is the full grid itself.
    float error = 0;
    float skirtDepth = 0;
    int children[4] = {-1, -1, -1, -1};
};

// The tree over a terrain whose vertex grid it reads; base colours by level, one set for
// the ground textures and one for the drape when there is one.
class ChunkTree {
public:
    const Terrain* terrain = nullptr;
    int levels = 0;
    std::vector<FarChunk> chunks;  // the root first
    std::vector<std::vector<FarColor>> groundColors;  // by level, (sampled columns) x (sampled rows)
    std::vector<std::vector<FarColor>> drapeColors;   // empty without a drape

    // Sampled vertices along x and z at a level: every 2^level-th, the grid's last
    // vertex included.
    int samplesX(int level) const;
    int samplesZ(int level) const;
    int sampleColumn(int level, int k) const;  // clamped to the grid's last vertex
    int sampleRow(int level, int k) const;
};

// ---------------------------------------------------------------------------------
// buildChunkTree: the chunks of every level over `terrain`'s vertex grid, their boxes
// and errors, and the colour pyramids from full-grid vertex colours (ground, and drape
// when not empty), each (cellsX + 1) x (cellsZ + 1). Runs on the worker threads; no GL.
// ---------------------------------------------------------------------------------
void buildChunkTree(const Terrain& terrain, const std::vector<FarColor>& groundVertexColors,
                    const std::vector<FarColor>& drapeVertexColors, ChunkTree& tree);

// The boxes, errors and skirts again, over heights that changed.
void refreshChunkBounds(ChunkTree& tree);

// The full-grid vertex colours from each cell's texture index: the mean of the colours
// of the cells around the vertex that have a plain texture, by index in `textureColors`.
std::vector<FarColor> groundVertexColors(const Terrain& terrain, const std::vector<FarColor>& textureColors);

// How a view judges a chunk: pixels that one unit of error at unit distance covers
// (viewport height / (2 tan(fovY / 2))), and the bound on a chunk's error on screen.
struct FarErrorBound {
    float pixelsPerUnit = 1;
    float pixels = 1;
};

// ---------------------------------------------------------------------------------
// selectFarChunks: the chunks in `frustum` whose error, seen from `eye` at the nearest
// point of their box, stays within the bound; a chunk above it gives way to its
// children. Fills `chunks` with indices into tree.chunks.
// ---------------------------------------------------------------------------------
void selectFarChunks(const ChunkTree& tree, const Frustum& frustum, Vec3 eye, FarErrorBound bound,
                     std::vector<int>& chunks);

// A chunk's vertices for GL 1.1 vertex arrays: position, normal and the colour sets the
// methods draw with; the lit and fogged colours remember what they were made for.
struct FarChunkMesh {
    std::vector<float> positions;   // 3 a vertex
    std::vector<float> normals;     // 3 a vertex
    std::vector<uint8_t> ground;    // 4 a vertex: base colour, alpha 255
    std::vector<uint8_t> drape;     // 4 a vertex, when the tree has drape colours
    std::vector<uint8_t> lit;       // 4 a vertex: a base colour times the CPU light
    std::vector<uint8_t> fog;       // 4 a vertex: fog grey with the visibility as alpha
    float litFor[6] = {};           // light x, y, z, diffuse, ambient, drape
    float fogFor[4] = {};           // eye x, y, z, fog end
    bool litValid = false;
    bool fogValid = false;
    bool fogged = false;            // some vertex has fog on it: the overlay draws the mesh
};

// The index list every chunk shares: its grid's triangles, wound as the near terrain's
// strips are, then its skirts', facing out of the chunk.
const std::vector<uint16_t>& farChunkIndices();
int farChunkTriangles();

void buildFarChunkMesh(const ChunkTree& tree, int chunk, FarChunkMesh& mesh);

// The CPU lighting's colours of a mesh: the base colour times the light's diffuse and
// ambient parts, as the near terrain's vertex colours modulate its textures.
void lightFarChunkMesh(FarChunkMesh& mesh, const float* light, float diffuse, float ambient, bool drape);
// The blending fog's distance term over a mesh, ending at `fogEnd`, as for the near
// terrain: `grey` (0 ... 1) with the visibility as alpha.
void fogFarChunkMesh(FarChunkMesh& mesh, Vec3 eye, float fogEnd, float grey);

// Meshes by chunk index, at most `capacity` kept between frames: the least recently used
// go first. A frame's chunks stay however many they are.
class FarChunkCache {
public:
    explicit FarChunkCache(size_t capacity = 1024) : capacity_(capacity) {}

    // The meshes of `chunks`, in their order, the missing ones built on the worker threads.
    void prepare(const ChunkTree& tree, const std::vector<int>& chunks, std::vector<FarChunkMesh*>& meshes);
    void clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        FarChunkMesh mesh;
        uint64_t lastUsed = 0;
    };
    size_t capacity_;
    uint64_t frame_ = 0;
    std::unordered_map<int, Entry> entries_;
};
