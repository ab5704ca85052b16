// The viewer's terrain pass: the three terrain walks in immediate mode, plain cells
// texture by texture in strips along the row spans, then the opaque and the additive
// half of the transition cells; or the drape's strips tile by tile.
#pragma once

#include "render/terrain_pass.h"

// Also leaves the last texture bound; the fog overlay leaves the current colour the
// last vertex's grey.
class ImmediateTerrainPass : public TerrainPass {
public:
    void drawTerrain(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view, Shading shading,
                     const TerrainDrawSwitches& switches) override;
    void drawDrape(const Terrain& terrain, const TerrainTextures& textures, TerrainView& view,
                   Shading shading) override;
    void drawFogOverlay(const Terrain& terrain, TerrainView& view) override;
};
