// The Camera: held keys and mouse buttons move it along its own axes, the mouse and
// four keys turn it; yaw about the world's vertical, pitch stopping at the vertical.

#include "camera/camera.h"

#include <cmath>

#include "platform/gl.h"

namespace {

const float ShiftSlowdown = 5;     // Shift moves at the speed divided by it
// The keys turn at the pace of a step at the default speed, whatever the speed: a fast
// camera over a large terrain turns no faster.
const float KeyTurnSpeed = 5;
const float KeyTurnFactor = 0.3f; // key turning per unit of that step's length
const float MouseTurnFactor = 0.005f;  // turning tangent per pixel of cursor offset

}  // namespace

Camera::Camera() {
    reset();
    changed = true;
}

void Camera::setStart(Vec3 startPosition, Vec3 startForward) {
    startPosition_ = startPosition;
    startForward_ = startForward;
    startRight_ = normalize({-startForward.z, 0, startForward.x});
    if (length(startRight_) == 0) startRight_ = {1, 0, 0};
    startUp_ = normalize(cross(startRight_, startForward));
}

void Camera::reset() {
    position = startPosition_;
    forward = startForward_;
    up = startUp_;
    right = startRight_;
}

// ---------------------------------------------------------------------------------
// update: one frame of input. Movement advances by a step of speed / fps, key turning
// by one of the default speed's; the cursor offset turns the camera, the caller having put the cursor
// back to the screen centre. Marks `changed` when anything moved or turned.
// ---------------------------------------------------------------------------------
void Camera::update(const InputSnapshot& input, bool resetPressed, float fps) {
    const bool slow = input.held(KeyShift);
    float d = (slow ? speed / ShiftSlowdown : speed) / fps;

    if (resetPressed) {
        reset();
        changed = true;
    }

    // A mouse button moves as its arrow key does.
    bool forwardKey = input.held(KeyUp) || input.held(KeyLButton);
    bool backKey = input.held(KeyDown) || input.held(KeyRButton);
    bool upKey = input.held(KeyHome);
    bool downKey = input.held(KeyEnd);
    bool rightKey = input.held(KeyInsert);
    bool leftKey = input.held(KeyDelete);
    if (forwardKey) move(0, 0, d);
    if (backKey) move(0, 0, -d);
    if (upKey) move(0, d, 0);
    if (downKey) move(0, -d, 0);
    if (rightKey) move(d, 0, 0);
    if (leftKey) move(-d, 0, 0);

    float u = input.cursorOffsetX * MouseTurnFactor;
    float v = input.cursorOffsetY * MouseTurnFactor;

    // Page Down pitches up and wins over Page Up; Right wins over Left.
    float keyTurn = KeyTurnFactor * ((slow ? KeyTurnSpeed / ShiftSlowdown : KeyTurnSpeed) / fps);
    if (input.held(KeyPageDown)) v -= keyTurn;
    else if (input.held(KeyPageUp)) v += keyTurn;
    if (input.held(KeyRight)) u += keyTurn;
    else if (input.held(KeyLeft)) u -= keyTurn;

    if (forwardKey || backKey || upKey || downKey || rightKey || leftKey || u != 0 || v != 0) changed = true;

    // Screen y grows downwards, so moving the mouse up is a positive pitch. A still
    // mouse and no turning key leave the axes bit for bit as they were.
    if (u != 0 || v != 0) turn(u, -v);
}

void Camera::move(float a, float b, float c) {
    position = position + right * a + up * b + forward * c;
}

// ---------------------------------------------------------------------------------
// turn: yaw and pitch are tangents of the turning angles. `right` only ever turns
// about the vertical, so the view never rolls; a pitch that would pass straight up
// or down stops there.
// ---------------------------------------------------------------------------------
void Camera::turn(float yaw, float pitch) {
    float theta = -std::atan(yaw);
    float c = std::cos(theta);
    float s = std::sin(theta);
    forward = normalize({forward.x * c + forward.z * s, forward.y, forward.z * c - forward.x * s});
    right = normalize({right.x * c + right.z * s, right.y, right.z * c - right.x * s});
    up = normalize(cross(right, forward));

    Vec3 before = forward;
    Vec3 step = up * pitch;
    forward = normalize(before + step);
    float stepHorizontal = std::sqrt(step.x * step.x + step.z * step.z);
    float beforeHorizontal = std::sqrt(before.x * before.x + before.z * before.z);
    if (stepHorizontal >= beforeHorizontal) {
        if (before.y > 0 && pitch > 0) forward = {0, 1, 0};
        else if (before.y < 0 && pitch < 0) forward = {0, -1, 0};
    }
    up = normalize(cross(right, forward));
}

void Camera::lookAt() const {
    Vec3 centre = position + forward;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(position.x, position.y, position.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);
}
