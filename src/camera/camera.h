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
    float speed = 5;      // units a second; Shift moves at a fifth of it
    bool changed = true;  // the view changed in this frame

    Camera();  // at the start pose
    // The pose reset() returns to: the eye, and a view of unit length that up and right
    // follow from upright, right horizontal. A vertical view keeps the right of a view
    // along -z.
    void setStart(Vec3 position, Vec3 forward);
    void reset();
    // One frame: R's press first, then the held keys and the cursor's offset.
    void update(const InputSnapshot& input, bool resetPressed, float fps);
    void move(float a, float b, float c);
    void turn(float yaw, float pitch);
    void lookAt() const;  // loads the view into GL's modelview matrix

private:
    Vec3 startPosition_ = {0, 0, 8};
    Vec3 startForward_ = {0, 0, -1};
    Vec3 startUp_ = {0, 1, 0};
    Vec3 startRight_ = {1, 0, 0};
};
