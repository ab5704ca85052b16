// The far terrain's back end: the chosen chunks' meshes sent with GL 1.1 vertex arrays
// and glDrawElements, shaded as the near terrain's method is, the blending fog's grey
// over them; and the base colours the chunk tree takes from the loaded textures.
#pragma once

#include <vector>

#include "render/terrain_pass.h"
#include "terrain/far_terrain.h"

class Terrain;
class TerrainTextures;

// ---------------------------------------------------------------------------------
// drawFarChunks: every mesh with the shared index list, coloured by its drape or ground
// colours (Unlit, GlLighting through the colour material) or by its CPU-lit colours.
// Enter as a TerrainPass: texturing and depth test on, blending off, GL lighting the
// caller's; leaves them so, colour and material as found. Returns the triangles drawn.
// ---------------------------------------------------------------------------------
int drawFarChunks(const std::vector<FarChunkMesh*>& meshes, Shading shading, bool drape);
// The fog grey over the meshes that have fog, by their fog colours; entered and left as
// the near terrain's fog overlay. Returns the triangles drawn.
int drawFarFogOverlay(const std::vector<FarChunkMesh*>& meshes);

// The mean colour of every ground texture, by index, from its smallest mipmap level
// (grey for none loaded). Leaves the texture binding as found.
std::vector<FarColor> meanTextureColors(const TerrainTextures& textures);
// Every full-grid vertex's colour in the drape's tiles, read at the mipmap level nearest
// one texel a cell; empty without a drape.
std::vector<FarColor> drapeVertexColors(const Terrain& terrain, const TerrainTextures& textures);
