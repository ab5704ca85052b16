// Viewpoints: up to nine saved camera poses in data/viewpoints.txt (or where the
// shell puts them for a terrain that may not be written), a file of pose
// lines (pose_file.h) whose key is the viewpoint's number, 1 to 9:
//
//     # kvarel viewpoints: number  x y z  fx fy fz  ux uy uz
//     3 12.5 4.25 -30 0.6 -0.2 -0.77 0.12 0.98 -0.16
//
// A later line for the same number counts instead of an earlier one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "camera/camera_pose.h"

const int ViewpointCount = 9;
const char* const ViewpointsPath = "data/viewpoints.txt";

struct Viewpoints {
    std::optional<CameraPose> poses[ViewpointCount];  // viewpoint n at n - 1

    std::optional<CameraPose>& operator[](int number) { return poses[number - 1]; }
};

// Reads the viewpoints that the file holds; damaged lines, and numbers other than
// 1 to 9, are left out with a line each in `problems`. A file that does not exist
// holds none. False, with the reason in `problems`, when something else than a
// regular file stands there or it cannot be opened.
bool readViewpoints(const std::string& path, Viewpoints& viewpoints, std::vector<std::string>& problems);

// Saves `pose` as viewpoint `number`: its line (the last one for that number, which is
// the one that counts) is replaced, or the pose added at the end; every other line
// stays as it was, comments and damaged lines too. A new file starts with a header.
// Written beside the file first and renamed over it: the file is either the old one or
// the whole new one. False, with the reason, when it cannot be read or written.
bool writeViewpoint(const std::string& path, int number, const CameraPose& pose, std::string& error);
