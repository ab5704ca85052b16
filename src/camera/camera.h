// The Camera: a free-flying eye with mouse look that never rolls, moved by held keys
// and mouse buttons and turned by the cursor's offset and four keys.
#pragma once

#include "common/vec3.h"

// What moves the camera in one frame: held keys (a mouse button counts as forward or
// back), the reset key's press, and the cursor's offset from the screen centre.
struct CameraInput {
    bool forward = false;      // Up or left button
    bool back = false;         // Down or right button
    bool up = false;           // Home
    bool down = false;         // End
    bool right = false;        // Insert
    bool left = false;         // Delete
    bool turnRight = false;    // Right
    bool turnLeft = false;     // Left
    bool lookDown = false;     // Page Down
    bool lookUp = false;       // Page Up
    bool slow = false;         // Shift
    bool reset = false;        // R, pressed in this frame
    int cursorOffsetX = 0;     // pixels right of the screen centre
    int cursorOffsetY = 0;     // pixels below it
};

class Camera {
public:
    Vec3 position;
    Vec3 forward;
    Vec3 up;
    Vec3 right;
    bool changed = true;  // the view changed in this frame

    Camera();  // start pose
    void reset();
    void update(const CameraInput& input, float fps);
    void move(float a, float b, float c);
    void turn(float yaw, float pitch);
    void lookAt() const;
};
