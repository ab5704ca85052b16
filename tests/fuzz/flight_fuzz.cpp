// Fuzz target: the flight reader on arbitrary flightNN.txt contents, and the poses a
// replay asks of what it read: every one of them finite and upright.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scene/flight.h"

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = makePrivateDir() + "/flight00.txt";
    writeFile(path, data, size);
    Flight flight;
    std::vector<std::string> problems;
    if (!readFlight(path, flight, problems)) return 0;
    const double duration = flight.duration();
    for (double seconds : {-1.0, 0.0, duration / 3, duration / 2, duration, duration + 1}) {
        CameraPose pose = flight.poseAt(seconds);
        CameraPose upright = pose;
        if (!finite(pose.position) || !finite(pose.forward) || !finite(pose.up) || !makeUpright(upright)) std::abort();
    }
    return 0;
}
