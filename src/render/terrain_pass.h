// A terrain pass: draws the cells the terrain walk picks, or the drape over them, and
// the blending-fog overlay over them. The viewer's pass sends them in immediate mode (render/terrain_draw.h);
// the benchmark's limit row sends the same cells with vertex arrays.
#pragma once

class Terrain;
class TerrainTextures;
class TerrainView;

// What goes with each vertex besides its position and texture coordinate.
enum class Shading { Unlit, GlLighting, CpuLighting };

// Held diagnostic keys that leave parts out: Z the plain cells, M the opaque half (both
// halves in the lit walks), J the additive half (the unlit walk only).
struct TerrainDrawSwitches {
    bool hidePlain = false;
    bool hideOpaque = false;
    bool hideAdditive = false;
};

// Unlit, M and J each leave out one half; lit, M leaves out both and J neither.
inline bool drawsOpaqueHalf(const TerrainDrawSwitches& switches) { return !switches.hideOpaque; }
inline bool drawsAdditiveHalf(Shading shading, const TerrainDrawSwitches& switches) {
    return shading == Shading::Unlit ? !switches.hideAdditive : !switches.hideOpaque;
}

class TerrainPass {
public:
    virtual ~TerrainPass() = default;

    // Plain cells, then the opaque and the additive half of the cells the view's row
    // spans hold; sets the view's trianglesDrawn. Enter
    // with texturing and the depth test on and blending off; leave with blending off,
    // colour and material white, the fog colour as found. Lighting (GlLighting) and
    // OpenGL fog are the caller's.
    virtual void drawTerrain(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view,
                             Shading shading, const TerrainDrawSwitches& switches) = 0;
    // The drape's tiles over every visible cell instead of the ground textures; sets the
    // view's trianglesDrawn. The image is modulated by white (unlit), the lit material
    // (GlLighting) or the vertex colours (CpuLighting). Enters and leaves as drawTerrain.
    virtual void drawDrape(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view,
                           Shading shading) = 0;
    // The grey blending-fog layer over the view's cells; adds to its trianglesDrawn. Enter
    // with texturing on and blending off; leave the same, the blend function set to
    // (ONE_MINUS_SRC_ALPHA, SRC_ALPHA).
    virtual void drawFogOverlay(const Terrain& terrain, TerrainView& view) = 0;
};
