// The text files of viewpoints and flights: one camera pose a line, after a leading
// number (the viewpoint's number, or the time in seconds):
//
//     KEY x y z fx fy fz ux uy uz
//
// position, view direction and up, separated by spaces or tabs. A '#' starts a comment
// to the end of its line; empty lines are left out. Lines end in LF, CR LF or CR alone;
// a UTF-8 byte-order mark before the first line is left out. Numbers are decimal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "camera/camera_pose.h"

struct PoseLine {
    int lineNumber;  // from 1
    double key;
    CameraPose pose;  // upright (makeUpright)
    std::string state;  // the words after "#=" in the line's comment (flight_state.h), if any
};

// What a reader asks of a line beyond being one, given the lines kept before it: the
// reason it is refused, or nothing.
using PoseLineCheck = std::function<std::string(const PoseLine& line, const std::vector<PoseLine>& before)>;

// Reads every pose line of the file. A damaged line (not ten numbers, a number out of
// range, no upright camera, refused by the check) is left out with one line in
// `problems`: "PATH:LINE: reason (line skipped)". False, with no problem added and the
// reason "PATH: cannot be read: WHY" (the system's reason), when the file cannot be opened or is no regular file.
bool readPoseLines(const std::string& path, const PoseLineCheck& check, std::vector<PoseLine>& lines,
                   std::vector<std::string>& problems, std::string& reason);

// A whole decimal number ("12", "-0.5", "1e3"); false for anything else, hexadecimal,
// "inf" and "nan" included.
bool readDecimalNumber(const char* word, double* value);

// The nine numbers of a pose with enough digits to read back bit for bit.
std::string poseText(const CameraPose& pose);
