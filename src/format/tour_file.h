// Tour files: keyframes the camera flies through, each a saved viewpoint or a whole
// pose with the seconds to reach it and an optional hold, and the light of the tour.
//
//     # kvarel tour
//     light 120 15                                 degrees, then degrees a second (optional)
//     viewpoint 1 0 2                              number, seconds to reach it, hold
//     pose 10 8 -30  0.6 -0.2 -0.77  0 1 0  6      x y z  fx fy fz  ux uy uz, seconds [hold]
//     viewpoint 3 5
//
// '#' starts a comment; empty lines are left out. The first keyframe is reached after
// its seconds from the start, standing there until then.
#pragma once

#include <string>
#include <vector>

#include "camera/camera_pose.h"

struct TourKeyframe {
    int lineNumber;  // from 1; 0 for a shorthand's
    int viewpoint;   // 1 ... 9, or 0 for the pose given
    CameraPose pose; // upright (makeUpright) when given
    double seconds;  // to reach it from the previous keyframe's end of hold
    double hold;     // seconds it stands there
};

struct Tour {
    std::string name;  // the file, or the shorthand
    std::vector<TourKeyframe> keyframes;
    bool lightSet = false;
    float lightAngle = 120;  // degrees, at the start
    float lightRate = 0;     // degrees a second
};

// Reads a tour file. A damaged line is left out with "PATH:LINE: reason (line skipped)"
// in `problems`. False, with the reason as the last problem, when the file cannot be
// read or holds no keyframe.
bool readTour(const std::string& path, Tour& tour, std::vector<std::string>& problems);

// The shorthand "1,3,5,2": those viewpoints, `secondsPerLeg` apart. False with the
// reason when it is no such list.
bool readTourShorthand(const std::string& text, double secondsPerLeg, Tour& tour, std::string& reason);
