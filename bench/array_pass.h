// The limit of this GL: the terrain's visible cells, transitions and fog overlay sent
// with OpenGL 1.1 client vertex arrays and glDrawElements instead of immediate mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gl.h"
#include "render/terrain_pass.h"

// A fog-overlay vertex: grey with the vertex's fog factor as alpha.
struct ArrayPassOverlayVertex {
    float r, g, b, a;
    float x, y, z;
};

// A transition corner as the halves send it, and a drape vertex as the drape sends it.
struct ArrayPassCorner {
    float s, t;
    float r, g, b;
    float nx, ny, nz;
    float x, y, z;
};

// Draws what the viewer's pass draws, from the same row spans, transitions and fog
// factors, with the same GL state, and counts the same triangles.
class ArrayTerrainPass : public TerrainPass {
public:
    explicit ArrayTerrainPass(const Terrain& terrain);

    void drawTerrain(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view, Shading shading,
                     const TerrainDrawSwitches& switches) override;
    void drawFogOverlay(const Terrain& terrain, TerrainView& view) override;
    void drawDrape(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view,
                   Shading shading) override;

private:

    // s = column and t = -row: each cell sees the whole texture once, as with the strips'
    // per-run coordinates, which differ from these only by whole numbers.
    std::vector<float> texCoords;
    std::vector<std::vector<GLuint>> plainIndices;  // per texture, reused every frame
    std::vector<ArrayPassCorner> corners;
    std::vector<size_t> halfStarts;  // per texture: first corner of its cells
    std::vector<GLuint> quadIndices;
    std::vector<ArrayPassOverlayVertex> overlayVertices;
    std::vector<GLuint> overlayIndices;
    std::vector<ArrayPassCorner> drapeVertices;
    std::vector<GLuint> drapeIndices;
    std::vector<size_t> drapeTileStarts;  // per tile: its first index, then the end

    void gatherPlainCells(const Terrain& terrain, const TerrainView& view, Shading shading, bool hidden);
    int drawPlainCells(const Terrain& terrain, const TerrainTextures& textures, const TerrainView& view,
                       Shading shading, bool hidden);
    void gatherHalf(const Terrain& terrain, const TerrainView& view, Shading shading, bool additive);
    int drawHalf(const Terrain& terrain, const TerrainTextures& textures, const TerrainView& view, Shading shading,
                 bool additive);
    void growQuadIndices(size_t quads);
};
