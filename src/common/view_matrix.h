// The perspective and look-at matrices GLU multiplies into the current matrix, filled
// into column-order arrays, for work that has no GL context (the micro-benchmarks).
#pragma once

#include "common/vec3.h"

// gluPerspective(fovyDegrees, aspect, near, far).
void perspectiveMatrix(float matrix[16], double fovyDegrees, double aspect, double near, double far);

// gluLookAt(eye, centre, up): the view from `eye` towards `centre`, `up` turned to be
// square to the line of sight.
void lookAtMatrix(float matrix[16], Vec3 eye, Vec3 centre, Vec3 up);
