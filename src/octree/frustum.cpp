#include "octree/frustum.h"

#include <cmath>

#include "platform/gl.h"

namespace {

float planeValue(const float* plane, float x, float y, float z) {
    return plane[0] * x + plane[1] * y + plane[2] * z + plane[3];
}

// How many of the cube's eight corners lie strictly on the kept side of the plane.
int cornersInFront(const float* plane, float x, float y, float z, float h) {
    int count = 0;
    for (int corner = 0; corner < 8; ++corner) {
        float cx = (corner & 1) ? x + h : x - h;
        float cy = (corner & 2) ? y + h : y - h;
        float cz = (corner & 4) ? z + h : z - h;
        if (planeValue(plane, cx, cy, cz) > 0) ++count;
    }
    return count;
}

}  // namespace

void Frustum::extractPlanes() {
    float projection[16];
    float modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    extractPlanesFrom(projection, modelview);
}

// Both matrices in OpenGL column order; the planes are combinations of the rows of
// projection x modelview.
void Frustum::extractPlanesFrom(const float* projection, const float* modelview) {
    const float* p = projection;
    const float* m = modelview;
    float q[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            q[4 * i + j] = m[4 * i] * p[j] + m[4 * i + 1] * p[4 + j] + m[4 * i + 2] * p[8 + j] +
                           m[4 * i + 3] * p[12 + j];
        }
    }

    // Row r of q paired with row 3: sign -1 for right, top and far, +1 for the others.
    const int rows[6] = {0, 0, 1, 1, 2, 2};
    const float signs[6] = {-1, 1, 1, -1, -1, 1};
    for (int k = 0; k < 6; ++k) {
        float* plane = planes[k];
        for (int c = 0; c < 4; ++c) plane[c] = q[4 * c + 3] + signs[k] * q[4 * c + rows[k]];
        float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        for (int c = 0; c < 4; ++c) plane[c] /= length;
    }
}

bool Frustum::sphereVisible(float x, float y, float z, float radius) const {
    for (const float* plane : planes) {
        if (planeValue(plane, x, y, z) <= -radius) return false;
    }
    return true;
}

// Conservative: a cube near a corner of the frustum may pass without being in view.
bool Frustum::cubeVisible(float x, float y, float z, float half) const {
    for (const float* plane : planes) {
        if (cornersInFront(plane, x, y, z, half) == 0) return false;
    }
    return true;
}

CubeVisibility Frustum::classifyCube(float x, float y, float z, float half) const {
    bool whollyInside = true;
    for (const float* plane : planes) {
        int inFront = cornersInFront(plane, x, y, z, half);
        if (inFront == 0) return CubeVisibility::Outside;
        if (inFront < 8) whollyInside = false;
    }
    return whollyInside ? CubeVisibility::Inside : CubeVisibility::Partly;
}

// Only the corner farthest along each plane's normal needs testing: when even it lies
// behind the plane, the whole box does.
bool Frustum::boxVisible(const float* lowest, const float* highest) const {
    for (const float* plane : planes) {
        float x = plane[0] > 0 ? highest[0] : lowest[0];
        float y = plane[1] > 0 ? highest[1] : lowest[1];
        float z = plane[2] > 0 ? highest[2] : lowest[2];
        if (planeValue(plane, x, y, z) <= 0) return false;
    }
    return true;
}
