// Fog factors are the terrain's visibility per vertex: 1 clear, 0 or less only fog.
// The distance step overwrites them; the balls and slabs subtract the fog that the
// camera-to-vertex segment gathers inside them; the overlay blends grey by them.
#include "render/blending_fog.h"

#include <cmath>
#include <vector>

#include "octree/frustum.h"
#include "platform/gl.h"

namespace {

const float DensityStep = 0.001f;

// Whether a span of the row has vertex k on its top edge, right end included.
bool spansReachVertex(const std::vector<CellSpan>& spans, int k) {
    for (const CellSpan& span : spans)
        if (span.first <= k && k <= span.last + 1) return true;
    return false;
}

// Calls visit(vertex index) once for each processed vertex: the top edge of every span
// and the bottom edge of its cells where the next row's spans do not take it over.
template <class Visit>
void forEachProcessedVertex(const Terrain& terrain, const TerrainView& view, Visit visit) {
    const int stride = terrain.cellsX + 1;
    for (int row = 0; row < terrain.cellsZ; ++row) {
        const bool lastRow = row + 1 == terrain.cellsZ;
        for (const CellSpan& span : view.rowSpans[row]) {
            for (int k = span.first; k <= span.last + 1; ++k) {
                visit(row * stride + k);
                if (lastRow || !spansReachVertex(view.rowSpans[row + 1], k))
                    visit((row + 1) * stride + k);
            }
        }
    }
}

// What one ball contributes, worked out once per call.
struct BallTerms {
    Vec3 offset;  // camera minus centre
    float c;      // |offset|^2 - radius^2
    float density;
};

// Fog gathered inside the ball by the segment camera + t D, t in 0 ... 1, a = |D|^2.
float ballFog(const BallTerms& ball, Vec3 d, float a, float distance) {
    float b = 2.0f * dot(d, ball.offset);
    float discriminant = b * b - 4.0f * a * ball.c;
    if (!(discriminant > 0.0f)) return 0.0f;
    float s = std::sqrt(discriminant);
    float t1 = (-b - s) / (2.0f * a);
    float t2 = (s - b) / (2.0f * a);
    if ((t1 > 1.0f && t2 > 1.0f) || (t1 < 0.0f && t2 < 0.0f)) return 0.0f;
    if (t2 > 1.0f) t2 = 1.0f;
    if (t1 < 0.0f) t1 = 0.0f;
    return std::fabs(t2 - t1) * distance * ball.density;
}

void applyDensityKeys(FogSphere& ball, FogDensityKeys keys) {
    if (keys.denser) ball.density += DensityStep;
    if (keys.thinner) ball.density -= DensityStep;
}

// A plane (n, d) scaled so that camera + s D meets it at s = 1 / (scaled . D).
Vec3 scaledPlaneNormal(const float* plane, Vec3 camera) {
    Vec3 n{plane[0], plane[1], plane[2]};
    float h = -dot(n, camera) - plane[3];
    return {n.x / h, n.y / h, n.z / h};
}

struct SlabTerms {
    Vec3 lower;
    Vec3 upper;
    float density;
};

// NaN falls through both comparisons: it stays NaN here and counts as 0 below.
float atMostOne(float value) { return value > 1.0f ? 1.0f : value; }
float positivePart(float value) { return value > 0.0f ? value : 0.0f; }

float slabFog(const SlabTerms& slab, Vec3 d, float distance) {
    float v = atMostOne(1.0f / dot(slab.lower, d));
    float w = atMostOne(1.0f / dot(slab.upper, d));
    return distance * std::fabs(positivePart(w) - positivePart(v)) * slab.density;
}

struct GlOverlaySink {
    const Terrain& terrain;
    int row;

    void beginStrip() { glBegin(GL_TRIANGLE_STRIP); }
    void endStrip() { glEnd(); }
    void pair(int column) {
        int top = row * (terrain.cellsX + 1) + column;
        sendVertex(top);
        sendVertex(top + terrain.cellsX + 1);
    }
    void sendVertex(int index) {
        glColor4f(FogGrey, FogGrey, FogGrey, terrain.fogFactors[index]);
        glVertex3fv(&terrain.vertices[index].x);
    }
};

}  // namespace

FogMode nextFogMode(FogMode mode) {
    switch (mode) {
    case FogMode::None: return FogMode::OpenGl;
    case FogMode::OpenGl: return FogMode::Blending;
    case FogMode::Blending: break;
    }
    return FogMode::None;
}

// Full visibility up to clipDistance / sqrt(2), then falling to 0 at clipDistance.
void computeFogFactors(Terrain& terrain, const TerrainView& view, Vec3 camera, float clipDistance) {
    const float inverse = 1.0f / clipDistance;
    forEachProcessedVertex(terrain, view, [&](int i) {
        Vec3 d = terrain.vertices[i] - camera;
        float q = 1.0f - (dot(d, d) * inverse) * inverse;
        terrain.fogFactors[i] = q >= 0.5f ? 1.0f : 2.0f * q;
    });
}

// Balls outside the frustum are dropped before the vertex loop and cost nothing.
void applyFogSpheres(Terrain& terrain, const TerrainView& view, Vec3 camera, const Frustum& frustum,
                     FogDensityKeys keys) {
    if (terrain.fogSpheres.empty()) return;
    applyDensityKeys(terrain.fogSpheres.front(), keys);
    // Kept from call to call so that the frames do not allocate.
    static std::vector<BallTerms> visibleBalls;
    visibleBalls.clear();
    for (const FogSphere& ball : terrain.fogSpheres) {
        if (!frustum.sphereVisible(ball.x, ball.y, ball.z, ball.radius)) continue;
        Vec3 offset = camera - Vec3{ball.x, ball.y, ball.z};
        visibleBalls.push_back({offset, dot(offset, offset) - ball.radius * ball.radius,
                                ball.density});
    }
    if (visibleBalls.empty()) return;
    forEachProcessedVertex(terrain, view, [&](int i) {
        Vec3 d = terrain.vertices[i] - camera;
        float a = dot(d, d);
        float distance = std::sqrt(a);
        for (const BallTerms& ball : visibleBalls) terrain.fogFactors[i] -= ballFog(ball, d, a, distance);
    });
}

void applyFogLayers(Terrain& terrain, const TerrainView& view, Vec3 camera) {
    if (terrain.fogLayers.empty()) return;
    static std::vector<SlabTerms> slabs;  // kept from call to call, as for the balls
    slabs.clear();
    for (const FogLayer& layer : terrain.fogLayers)
        slabs.push_back({scaledPlaneNormal(layer.lowerPlane, camera),
                         scaledPlaneNormal(layer.upperPlane, camera), layer.density});
    forEachProcessedVertex(terrain, view, [&](int i) {
        Vec3 d = terrain.vertices[i] - camera;
        float distance = length(d);
        for (const SlabTerms& slab : slabs) terrain.fogFactors[i] -= slabFog(slab, d, distance);
    });
}

// Fragment = fog grey x (1 - factor) + terrain x factor; GL clamps the factor to 0 ... 1.
void drawFogOverlay(const Terrain& terrain, TerrainView& view) {
    glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    glEnable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    for (int row = 0; row < terrain.cellsZ; ++row) {
        GlOverlaySink sink{terrain, row};
        view.trianglesDrawn += walkFogOverlayRow(terrain, view, row, sink);
    }
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}
