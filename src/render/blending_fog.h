// The blending fog: per-vertex visibility from the distance, the fog balls and the fog
// slabs, and the grey overlay drawn over the visible cells with it.
#pragma once

#include "camera/vec3.h"

class Terrain;
struct Frustum;

void computeFogFactors(Terrain& terrain, Vec3 camera, float clipDistance);
void applyFogSpheres(Terrain& terrain, Vec3 camera, const Frustum& frustum);
void applyFogLayers(Terrain& terrain, Vec3 camera);
void drawFogOverlay(Terrain& terrain);
