// A terrain model a test builds by hand, kept together with the view the passes walk
// and the texture names they bind, as the Scene keeps the three.
#pragma once

#include "terrain/terrain.h"

struct ViewedTerrain : Terrain {
    TerrainView view;
    TerrainTextures textures;
};
