// The array pass gathers per frame only what immediate mode would have sent: indices of
// the plain cells into the terrain's own vertex, normal and colour arrays, and small
// arrays of corners for the transition halves and the fog overlay.
#include "array_pass.h"

#include "render/blending_fog.h"
#include "render/terrain_walk.h"
#include "terrain/terrain.h"

namespace {

// Turns the overlay walk's strips into indexed triangles: each pair after the first of
// a strip closes one cell of two triangles, wound as the strip winds them.
struct OverlaySink {
    const Terrain& terrain;
    int row;
    std::vector<ArrayPassOverlayVertex>& vertices;
    std::vector<GLuint>& indices;
    bool open = false;

    void beginStrip() { open = false; }
    void endStrip() { open = false; }
    void pair(int column) {
        GLuint top = GLuint(vertices.size());
        int index = row * (terrain.cellsX + 1) + column;
        push(index);
        push(index + terrain.cellsX + 1);
        if (open) {
            GLuint previous = top - 2;
            indices.insert(indices.end(), {previous, previous + 1, top, top, previous + 1, top + 1});
        }
        open = true;
    }
    void push(int index) {
        const Vec3& v = terrain.vertices[index];
        vertices.push_back({FogGrey, FogGrey, FogGrey, terrain.fogFactors[index], v.x, v.y, v.z});
    }
};

// The walk's plain strips as indexed triangles into the terrain's own arrays: each pair
// after the first of a strip closes a cell of two triangles, wound as the strip winds
// them. The strips' texture coordinates are left to the pass's own, which differ from
// them only by whole numbers.
struct PlainIndexSink {
    std::vector<std::vector<GLuint>>& lists;
    std::vector<GLuint>* list = nullptr;
    int sent = 0;  // vertices of the current strip
    GLuint top = 0, previousTop = 0, previousBottom = 0;

    void texture(unsigned index) {
        list = &lists[index];
        list->clear();
    }
    void beginStrip() { sent = 0; }
    void endStrip() {}
    void plainVertex(int index, float, float) {
        GLuint vertex = GLuint(index);
        if (sent % 2 == 0) {
            top = vertex;
        } else {
            if (sent > 1) list->insert(list->end(), {previousTop, previousBottom, top, top, previousBottom, vertex});
            previousTop = top;
            previousBottom = vertex;
        }
        ++sent;
    }
};

// The walk's transition corners with their weight as colour, texture by texture.
struct CornerSink {
    const Terrain& terrain;
    Shading shading;
    std::vector<ArrayPassCorner>& corners;
    std::vector<size_t>& halfStarts;

    void texture(unsigned index) { halfStarts[index] = corners.size(); }
    void endTexture() {}
    void beginStrip() {}
    void endStrip() {}
    void corner(int index, bool weight, float s, float t) {
        ColorRgb colour = {0, 0, 0};
        if (weight) colour = shading == Shading::CpuLighting ? terrain.vertexColors[index] : ColorRgb{1, 1, 1};
        const Vec3& n = terrain.normals[index];
        const Vec3& v = terrain.vertices[index];
        corners.push_back({s, t, colour.r, colour.g, colour.b, n.x, n.y, n.z, v.x, v.y, v.z});
    }
};

// The drape's strips as indexed triangles, each pair after the first of a strip closing
// a cell of two, wound as the strip winds them; the vertices carry the drape's own
// texture coordinates, tile by tile.
struct DrapeSink {
    const Terrain& terrain;
    Shading shading;
    std::vector<ArrayPassCorner>& vertices;
    std::vector<GLuint>& indices;
    std::vector<size_t>& tileStarts;
    int sent = 0;  // vertices of the current strip

