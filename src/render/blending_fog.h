// The blending fog: per-vertex visibility from the distance, the fog balls and the fog
// slabs, and the grey overlay drawn over the visible cells with it.
#pragma once

#include "common/vec3.h"
#include "terrain/terrain.h"

struct Frustum;

// Which fog a frame draws: none, OpenGL's per-fragment fog, or this blending fog. F
// steps through them in this order.
enum class FogMode { None, OpenGl, Blending };
FogMode nextFogMode(FogMode mode);

// The three steps process the top edge of every span's cells including its right end,
// and the bottom edge wherever no span of the next row reaches it (for the last row its
// whole bottom edge), so that every corner of a drawn cell gets a fresh factor.
void computeFogFactors(Terrain& terrain, const TerrainView& view, Vec3 camera, float clipDistance);
// W held with numeric-pad + or -: the first ball's density steps up or down first.
struct FogDensityKeys {
    bool denser = false;
    bool thinner = false;
};
void applyFogSpheres(Terrain& terrain, const TerrainView& view, Vec3 camera, const Frustum& frustum,
                     FogDensityKeys keys);
void applyFogLayers(Terrain& terrain, const TerrainView& view, Vec3 camera);
// Enters with texturing on and blending off; leaves the same, the blend function set to
// (ONE_MINUS_SRC_ALPHA, SRC_ALPHA) and the current colour the last vertex's grey.
void drawFogOverlay(const Terrain& terrain, TerrainView& view);

// The grey of the fog overlay, which is also the clear colour and the OpenGL fog's.
const float FogGrey = 0.6f;

// A cell is left out of the overlay when all four corner factors exceed this.
const float ClearFogFactor = 0.999f;

// The overlay's strips for the spans of one row, handed to a sink with beginStrip(),
// pair(column) and endStrip(); returns the triangles they make. Clear cells break the
// strips, so the clear area near the camera costs nothing.
template <class Sink>
int walkFogOverlayRow(const Terrain& terrain, const TerrainView& view, int row, Sink& sink) {
    const int stride = terrain.cellsX + 1;
    const float* top = terrain.fogFactors + row * stride;
    const float* bottom = top + stride;
    auto edgeClear = [&](int k) { return top[k] > ClearFogFactor && bottom[k] > ClearFogFactor; };
    int triangles = 0;
    for (const CellSpan& span : view.rowSpans[row]) {
        int k = span.first;
        bool open = true;
        sink.beginStrip();
        while (k <= span.last) {
            if (!edgeClear(k) || !edgeClear(k + 1)) {
                sink.pair(k);
                triangles += 2;
                ++k;
                continue;
            }
            sink.pair(k);
            sink.endStrip();
            open = false;
            ++k;
            while (k <= span.last && edgeClear(k + 1)) ++k;
            if (k > span.last) break;
            sink.beginStrip();
            open = true;
            sink.pair(k);
            triangles += 2;
            ++k;
        }
        if (open) {
            sink.pair(span.last + 1);
            sink.endStrip();
        }
    }
    return triangles;
}
