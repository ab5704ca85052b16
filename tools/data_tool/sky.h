// The sky box of the default data set: six face images computed from their view
// directions, so that neighbouring edges meet without a seam, and the DXF model.
#pragma once

#include <string>
#include <vector>

#include "image_files.h"

struct Direction {
    double x, y, z;
};

// One face of the box as seen from its centre: the direction to the middle of the
// face and the directions of the image's right and up edges.
struct SkyFaceFrame {
    std::string name;  // the image is name + ".jpg", its layer name + "_jpg"
    Direction centre;
    Direction right;
    Direction up;
};

const std::vector<SkyFaceFrame>& skyFaceFrames();

// The view direction through the middle of pixel (x, y) of a face image of
// `size` pixels, rows counted from the top.
Direction pixelDirection(const SkyFaceFrame& face, int x, int y, int size);

Picture makeSkyFace(const SkyFaceFrame& face, int size);

// One 3DFACE per face, corners bottom-left, bottom-right, top-right, top-left as
// seen from inside, at `halfEdge` from the centre along each axis.
std::string skyBoxDxf(double halfEdge);
