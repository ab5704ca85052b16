// Camera poses as viewpoints and flights keep them: where the eye is, where it looks
// and which way is up. A pose is upright as the camera's own always are: the view of
// unit length, up perpendicular to it and never pointing down, the right direction
// they span horizontal.
#pragma once

#include "camera/camera.h"

struct CameraPose {
    Vec3 position;
    Vec3 forward;
    Vec3 up;
};

// Equal bit for bit, field by field.
bool samePose(const CameraPose& a, const CameraPose& b);

CameraPose poseOf(const Camera& camera);

// Puts the camera at an upright pose and loads its view; `right` follows from the view
// and up, made exactly horizontal. Marks the camera changed when the pose is new.
void placeCamera(Camera& camera, const CameraPose& pose);

// Makes a pose upright: one that is so already (within 1e-3, as the camera's own are
// after any flight) stays bit for bit; any other keeps its position and view and gets
// the up of an upright camera looking that way, which for a view straight up or down
// is the given up laid across it. False when there is none: a view of length 0, or a
// vertical view with an up along it.
bool makeUpright(CameraPose& pose);

// The pose a fraction `amount` of the way from a (0) to b (1), both upright: the
// position along the straight line, the heading turning the shorter way round and the
// pitch evenly. Both ends are returned exactly, and so is a when both are the same.
// An upright pose's view as two angles in radians: the heading of its right direction
// about the vertical (0 for +x) and the pitch above the horizontal; and the upright
// view of two such angles, which never rolls.
struct PoseAngles {
    float yaw;
    float pitch;
};
PoseAngles poseAngles(const CameraPose& pose);
void orientPose(CameraPose& pose, PoseAngles angles);
// The turn from one heading to another the shorter way round, -pi ... pi.
float shorterTurn(float from, float to);

CameraPose blendPoses(const CameraPose& a, const CameraPose& b, float amount);
