/*
 * Builds each matrix in a local array, four values per column, then copies it out.
 */
#include "common/view_matrix.h"

#include <cmath>

void perspectiveMatrix(float matrix[16], double fovyDegrees, double aspect, double near, double far) {
    const double pi = 3.14159265358979323846;
    const double f = 1.0 / std::tan(fovyDegrees * 0.5 * pi / 180.0);
    // The -1 makes w equal to -z, so depth runs from -1 at near to 1 at far: with near 1 and far
    // 3, z = -3 gives 3 / 3.
    const double m[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1,
                          0, 0, 2 * far * near / (near - far), 0};
    for (int i = 0; i < 16; ++i) matrix[i] = static_cast<float>(m[i]);
}

void lookAtMatrix(float matrix[16], Vec3 eye, Vec3 centre, Vec3 up) {
    Vec3 forward = normalize(centre - eye);
    Vec3 side = normalize(cross(forward, up));
    Vec3 trueUp = cross(side, forward);
    // The last column moves the eye to the origin.
    const float m[16] = {side.x, trueUp.x, -forward.x, 0, side.y, trueUp.y, -forward.y, 0,
                         side.z, trueUp.z, -forward.z, 0,
                         -dot(side, eye), -dot(trueUp, eye), dot(forward, eye), 1};
    for (int i = 0; i < 16; ++i) matrix[i] = m[i];
}
