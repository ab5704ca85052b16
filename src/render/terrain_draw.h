// The three terrain walks: plain cells texture by texture in strips along the row
// spans, then the opaque and the additive half of the transition cells.
#pragma once

class Terrain;

void drawTerrainUnlit(Terrain& terrain);
void drawTerrainGlLighting(Terrain& terrain);
void drawTerrainCpuLighting(Terrain& terrain);
