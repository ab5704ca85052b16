// The Camera: a free-flying eye with mouse look that never rolls, moved by held keys
// and mouse buttons and turned by the cursor's offset and four keys.
#pragma once

#include "common/vec3.h"
#include "platform/input.h"

class Camera {
public:
    Vec3 position;
    Vec3 forward;
    Vec3 up;
    Vec3 right;
    bool changed = true;  // the view changed in this frame

    Camera();  // start pose
    void reset();
    // One frame: R's press first, then the held keys and the cursor's offset.
    void update(const InputSnapshot& input, bool resetPressed, float fps);
    void move(float a, float b, float c);
    void turn(float yaw, float pitch);
    void lookAt() const;  // loads the view into GL's modelview matrix
};
