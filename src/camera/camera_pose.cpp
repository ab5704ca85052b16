// Camera poses: upright poses, placing the camera at one, and blending two by heading
// and pitch, which never degenerates (not even half way through a turn about).

#include "camera/camera_pose.h"

#include <cmath>

namespace {

const float UprightTolerance = 1e-3f;
const float NoLength = 1e-6f;  // shorter vectors have no direction worth the name
const float Pi = 3.14159265f;
const Vec3 WorldUp = {0, 1, 0};

bool sameVec(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

Vec3 horizontal(Vec3 v) { return {v.x, 0, v.z}; }

// The camera's right direction for a view and up: their cross product laid flat.
Vec3 rightOf(const CameraPose& pose) { return normalize(horizontal(cross(pose.forward, pose.up))); }

bool isUpright(const CameraPose& pose) {
    return std::fabs(length(pose.forward) - 1) <= UprightTolerance &&
           std::fabs(length(pose.up) - 1) <= UprightTolerance &&
           std::fabs(dot(pose.forward, pose.up)) <= UprightTolerance &&
           std::fabs(cross(pose.forward, pose.up).y) <= UprightTolerance && pose.up.y >= -UprightTolerance;
}

// An upright orientation as two angles: the heading of the right direction about the
// vertical (0 for the start pose's right, +x) and the pitch of the view above the
// horizontal.
struct Heading {
    float yaw;
    float pitch;
};

// The horizontal view direction of a right direction: (1, 0, 0) looks along -z.
Vec3 levelForward(Vec3 right) { return {right.z, 0, -right.x}; }

Heading headingOf(const CameraPose& pose) {
    Vec3 right = rightOf(pose);
    return {std::atan2(right.z, right.x), std::atan2(pose.forward.y, dot(pose.forward, levelForward(right)))};
}

void orient(CameraPose& pose, Heading heading) {
    Vec3 right = {std::cos(heading.yaw), 0, std::sin(heading.yaw)};
    pose.forward = levelForward(right) * std::cos(heading.pitch) + WorldUp * std::sin(heading.pitch);
    pose.up = normalize(cross(right, pose.forward));
}

}  // namespace

float shorterTurn(float from, float to) {
    float turn = std::fmod(to - from, 2 * Pi);
    if (turn > Pi) turn -= 2 * Pi;
    if (turn < -Pi) turn += 2 * Pi;
    return turn;
}

PoseAngles poseAngles(const CameraPose& pose) {
    Heading heading = headingOf(pose);
    return {heading.yaw, heading.pitch};
}

void orientPose(CameraPose& pose, PoseAngles angles) { orient(pose, {angles.yaw, angles.pitch}); }

bool samePose(const CameraPose& a, const CameraPose& b) {
    return sameVec(a.position, b.position) && sameVec(a.forward, b.forward) && sameVec(a.up, b.up);
}

CameraPose poseOf(const Camera& camera) { return {camera.position, camera.forward, camera.up}; }

void placeCamera(Camera& camera, const CameraPose& pose) {
    if (!samePose(poseOf(camera), pose)) camera.changed = true;
    camera.position = pose.position;
    camera.forward = pose.forward;
    camera.up = pose.up;
    camera.right = rightOf(pose);
}

bool makeUpright(CameraPose& pose) {
    if (isUpright(pose)) return true;
    Vec3 forward = normalize(pose.forward);
    // The right direction is horizontal and across the view; only a vertical view
    // leaves it to the up given.
    Vec3 side = {-forward.z, 0, forward.x};
    if (length(side) < NoLength) side = horizontal(cross(forward, pose.up));
    if (length(side) < NoLength) return false;
    pose.forward = forward;
    pose.up = normalize(cross(normalize(side), forward));
    return true;
}

CameraPose blendPoses(const CameraPose& a, const CameraPose& b, float amount) {
    if (amount <= 0 || samePose(a, b)) return a;
    if (amount >= 1) return b;
    Heading from = headingOf(a);
    Heading to = headingOf(b);
    CameraPose pose;
    pose.position = a.position + (b.position - a.position) * amount;
    orient(pose, {from.yaw + shorterTurn(from.yaw, to.yaw) * amount, from.pitch + (to.pitch - from.pitch) * amount});
    return pose;
}
