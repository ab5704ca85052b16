// The view frustum: six normalised clip planes taken from the current matrices, with
// the sphere and cube tests the visibility, the cube display and the fog use.
#pragma once

// Where a cube stands against the frustum.
enum class CubeVisibility { Outside, Partly, Inside };

struct Frustum {
    // Plane i keeps the points with a x + b y + c z + d > 0; order: right, left,
    // bottom, top, far, near.
    float planes[6][4] = {};

    void extractPlanes();  // from GL_PROJECTION_MATRIX and GL_MODELVIEW_MATRIX
    void extractPlanesFrom(const float* projection, const float* modelview);
    bool sphereVisible(float x, float y, float z, float radius) const;
    bool cubeVisible(float x, float y, float z, float half) const;
    CubeVisibility classifyCube(float x, float y, float z, float half) const;
    // An axis-aligned box from its lowest to its highest corner; as conservative as the cube's.
    bool boxVisible(const float* lowest, const float* highest) const;
};
