// The text files of viewpoints and flights: one camera pose a line, after a leading
// number (the viewpoint's number, or the time in seconds):
//
//     KEY x y z fx fy fz ux uy uz
//
// position, view direction and up, separated by spaces or tabs. A '#' starts a comment
// to the end of its line; empty lines are left out.
#pragma once

#include <string>
#include <vector>

#include "camera/camera_pose.h"

struct PoseLine {
    int lineNumber;  // from 1
    double key;
    CameraPose pose;  // upright (makeUpright)
};

// Reads every pose line of the file. A damaged line (not ten numbers, a number out of
// range, no upright camera) is left out with one line in `problems`:
// "PATH:LINE: reason (line skipped)". False, with no problem added, when the file
// cannot be opened or is no regular file.
bool readPoseLines(const std::string& path, std::vector<PoseLine>& lines, std::vector<std::string>& problems);

// The nine numbers of a pose with enough digits to read back bit for bit.
std::string poseText(const CameraPose& pose);

// Adds "PATH:LINE: reason (line skipped)" to the problems.
void reportSkippedLine(std::vector<std::string>& problems, const std::string& path, int lineNumber,
                       const std::string& reason);
