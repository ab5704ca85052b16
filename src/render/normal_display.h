// The normal-vector display: one short yellow line per vertex of the visible cells,
// from the vertex along its unit normal, drawn over the terrain.
#pragma once

class Terrain;
class TerrainView;

// Enters and leaves with texturing on and the colour white.
void drawNormals(const Terrain& terrain, const TerrainView& view);