    void drapeTile(size_t) { tileStarts.push_back(indices.size()); }
    void beginStrip() { sent = 0; }
    void endStrip() {}
    void plainVertex(int index, float s, float t) {
        ColorRgb colour = shading == Shading::CpuLighting ? terrain.vertexColors[index] : ColorRgb{1, 1, 1};
        const Vec3& n = terrain.normals[index];
        const Vec3& v = terrain.vertices[index];
        vertices.push_back({s, t, colour.r, colour.g, colour.b, n.x, n.y, n.z, v.x, v.y, v.z});
        const GLuint last = GLuint(vertices.size() - 1);
        if (sent % 2 == 1 && sent > 1)
            indices.insert(indices.end(), {last - 3, last - 2, last - 1, last - 1, last - 2, last});
        ++sent;
    }
};

}  // namespace

ArrayTerrainPass::ArrayTerrainPass(const Terrain& terrain) {
    texCoords.reserve(size_t(terrain.cellsX + 1) * (terrain.cellsZ + 1) * 2);
    for (int r = 0; r <= terrain.cellsZ; ++r) {
        for (int c = 0; c <= terrain.cellsX; ++c) {
            texCoords.push_back(float(c));
            texCoords.push_back(-float(r));
        }
    }
    plainIndices.resize(terrain.textureCount);
}

// The plain cells the viewer's walk emits, in its order, as each texture's index list.
void ArrayTerrainPass::gatherPlainCells(const Terrain& terrain, const TerrainView& view, Shading shading,
                                        bool hidden) {
    PlainIndexSink sink{plainIndices};
    switch (shading) {
    case Shading::Unlit: walkPlainCells<Shading::Unlit>(terrain, view, hidden, sink); break;
    case Shading::GlLighting: walkPlainCells<Shading::GlLighting>(terrain, view, hidden, sink); break;
    case Shading::CpuLighting: walkPlainCells<Shading::CpuLighting>(terrain, view, hidden, sink); break;
    }
}

int ArrayTerrainPass::drawPlainCells(const Terrain& terrain, const TerrainTextures& textures,
                                     const TerrainView& view, Shading shading, bool hidden) {
    gatherPlainCells(terrain, view, shading, hidden);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vec3), terrain.vertices);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    if (shading == Shading::GlLighting) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, sizeof(Vec3), terrain.normals);
    }
    if (shading == Shading::CpuLighting) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, sizeof(ColorRgb), terrain.vertexColors);
    }
    int triangles = 0;
    for (unsigned texture = 0; texture < terrain.textureCount; ++texture) {
        glBindTexture(GL_TEXTURE_2D, textures.names[texture]);
        const std::vector<GLuint>& list = plainIndices[texture];
        if (list.empty()) continue;
        glDrawElements(GL_TRIANGLES, GLsizei(list.size()), GL_UNSIGNED_INT, list.data());
        triangles += int(list.size() / 3);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (shading == Shading::CpuLighting) glColor3f(1, 1, 1);  // the colour array left it undefined
    return triangles;
}

// The corners of one half that the viewer's walk emits, four a cell.
void ArrayTerrainPass::gatherHalf(const Terrain& terrain, const TerrainView& view, Shading shading,
                                  bool additive) {
    corners.clear();
    halfStarts.assign(terrain.textureCount + 1, 0);
    CornerSink sink{terrain, shading, corners, halfStarts};
    walkTransitionHalf(terrain, view, additive, sink);
    halfStarts[terrain.textureCount] = corners.size();
}

void ArrayTerrainPass::growQuadIndices(size_t quads) {
    for (GLuint q = GLuint(quadIndices.size() / 6); q < quads; ++q) {
        GLuint c = q * 4;  // TL, BL, TR, BR as the four-vertex strip sends them
        quadIndices.insert(quadIndices.end(), {c, c + 1, c + 2, c + 2, c + 1, c + 3});
    }
}

