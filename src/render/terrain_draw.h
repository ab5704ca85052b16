// The three terrain walks: plain cells texture by texture in strips along the row
// spans, then the opaque and the additive half of the transition cells.
#pragma once

class Terrain;

// Held diagnostic keys that leave parts out: Z the plain cells, M the opaque half (both
// halves in the lit walks), J the additive half (the unlit walk only).
struct TerrainDrawSwitches {
    bool hidePlain = false;
    bool hideOpaque = false;
    bool hideAdditive = false;
};

// Enter with texturing and the depth test on and blending off; leave with blending off,
// colour and material white, the fog colour as found, the last texture bound. Lighting
// (OpenGL walk) and OpenGL fog are the caller's.
void drawTerrainUnlit(Terrain& terrain, const TerrainDrawSwitches& switches);
void drawTerrainGlLighting(Terrain& terrain, const TerrainDrawSwitches& switches);
void drawTerrainCpuLighting(Terrain& terrain, const TerrainDrawSwitches& switches);
