// The three terrain walks take the cells in the order of the terrain walk: plain cells
// texture by texture, then the opaque and the additive half of the transitions. They
// differ only in what goes with each vertex, which the Shading parameter picks at
// compile time, so each costs what its own variant sends.
#include "render/terrain_draw.h"

#include <cstdint>
#include <vector>

#include "platform/gl.h"
#include "render/terrain_walk.h"
#include "terrain/terrain.h"

namespace {

const GLfloat White[3] = {1.0f, 1.0f, 1.0f};
const GLfloat Black[3] = {0.0f, 0.0f, 0.0f};
const GLfloat MaterialBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const GLfloat FogBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// The CPU walk restarts its strips once s passes this, keeping s small.
const float StripRestartS = 10.0f;
const float StripStartS = -11.0f;

int vertexIndex(const Terrain& terrain, int column, int row) {
    return row * (terrain.cellsX + 1) + column;
}

// A plain-strip vertex: texture coordinate, then the variant's normal or colour.
template <Shading S>
void sendPlainVertex(const Terrain& terrain, int index, float s, float t) {
    glTexCoord2f(s, t);
    if constexpr (S == Shading::GlLighting) glNormal3fv(&terrain.normals[index].x);
    if constexpr (S == Shading::CpuLighting) glColor3fv(&terrain.vertexColors[index].r);
    glVertex3fv(&terrain.vertices[index].x);
}

// The pair of column k: top vertex (k, r) with t = 1, bottom vertex (k, r + 1) with t = 0.
template <Shading S>
void sendPlainPair(const Terrain& terrain, int column, int row, float s) {
    int top = vertexIndex(terrain, column, row);
    sendPlainVertex<S>(terrain, top, s, 1.0f);
    sendPlainVertex<S>(terrain, top + terrain.cellsX + 1, s, 0.0f);
}

// One run of cells first ... last as a strip of pairs, the right edge of the last cell
// closing it.
template <Shading S>
void drawPlainRun(Terrain& terrain, int row, int first, int last) {
    float s = StripStartS;
    glBegin(GL_TRIANGLE_STRIP);
    for (int k = first; k <= last; ++k) {
        sendPlainPair<S>(terrain, k, row, s);
        s += 1.0f;
        if (S == Shading::CpuLighting && s > StripRestartS) {
            glEnd();
            glBegin(GL_TRIANGLE_STRIP);
            sendPlainPair<S>(terrain, k, row, StripStartS);
            s = StripStartS + 1.0f;
        }
        terrain.trianglesDrawn += 2;
    }
    sendPlainPair<S>(terrain, last + 1, row, s);
    glEnd();
}

// Each texture is bound once, also while Z hides the plain cells.
template <Shading S>
void drawPlainCells(Terrain& terrain, bool hidden) {
    for (unsigned texture = 0; texture < terrain.textureCount; ++texture) {
        glBindTexture(GL_TEXTURE_2D, terrain.textures[texture]);
        if (hidden) continue;
        forEachPlainRun(terrain, texture,
                        [&](int row, int first, int last) { drawPlainRun<S>(terrain, row, first, last); });
    }
}

// A transition corner: its weight as colour or material, then texture coordinate,
// normal and position.
template <Shading S>
void sendCorner(const Terrain& terrain, int index, bool weight, float s, float t) {
    if constexpr (S == Shading::Unlit) glColor3fv(weight ? White : Black);
    if constexpr (S == Shading::GlLighting)
        glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, weight ? MaterialWhite : MaterialBlack);
    if constexpr (S == Shading::CpuLighting)
        glColor3fv(weight ? &terrain.vertexColors[index].r : Black);
    glTexCoord2f(s, t);
    if constexpr (S == Shading::GlLighting) glNormal3fv(&terrain.normals[index].x);
    glVertex3fv(&terrain.vertices[index].x);
}

template <Shading S>
void drawTransitionCell(Terrain& terrain, int row, int column, const uint8_t* weight) {
    int topLeft = vertexIndex(terrain, column, row);
    int bottomLeft = topLeft + terrain.cellsX + 1;
    glBegin(GL_TRIANGLE_STRIP);
    sendCorner<S>(terrain, topLeft, weight[0], 0.0f, 1.0f);
    sendCorner<S>(terrain, bottomLeft, weight[2], 0.0f, 0.0f);
    sendCorner<S>(terrain, topLeft + 1, weight[1], 1.0f, 1.0f);
    sendCorner<S>(terrain, bottomLeft + 1, weight[3], 1.0f, 0.0f);
    glEnd();
    terrain.trianglesDrawn += 2;
}

template <Shading S>
void resetToWhite() {
    if constexpr (S == Shading::GlLighting)
        glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, MaterialWhite);
    else
        glColor3fv(White);
}

template <Shading S>
void drawHalfOfTexture(Terrain& terrain, unsigned texture, bool additive) {
    glBindTexture(GL_TEXTURE_2D, terrain.textures[texture]);
    forEachTransitionCell(terrain, texture, additive, [&](int row, int column, const uint8_t* weight) {
        drawTransitionCell<S>(terrain, row, column, weight);
    });
}

template <Shading S>
void drawOpaqueHalf(Terrain& terrain) {
    for (unsigned texture = 0; texture < terrain.textureCount; ++texture) {
        drawHalfOfTexture<S>(terrain, texture, false);
        resetToWhite<S>();
    }
}

// Under OpenGL fog the opaque half already carries the fog colour's share; fogging this
// half towards black adds its own share of the texture without a second one of the fog.
template <Shading S>
void drawAdditiveHalf(Terrain& terrain) {
    GLfloat fogColour[4];
    glGetFloatv(GL_FOG_COLOR, fogColour);
    glFogfv(GL_FOG_COLOR, FogBlack);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    for (unsigned texture = 0; texture < terrain.textureCount; ++texture) drawHalfOfTexture<S>(terrain, texture, true);
    glDisable(GL_BLEND);
    glFogfv(GL_FOG_COLOR, fogColour);
    resetToWhite<S>();
}

// The lit walks leave out both halves while M is held; J does not reach them.
template <Shading S>
void drawLitTerrain(Terrain& terrain, const TerrainDrawSwitches& switches) {
    terrain.trianglesDrawn = 0;
    drawPlainCells<S>(terrain, switches.hidePlain);
    if (switches.hideOpaque) return;
    drawOpaqueHalf<S>(terrain);
    drawAdditiveHalf<S>(terrain);
}

}  // namespace

// Unlike the lit walks, M and J each leave out one half.
void drawTerrainUnlit(Terrain& terrain, const TerrainDrawSwitches& switches) {
    terrain.trianglesDrawn = 0;
    drawPlainCells<Shading::Unlit>(terrain, switches.hidePlain);
    if (!switches.hideOpaque) drawOpaqueHalf<Shading::Unlit>(terrain);
    if (!switches.hideAdditive) drawAdditiveHalf<Shading::Unlit>(terrain);
}

void drawTerrainGlLighting(Terrain& terrain, const TerrainDrawSwitches& switches) {
    drawLitTerrain<Shading::GlLighting>(terrain, switches);
}

void drawTerrainCpuLighting(Terrain& terrain, const TerrainDrawSwitches& switches) {
    drawLitTerrain<Shading::CpuLighting>(terrain, switches);
}
