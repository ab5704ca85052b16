// The three terrain walks take the cells in the order of the terrain walk: plain cells
// texture by texture, then the opaque and the additive half of the transitions. They
// differ only in what goes with each vertex, which the Shading parameter picks at
// compile time, so each costs what its own variant sends. The drape's walk sends its
// strips with the same vertices, only its own texture coordinates.
#include "render/terrain_draw.h"

#include <cstdint>
#include <vector>

#include "platform/gl.h"
#include "render/blending_fog.h"
#include "render/terrain_walk.h"
#include "terrain/terrain.h"

namespace {

const GLfloat White[3] = {1.0f, 1.0f, 1.0f};
const GLfloat Black[3] = {0.0f, 0.0f, 0.0f};
const GLfloat MaterialBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const GLfloat FogBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};

template <Shading S>
void resetToWhite() {
    if constexpr (S == Shading::GlLighting)
        glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, MaterialWhite);
    else
        glColor3fv(White);
}

// The walk's strips as immediate-mode calls: a plain vertex carries its texture
// coordinate and the variant's normal or colour; a corner its weight as colour or
// material, then texture coordinate and, lit by OpenGL, normal. The opaque half gives
// the colour or material back to white after each texture.
template <Shading S>
struct ImmediateSink {
    const Terrain& terrain;
    const TerrainTextures& textures;
    bool opaqueHalf = false;

    void texture(unsigned index) { glBindTexture(GL_TEXTURE_2D, textures.names[index]); }
    void drapeTile(size_t index) { glBindTexture(GL_TEXTURE_2D, textures.drape[index].name); }
    void endTexture() {
        if (opaqueHalf) resetToWhite<S>();
    }
    void beginStrip() { glBegin(GL_TRIANGLE_STRIP); }
    void endStrip() { glEnd(); }
    void plainVertex(int index, float s, float t) {
        glTexCoord2f(s, t);
        if constexpr (S == Shading::GlLighting) glNormal3fv(&terrain.normals[index].x);
        if constexpr (S == Shading::CpuLighting) glColor3fv(&terrain.vertexColors[index].r);
        glVertex3fv(&terrain.vertices[index].x);
    }
    void corner(int index, bool weight, float s, float t) {
        if constexpr (S == Shading::Unlit) glColor3fv(weight ? White : Black);
        if constexpr (S == Shading::GlLighting)
            glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, weight ? MaterialWhite : MaterialBlack);
        if constexpr (S == Shading::CpuLighting) glColor3fv(weight ? &terrain.vertexColors[index].r : Black);
        glTexCoord2f(s, t);
        if constexpr (S == Shading::GlLighting) glNormal3fv(&terrain.normals[index].x);
        glVertex3fv(&terrain.vertices[index].x);
    }
};

template <Shading S>
void drawPlainCells(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view, bool hidden) {
    ImmediateSink<S> sink{terrain, textures};
    view.trianglesDrawn += walkPlainCells<S>(terrain, view, hidden, sink);
}

template <Shading S>
void drawOpaqueHalf(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view) {
    ImmediateSink<S> sink{terrain, textures, true};
    view.trianglesDrawn += walkTransitionHalf(terrain, view, false, sink);
}

// Under OpenGL fog the opaque half already carries the fog colour's share; fogging this
// half towards black adds its own share of the texture without a second one of the fog.
template <Shading S>
void drawAdditiveHalf(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view) {
    GLfloat fogColour[4];
    glGetFloatv(GL_FOG_COLOR, fogColour);
    glFogfv(GL_FOG_COLOR, FogBlack);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    ImmediateSink<S> sink{terrain, textures};
    view.trianglesDrawn += walkTransitionHalf(terrain, view, true, sink);
    glDisable(GL_BLEND);
    glFogfv(GL_FOG_COLOR, fogColour);
    resetToWhite<S>();
}

template <Shading S>
void drawTerrainWith(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view,
                     const TerrainDrawSwitches& switches) {
    view.trianglesDrawn = 0;
    drawPlainCells<S>(terrain, textures, view, switches.hidePlain);
    if (drawsOpaqueHalf(switches)) drawOpaqueHalf<S>(terrain, textures, view);
    if (drawsAdditiveHalf(S, switches)) drawAdditiveHalf<S>(terrain, textures, view);
}

template <Shading S>
void drawDrapeWith(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view) {
    ImmediateSink<S> sink{terrain, textures};
    view.trianglesDrawn = walkDrape(terrain, textures, view, sink);
    if constexpr (S == Shading::CpuLighting) resetToWhite<S>();
}

}  // namespace

void ImmediateTerrainPass::drawTerrain(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view,
                                       Shading shading, const TerrainDrawSwitches& switches) {
    switch (shading) {
    case Shading::Unlit: drawTerrainWith<Shading::Unlit>(terrain, textures, view, switches); break;
    case Shading::GlLighting: drawTerrainWith<Shading::GlLighting>(terrain, textures, view, switches); break;
    case Shading::CpuLighting: drawTerrainWith<Shading::CpuLighting>(terrain, textures, view, switches); break;
    }
}

void ImmediateTerrainPass::drawFogOverlay(const Terrain& terrain, TerrainView& view) { ::drawFogOverlay(terrain, view); }

void ImmediateTerrainPass::drawDrape(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view,
                                     Shading shading) {
    switch (shading) {
    case Shading::Unlit: drawDrapeWith<Shading::Unlit>(terrain, textures, view); break;
    case Shading::GlLighting: drawDrapeWith<Shading::GlLighting>(terrain, textures, view); break;
    case Shading::CpuLighting: drawDrapeWith<Shading::CpuLighting>(terrain, textures, view); break;
    }
}
