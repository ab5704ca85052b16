#include "sky.h"

#include <cmath>
#include <cstdio>

#include "format/sky_box_file.h"
#include "noise.h"

namespace {

// Clear sky from a deep zenith to a pale horizon, hazy below the horizon, with
// clouds on a far horizontal plane thinning out towards the horizon.
Colour skyColour(Direction d)
{
    const Colour zenith{0.22, 0.42, 0.78};
    const Colour horizon{0.72, 0.82, 0.92};
    const Colour below{0.58, 0.64, 0.70};
    if (d.y <= 0) return blend(horizon, below, smoothStep(0, 0.35, -d.y));

    Colour sky = blend(horizon, zenith, std::pow(d.y, 0.55));
    double plane = 1 / (d.y + 0.12);
    double cx = d.x * plane, cz = d.z * plane;
    double density = fractalNoise2(cx * 0.9, cz * 0.9, 6, 0.5, 811);
    double cover = smoothStep(0.02, 0.4, density) * smoothStep(0.0, 0.25, d.y);
    double light = 0.5 + 0.5 * smoothStep(-0.2, 0.3, fractalNoise2(cx * 0.9 + 0.35, cz * 0.9 + 0.2, 5, 0.5, 811) - density);
    Colour cloud = blend({0.70, 0.72, 0.78}, {1.0, 1.0, 1.0}, light);
    return blend(sky, cloud, cover * 0.9);
}

Direction along(Direction a, double s, Direction b, double t, Direction c, double u)
{
    return {a.x * s + b.x * t + c.x * u, a.y * s + b.y * t + c.y * u, a.z * s + b.z * t + c.z * u};
}

Direction normalised(Direction d)
{
    double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return {d.x / length, d.y / length, d.z / length};
}

}  // namespace

// The camera looks along -z at the start, so "front" is the face ahead. Looking up
// from the front, the top image's lower edge joins the front image's upper edge;
// looking down, the bottom image's upper edge joins it.
const std::vector<SkyFaceFrame>& skyFaceFrames()
{
    static const std::vector<SkyFaceFrame> frames = {
        {"front", {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        {"right", {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"back", {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {"left", {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"top", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"bottom", {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    return frames;
}

Direction pixelDirection(const SkyFaceFrame& face, int x, int y, int size)
{
    double s = 2.0 * (x + 0.5) / size - 1;
    double t = 1 - 2.0 * (y + 0.5) / size;
    return normalised(along(face.centre, 1, face.right, s, face.up, t));
}

Picture makeSkyFace(const SkyFaceFrame& face, int size)
{
    Picture picture(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Colour c = skyColour(pixelDirection(face, x, y, size));
            picture.set(x, y, c);
        }
    }
    return picture;
}

std::string skyBoxDxf(double halfEdge)
{
    std::vector<SkyBoxFace> faces;
    for (const SkyFaceFrame& frame : skyFaceFrames()) {
        const double signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        SkyBoxFace face;
        face.layer = frame.name + "_jpg";
        for (int corner = 0; corner < 4; ++corner) {
            Direction p = along(frame.centre, halfEdge, frame.right, signs[corner][0] * halfEdge, frame.up,
                                signs[corner][1] * halfEdge);
            face.corners[corner][0] = p.x;
            face.corners[corner][1] = p.y;
            face.corners[corner][2] = p.z;
        }
        faces.push_back(face);
    }
    return skyBoxFileText(faces);
}
