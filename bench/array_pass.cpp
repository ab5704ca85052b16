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

}  // namespace

ArrayPass::ArrayPass(const Terrain& terrain) {
    texCoords.reserve(size_t(terrain.cellsX + 1) * (terrain.cellsZ + 1) * 2);
    for (int r = 0; r <= terrain.cellsZ; ++r) {
        for (int c = 0; c <= terrain.cellsX; ++c) {
            texCoords.push_back(float(c));
            texCoords.push_back(-float(r));
        }
    }
    plainIndices.resize(terrain.textureCount);
}

// The viewer's runs of plain cells, texture by texture, as two indexed triangles a cell
// wound as the strips wind them.
void ArrayPass::gatherPlainCells(const Terrain& terrain) {
    const GLuint stride = GLuint(terrain.cellsX + 1);
    for (unsigned texture = 0; texture < terrain.textureCount; ++texture) {
        std::vector<GLuint>& list = plainIndices[texture];
        list.clear();
        forEachPlainRun(terrain, texture, [&](int row, int first, int last) {
            for (int k = first; k <= last; ++k) {
                GLuint topLeft = GLuint(row) * stride + GLuint(k);
                GLuint bottomLeft = topLeft + stride;
                list.insert(list.end(), {topLeft, bottomLeft, topLeft + 1, topLeft + 1, bottomLeft, bottomLeft + 1});
            }
        });
    }
}

int ArrayPass::drawPlainCells(const Terrain& terrain, Shading shading) {
    gatherPlainCells(terrain);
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
        glBindTexture(GL_TEXTURE_2D, terrain.textures[texture]);
        const std::vector<GLuint>& list = plainIndices[texture];
        if (list.empty()) continue;
        glDrawElements(GL_TRIANGLES, GLsizei(list.size()), GL_UNSIGNED_INT, list.data());
        triangles += int(list.size() / 3);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    return triangles;
}

// The visible entries of one half, texture by texture: even codes from the front of
// every list, odd ones from the back, four corners each.
void ArrayPass::gatherHalf(const Terrain& terrain, Shading shading, bool additive) {
    corners.clear();
    halfStarts.assign(terrain.textureCount + 1, 0);
    const int stride = terrain.cellsX + 1;
    auto addCorner = [&](int index, bool weight, float s, float t) {
        ColorRgb colour = {0, 0, 0};
        if (weight) colour = shading == Shading::CpuLighting ? terrain.vertexColors[index] : ColorRgb{1, 1, 1};
        const Vec3& n = terrain.normals[index];
        const Vec3& v = terrain.vertices[index];
        corners.push_back({s, t, colour.r, colour.g, colour.b, n.x, n.y, n.z, v.x, v.y, v.z});
    };
    auto addCell = [&](int row, int column, const uint8_t* weight) {
        int topLeft = row * stride + column;
        addCorner(topLeft, weight[0], 0, 1);
        addCorner(topLeft + stride, weight[2], 0, 0);
        addCorner(topLeft + 1, weight[1], 1, 1);
        addCorner(topLeft + stride + 1, weight[3], 1, 0);
    };
    for (unsigned texture = 0; texture < terrain.textureCount; ++texture) {
        halfStarts[texture] = corners.size();
        forEachTransitionCell(terrain, texture, additive, addCell);
    }
    halfStarts[terrain.textureCount] = corners.size();
}

void ArrayPass::growQuadIndices(size_t quads) {
    for (GLuint q = GLuint(quadIndices.size() / 6); q < quads; ++q) {
        GLuint c = q * 4;  // TL, BL, TR, BR as the four-vertex strip sends them
        quadIndices.insert(quadIndices.end(), {c, c + 1, c + 2, c + 2, c + 1, c + 3});
    }
}

// Corner weights reach OpenGL lighting as the colour-tracked front material.
int ArrayPass::drawHalf(const Terrain& terrain, Shading shading, bool additive) {
    gatherHalf(terrain, shading, additive);
    growQuadIndices(corners.size() / 4);
    if (shading == Shading::GlLighting) {
        glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, sizeof(Corner), &corners.data()->nx);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Corner), &corners.data()->x);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Corner), &corners.data()->s);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, sizeof(Corner), &corners.data()->r);
    for (unsigned texture = 0; texture < terrain.textureCount; ++texture) {
        glBindTexture(GL_TEXTURE_2D, terrain.textures[texture]);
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
void ArrayPass::drawTerrain(Terrain& terrain, Shading shading) {
    terrain.trianglesDrawn = drawPlainCells(terrain, shading);
    terrain.trianglesDrawn += drawHalf(terrain, shading, false);
    GLfloat fogColour[4];
    glGetFloatv(GL_FOG_COLOR, fogColour);
    const GLfloat black[4] = {0, 0, 0, 0};
    glFogfv(GL_FOG_COLOR, black);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    terrain.trianglesDrawn += drawHalf(terrain, shading, true);
    glDisable(GL_BLEND);
    glFogfv(GL_FOG_COLOR, fogColour);
}

void ArrayPass::drawFogOverlay(Terrain& terrain) {
    overlayVertices.clear();
    overlayIndices.clear();
    for (int row = 0; row < terrain.cellsZ; ++row) {
        OverlaySink sink{terrain, row, overlayVertices, overlayIndices};
        terrain.trianglesDrawn += walkFogOverlayRow(terrain, row, sink);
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
