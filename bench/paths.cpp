// A path file's poses and the built-in loop's stand level; a recorded flight keeps the
// poses the viewer flew.
#include "paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "scene/flight.h"
#include "terrain/terrain.h"

namespace flythrough {

namespace {

// A camera at the position looking along the unit direction, with the right direction
// horizontal.
CameraPose levelPose(Vec3 position, Vec3 forward) {
    Vec3 right = normalize(cross(forward, {0, 1, 0}));
    return {position, forward, cross(right, forward)};
}

// The number of words on the first line of the file that is not empty or a comment.
size_t firstLineWords(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        size_t count = 0;
        for (std::string word; words >> word;) ++count;
        if (count > 0) return count;
    }
    return 0;
}

// A flight the viewer recorded; the light at each pose is where the viewer's own
// turning light stands that long after its start at 120 degrees.
bool readFlightPath(const std::string& file, std::vector<Pose>& path) {
    Flight flight;
    std::vector<std::string> problems;
    bool read = readFlight(file, flight, problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "kvarel-bench: %s\n", problem.c_str());
    for (const FlightPose& pose : flight.poses) {
        double seconds = pose.time - flight.poses.front().time;
        path.push_back({pose.pose, float(std::fmod(120 + 30 * seconds, 360.0))});
    }
    return read;
}

}  // namespace

// ---------------------------------------------------------------------------------
// The built-in path: one loop around the centre at 0.3 of the smaller world size,
// three units above the ground, heading along the loop with the view swinging 30
// degrees in and out and tilting between near ground and the horizon; the light
// turns once around during the loop.
// ---------------------------------------------------------------------------------
std::vector<Pose> builtInPath(const Terrain& terrain, int count) {
    const float Pi = 3.14159265f;
    float radius = 0.3f * std::min(terrain.worldSizeX, terrain.worldSizeZ);
    std::vector<Pose> path;
    for (int i = 0; i < count; ++i) {
        float u = float(i) / float(count);
        float angle = 2 * Pi * u;
        Vec3 position{radius * std::cos(angle), 0, radius * std::sin(angle)};
        position.y = terrain.terrainHeightAt(position.x, position.z) + 3;
        float heading = angle + Pi / 2 + 0.52f * std::sin(4 * Pi * u);
        float pitch = -0.05f - 0.15f * (1 + std::sin(6 * Pi * u));
        Vec3 forward{std::cos(heading) * std::cos(pitch), std::sin(pitch), std::sin(heading) * std::cos(pitch)};
        path.push_back({levelPose(position, forward), 360 * u});
    }
    return path;
}

// A path file: a recorded flight (ten numbers a line, see scene/flight.h), or one pose
// a line as "x y z fx fy fz [light-degrees]"; # starts a comment.
bool readPath(const std::string& file, std::vector<Pose>& path) {
    if (firstLineWords(file) == 10) return readFlightPath(file, path);
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        Vec3 position, forward;
        float lightAngle = 0;
        std::istringstream fields(line);
        if (!(fields >> position.x >> position.y >> position.z >> forward.x >> forward.y >> forward.z)) continue;
        fields >> lightAngle;
        path.push_back({levelPose(position, normalize(forward)), lightAngle});
    }
    return !path.empty();
}

}  // namespace flythrough
