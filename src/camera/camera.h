// The Camera: a free-flying eye with mouse look that never rolls, moved by held keys
// and mouse buttons and turned by the mouse and four keys.
#pragma once

#include "camera/vec3.h"

class Camera {
public:
    Vec3 position;
    Vec3 forward;
    Vec3 up;
    Vec3 right;
    bool changed = true;  // the view changed in this frame

    Camera();  // start pose; puts the cursor at the screen centre
    void reset();
    void update(float fps);
    void move(float a, float b, float c);
    void turn(float yaw, float pitch);
    void lookAt() const;
};
