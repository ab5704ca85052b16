// A path file's poses and the built-in loop's stand level; a recorded flight keeps the
// poses the viewer flew.
#include "paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "format/tour_file.h"
#include "scene/flight.h"
#include "scene/tour.h"
#include "scene/viewpoints.h"
#include "terrain/terrain.h"

namespace flythrough {

namespace {

// A camera at the position looking along the unit direction, with the right direction
// horizontal.
CameraPose levelPose(Vec3 position, Vec3 forward) {
    Vec3 right = normalize(cross(forward, {0, 1, 0}));
    return {position, forward, cross(right, forward)};
}

// The first line of the file that is not empty or a comment: its number, its first
// word and how many words it holds; and whether a flight's header came before it.
struct FirstLine {
    int number = 0;  // 0: none
    std::string firstWord;
    size_t words = 0;
    bool flightHeader = false;
};

FirstLine firstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    FirstLine first;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.rfind("# kvarel flight", 0) == 0 || line.rfind("\xEF\xBB\xBF# kvarel flight", 0) == 0)
            first.flightHeader = true;
        std::istringstream words(line.substr(0, line.find('#')));
        for (std::string word; words >> word; ++first.words)
            if (first.words == 0) first.firstWord = word;
        if (first.words > 0) {
            first.number = number;
            return first;
        }
    }
    return first;
}

bool isTourKeyword(const std::string& word) { return word == "light" || word == "viewpoint" || word == "pose"; }

// A tour flown over the terrain; its light, or the viewer's turning light without one.
bool readTourPath(const std::string& file, const Terrain& terrain, const std::string& viewpointsPath,
                  std::vector<Pose>& path) {
    Tour tour;
    Viewpoints viewpoints;
    Flight flight;
    std::vector<std::string> problems;
    bool read = readTour(file, tour, problems) && readViewpoints(viewpointsPath, viewpoints, problems) &&
                flyTour(tour, viewpoints, [&](float x, float z) { return terrain.terrainHeightAt(x, z); }, flight,
                        problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "kvarel-bench: %s\n", problem.c_str());
    if (!read) return false;
    for (const FlightPose& pose : flight.poses) {
        double seconds = pose.time - flight.poses.front().time;
        float light = tour.lightSet ? pose.state.lightAngle : float(std::fmod(120 + 30 * seconds, 360.0));
        path.push_back({pose.pose, light});
    }
    return true;
}

// A flight the viewer recorded; the light at each pose is the recorded one, or in an
// older flight where the viewer's own turning light stands that long after its start
// at 120 degrees.
bool readFlightPath(const std::string& file, std::vector<Pose>& path) {
    Flight flight;
    std::vector<std::string> problems;
    bool read = readFlight(file, flight, problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "kvarel-bench: %s\n", problem.c_str());
    for (const FlightPose& pose : flight.poses) {
        double seconds = pose.time - flight.poses.front().time;
        float light = flight.carriesState ? pose.state.lightAngle : float(std::fmod(120 + 30 * seconds, 360.0));
        path.push_back({pose.pose, light});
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

std::vector<Pose> horizonPath(const Terrain& terrain, int count) {
    const float Pi = 3.14159265f;
    const float side = std::min(terrain.worldSizeX, terrain.worldSizeZ);
    const float radius = side / 3;
    float top = 0;
    for (int i = 0; i < 64; i++)
        for (int j = 0; j < 64; j++)
            top = std::max(top, terrain.terrainHeightAt((i / 63.0f - 0.5f) * terrain.worldSizeX,
                                                        (j / 63.0f - 0.5f) * terrain.worldSizeZ));
    const float height = top + 0.2f * std::hypot(terrain.worldSizeX, terrain.worldSizeZ);
    std::vector<Pose> path;
    for (int i = 0; i < count; ++i) {
        const float u = float(i) / float(count);
        const float angle = 2 * Pi * u;
        const Vec3 position{radius * std::cos(angle), height, radius * std::sin(angle)};
        // Towards the opposite edge's ground: the whole terrain lies ahead and below.
        const Vec3 target{-0.5f * side * std::cos(angle), top * 0.5f, -0.5f * side * std::sin(angle)};
        path.push_back({levelPose(position, normalize(target - position)), 360 * u});
    }
    return path;
}

// A path file: a tour (its first word light, viewpoint or pose), a recorded flight (ten
// numbers a line and more, see scene/flight.h), or one pose a line as "x y z fx fy fz
// [light-degrees]"; # starts a comment. The choice is printed; a first line of any
// other count is refused with the file and the line.
bool readPath(const std::string& file, const Terrain& terrain, const std::string& viewpointsPath,
              std::vector<Pose>& path) {
    const FirstLine first = firstLine(file);
    const std::string where = file + ":" + std::to_string(first.number);
    if (isTourKeyword(first.firstWord)) {
        std::fprintf(stderr, "kvarel-bench: %s: read as a tour\n", file.c_str());
        return readTourPath(file, terrain, viewpointsPath, path);
    }
    if (first.words >= 10 || (first.words == 7 && first.flightHeader)) {
        std::fprintf(stderr, "kvarel-bench: %s: read as a recorded flight\n", file.c_str());
        return readFlightPath(file, path);
    }
    if (first.words != 6 && first.words != 7) {
        if (first.number == 0) std::fprintf(stderr, "kvarel-bench: %s: no poses in it\n", file.c_str());
        else
            std::fprintf(stderr, "kvarel-bench: %s: %zu fields, neither a path's 6 or 7 nor a flight's 10\n",
                         where.c_str(), first.words);
        return false;
    }
    std::fprintf(stderr, "kvarel-bench: %s: read as a path of x y z fx fy fz [light-degrees] lines\n", file.c_str());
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
