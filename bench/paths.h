// The camera paths kvarel-bench flies: its built-in loop, a path file of poses, or a
// flight the viewer recorded.
#pragma once

#include <string>
#include <vector>

#include "camera/camera_pose.h"

class Terrain;

namespace flythrough {

struct Pose {
    CameraPose camera;
    float lightAngle;
};

// One loop around the centre with `count` poses.
std::vector<Pose> builtInPath(const Terrain& terrain, int count);
// One loop over the terrain at a fifth of its diagonal above its highest ground, a third
// of its side from the centre, looking past the centre to the far edge.
std::vector<Pose> horizonPath(const Terrain& terrain, int count);
// A path file, a recorded flight or a tour, whose viewpoints come from viewpointsPath;
// false, with the reason on standard error, when it holds no pose.
bool readPath(const std::string& file, const Terrain& terrain, const std::string& viewpointsPath,
              std::vector<Pose>& path);

}  // namespace flythrough
