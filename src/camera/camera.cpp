// The Camera: held keys and mouse buttons move it along its own axes, the mouse and
// four keys turn it; yaw about the world's vertical, pitch stopping at the vertical.

#include "camera/camera.h"

#include <cmath>

#include "app/settings.h"
#include "app/shell.h"
#include "platform/gl.h"
#include "platform/platform.h"

namespace {

const float WalkSpeed = 5;        // units per second
const float SlowWalkSpeed = 1;    // with Shift
const float KeyTurnFactor = 0.3f; // key turning per unit of step length
const float MouseTurnFactor = 0.005f;  // turning tangent per pixel of cursor offset
const int ResetKey = 'R';  // consumed

bool down(int key) { return KeyStates[key] != 0; }

// The point the cursor is put back to, the halves rounded toward zero.
void screenCentre(int* x, int* y) {
    *x = DisplaySettings.width / 2;
    *y = DisplaySettings.height / 2;
}

}  // namespace

Camera::Camera() {
    reset();
    changed = true;
    int x, y;
    screenCentre(&x, &y);
    platformSetCursorPos(x, y);
}

void Camera::reset() {
    position = {0, 0, 8};
    forward = {0, 0, -1};
    up = {0, 1, 0};
    right = {1, 0, 0};
}

// ---------------------------------------------------------------------------------
// update: one frame of input. Movement and key turning advance by a step of
// speed / fps; the mouse turns by its offset from the screen centre, where the
// cursor is put back every frame. Marks `changed` when anything moved or turned.
// ---------------------------------------------------------------------------------
void Camera::update(float fps) {
    float d = (down(VkShift) ? SlowWalkSpeed : WalkSpeed) / fps;

    if (down(ResetKey)) {
        reset();
        changed = true;
        KeyStates[ResetKey] = 0;
    }

    bool forwardKey = down(VkUp) || down(VkLButton);
    bool backKey = down(VkDown) || down(VkRButton);
    if (forwardKey) move(0, 0, d);
    if (backKey) move(0, 0, -d);
    if (down(VkHome)) move(0, d, 0);
    if (down(VkEnd)) move(0, -d, 0);
    if (down(VkInsert)) move(d, 0, 0);
    if (down(VkDelete)) move(-d, 0, 0);

    int cursorX, cursorY, centreX, centreY;
    platformGetCursorPos(&cursorX, &cursorY);
    screenCentre(&centreX, &centreY);
    platformSetCursorPos(centreX, centreY);
    float u = (cursorX - centreX) * MouseTurnFactor;
    float v = (cursorY - centreY) * MouseTurnFactor;

    float keyTurn = KeyTurnFactor * d;
    if (down(VkNext)) v -= keyTurn;
    else if (down(VkPrior)) v += keyTurn;
    if (down(VkRight)) u += keyTurn;
    else if (down(VkLeft)) u -= keyTurn;

    if (forwardKey || backKey || down(VkHome) || down(VkEnd) || down(VkInsert) ||
        down(VkDelete) || u != 0 || v != 0)
        changed = true;

    // Screen y grows downwards, so moving the mouse up is a positive pitch. A still
    // mouse and no turning key leave the axes bit for bit as they were.
    if (u != 0 || v != 0) turn(u, -v);
    lookAt();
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
