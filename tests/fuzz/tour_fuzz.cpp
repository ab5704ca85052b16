// Fuzz target: the tour reader on arbitrary tour files, and the flight flown through
// what it read with every viewpoint saved: every pose of it finite and upright.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scene/tour.h"

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = makePrivateDir() + "/tour.txt";
    writeFile(path, data, size);
    Tour tour;
    std::vector<std::string> problems;
    if (!readTour(path, tour, problems)) return 0;
    // Long tours are sampled finely: the fuzzer's time goes to the reader instead.
    double seconds = 0;
    for (const TourKeyframe& keyframe : tour.keyframes) seconds += keyframe.seconds + keyframe.hold;
    if (seconds > 60) return 0;
    Viewpoints viewpoints;
    for (int n = 1; n <= ViewpointCount; ++n) viewpoints[n] = CameraPose{{float(n), 5, float(-n)}, {0, 0, -1}, {0, 1, 0}};
    Flight flight;
    if (!flyTour(tour, viewpoints, [](float, float) { return 0.0f; }, flight, problems)) return 0;
    for (const FlightPose& pose : flight.poses) {
        CameraPose upright = pose.pose;
        if (!finite(pose.pose.position) || !finite(pose.pose.forward) || !makeUpright(upright)) std::abort();
    }
    return 0;
}