// Corner weights reach OpenGL lighting as the colour-tracked front material.
int ArrayTerrainPass::drawHalf(const Terrain& terrain, const TerrainTextures& textures, const TerrainView& view,
                               Shading shading, bool additive) {
    gatherHalf(terrain, view, shading, additive);
    growQuadIndices(corners.size() / 4);
    if (shading == Shading::GlLighting) {
        glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, sizeof(ArrayPassCorner), &corners.data()->nx);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(ArrayPassCorner), &corners.data()->x);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(ArrayPassCorner), &corners.data()->s);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, sizeof(ArrayPassCorner), &corners.data()->r);
    for (unsigned texture = 0; texture < terrain.textureCount; ++texture) {
        glBindTexture(GL_TEXTURE_2D, textures.names[texture]);
        size_t first = halfStarts[texture] / 4;
        size_t quads = halfStarts[texture + 1] / 4 - first;
        if (quads == 0) continue;
        glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_INT, quadIndices.data() + first * 6);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    if (shading == Shading::GlLighting) {
        glDisable(GL_COLOR_MATERIAL);
        glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, MaterialWhite);
    }
    glColor3f(1, 1, 1);
    return int(corners.size() / 4) * 2;
}

// As in the viewer, the additive half is fogged towards black, so that OpenGL fog adds
// its colour to a transition cell once.
void ArrayTerrainPass::drawTerrain(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view,
                                   Shading shading, const TerrainDrawSwitches& switches) {
    view.trianglesDrawn = drawPlainCells(terrain, textures, view, shading, switches.hidePlain);
    if (drawsOpaqueHalf(switches)) view.trianglesDrawn += drawHalf(terrain, textures, view, shading, false);
    if (!drawsAdditiveHalf(shading, switches)) return;
    GLfloat fogColour[4];
    glGetFloatv(GL_FOG_COLOR, fogColour);
    const GLfloat black[4] = {0, 0, 0, 0};
    glFogfv(GL_FOG_COLOR, black);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    view.trianglesDrawn += drawHalf(terrain, textures, view, shading, true);
    glDisable(GL_BLEND);
    glFogfv(GL_FOG_COLOR, fogColour);
}

void ArrayTerrainPass::drawFogOverlay(const Terrain& terrain, TerrainView& view) {
    overlayVertices.clear();
    overlayIndices.clear();
    for (int row = 0; row < terrain.cellsZ; ++row) {
        OverlaySink sink{terrain, row, overlayVertices, overlayIndices};
        view.trianglesDrawn += walkFogOverlayRow(terrain, view, row, sink);
    }
    glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    glEnable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    if (!overlayIndices.empty()) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(ArrayPassOverlayVertex), &overlayVertices.data()->x);
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, sizeof(ArrayPassOverlayVertex), &overlayVertices.data()->r);
        glDrawElements(GL_TRIANGLES, GLsizei(overlayIndices.size()), GL_UNSIGNED_INT, overlayIndices.data());
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

// As in the viewer, the unlit drape keeps the current colour and the lit one the
// material: only the CPU colours and OpenGL's normals go with the vertices.
void ArrayTerrainPass::drawDrape(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view,
                                 Shading shading) {
    drapeVertices.clear();
    drapeIndices.clear();
    drapeTileStarts.clear();
    DrapeSink sink{terrain, shading, drapeVertices, drapeIndices, drapeTileStarts};
    view.trianglesDrawn = walkDrape(terrain, textures, view, sink);
    drapeTileStarts.push_back(drapeIndices.size());
    if (drapeIndices.empty()) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(ArrayPassCorner), &drapeVertices.data()->x);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(ArrayPassCorner), &drapeVertices.data()->s);
    if (shading == Shading::GlLighting) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, sizeof(ArrayPassCorner), &drapeVertices.data()->nx);
    }
    if (shading == Shading::CpuLighting) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, sizeof(ArrayPassCorner), &drapeVertices.data()->r);
    }
    for (size_t tile = 0; tile + 1 < drapeTileStarts.size(); ++tile) {
        const size_t first = drapeTileStarts[tile], count = drapeTileStarts[tile + 1] - first;
        if (count == 0) continue;
        glBindTexture(GL_TEXTURE_2D, textures.drape[tile].name);
        glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, drapeIndices.data() + first);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (shading == Shading::CpuLighting) glColor3f(1, 1, 1);  // the colour array left it undefined
}
