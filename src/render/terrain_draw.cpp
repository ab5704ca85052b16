// The three terrain walks share one order: plain cells texture by texture, row by row,
// span by span; then the even transition entries from the front of every list (opaque
// half) and the odd ones from the back (additive half). They differ only in what goes
// with each vertex, which the Shading parameter picks at compile time.
#include "render/terrain_draw.h"

#include <cstdint>
#include <vector>

#include "platform/gl.h"
#include "terrain/terrain.h"

namespace {

enum class Shading { Unlit, GlLighting, CpuLighting };

// Weights TL, TR, BL, BR of the list's texture for each transition code.
const uint8_t CornerWeights[14][4] = {
    {0, 1, 0, 1}, {1, 0, 1, 0}, {0, 0, 1, 1}, {1, 1, 0, 0}, {0, 0, 0, 1},
    {1, 1, 1, 0}, {0, 1, 0, 0}, {1, 0, 1, 1}, {0, 0, 1, 0}, {1, 1, 0, 1},
    {1, 0, 0, 0}, {0, 1, 1, 1}, {0, 1, 1, 0}, {1, 0, 0, 1},
};
const uint8_t HighestCode = 13;

const GLfloat White[3] = {1.0f, 1.0f, 1.0f};
const GLfloat Black[3] = {0.0f, 0.0f, 0.0f};
const GLfloat MaterialWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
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

// One maximal run of cells of `texture` from column k inside the span ending at `last`.
// Returns the column that ended the run.
template <Shading S>
int drawPlainRun(Terrain& terrain, int row, int k, int last, unsigned texture) {
    const uint8_t* cells = terrain.textureMap + row * terrain.cellsX;
    float s = StripStartS;
    glBegin(GL_TRIANGLE_STRIP);
    while (k <= last && cells[k] == texture) {
        sendPlainPair<S>(terrain, k, row, s);
        s += 1.0f;
        if (S == Shading::CpuLighting && s > StripRestartS) {
            glEnd();
            glBegin(GL_TRIANGLE_STRIP);
            sendPlainPair<S>(terrain, k, row, StripStartS);
            s = StripStartS + 1.0f;
        }
        terrain.trianglesDrawn += 2;
        ++k;
    }
    sendPlainPair<S>(terrain, k, row, s);
    glEnd();
    return k;
}

// Each texture is bound once, also while Z hides the plain cells.
template <Shading S>
void drawPlainCells(Terrain& terrain, bool hidden) {
    for (unsigned texture = 0; texture < terrain.textureCount; ++texture) {
        glBindTexture(GL_TEXTURE_2D, terrain.textures[texture]);
        if (hidden) continue;
        for (int row = 0; row < terrain.cellsZ; ++row) {
            const uint8_t* cells = terrain.textureMap + row * terrain.cellsX;
            for (const CellSpan& span : terrain.rowSpans[row]) {
                int k = span.first;
                while (k <= span.last) {
                    if (cells[k] != texture)
                        ++k;
                    else
                        k = drawPlainRun<S>(terrain, row, k, span.last, texture);
                }
            }
        }
    }
}

bool columnVisible(const std::vector<CellSpan>& spans, int column) {
    for (const CellSpan& span : spans)
        if (span.first <= column && column <= span.last) return true;
    return false;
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

// Draws the entry when its cell lies in a span of the row; codes outside the weight
// table are never drawn.
template <Shading S>
void drawTransitionCell(Terrain& terrain, int row, const TransitionCell& entry) {
    if (entry.code > HighestCode || !columnVisible(terrain.rowSpans[row], entry.column)) return;
    const uint8_t* weight = CornerWeights[entry.code];
    int topLeft = vertexIndex(terrain, entry.column, row);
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

const std::vector<TransitionCell>& transitionList(const Terrain& terrain, unsigned texture,
                                                  int row) {
    return terrain.transitions[texture * terrain.cellsZ + row];
}

// Even codes stand at the front of every list; the first odd one ends them.
template <Shading S>
void drawOpaqueHalf(Terrain& terrain) {
    for (unsigned texture = 0; texture < terrain.textureCount; ++texture) {
        glBindTexture(GL_TEXTURE_2D, terrain.textures[texture]);
        for (int row = 0; row < terrain.cellsZ; ++row) {
            if (terrain.rowSpans[row].empty()) continue;
            for (const TransitionCell& entry : transitionList(terrain, texture, row)) {
                if (entry.code % 2 != 0) break;
                drawTransitionCell<S>(terrain, row, entry);
            }
        }
        resetToWhite<S>();
    }
}

// Odd codes stand at the back of every list; walked backwards, the first even one ends them.
// Under OpenGL fog the opaque half already carries the fog colour's share; fogging this
// half towards black adds its own share of the texture without a second one of the fog.
template <Shading S>
void drawAdditiveHalf(Terrain& terrain) {
    GLfloat fogColour[4];
    glGetFloatv(GL_FOG_COLOR, fogColour);
    glFogfv(GL_FOG_COLOR, FogBlack);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    for (unsigned texture = 0; texture < terrain.textureCount; ++texture) {
        glBindTexture(GL_TEXTURE_2D, terrain.textures[texture]);
        for (int row = 0; row < terrain.cellsZ; ++row) {
            if (terrain.rowSpans[row].empty()) continue;
            const std::vector<TransitionCell>& list = transitionList(terrain, texture, row);
            for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
                if (entry->code % 2 == 0) break;
                drawTransitionCell<S>(terrain, row, *entry);
            }
        }
    }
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
