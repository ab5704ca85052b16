// Tours: keyframes with their times, a clamped cubic spline in time through them for
// every channel of the pose, and the samples of the flight.

#include "scene/tour.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>

namespace {

const int Channels = 5;  // x, y, z, yaw, pitch
using Values = std::array<double, Channels>;

struct PathKey {
    double arrive;  // seconds since the start
    double leave;   // after the hold
    Values values;
    Values slope{};  // d values / d t at the key, 0 at a run's ends
};

Values valuesOf(const CameraPose& pose, double previousYaw, bool first) {
    PoseAngles angles = poseAngles(pose);
    double yaw = first ? angles.yaw : previousYaw + shorterTurn(float(previousYaw), angles.yaw);
    return {pose.position.x, pose.position.y, pose.position.z, yaw, angles.pitch};
}

// The slopes of the run keys[first ... last] that make the cubic pieces between them
// join with continuous second derivatives, at rest at both ends (a tridiagonal system,
// solved by elimination).
void clampedSlopes(std::vector<PathKey>& keys, size_t first, size_t last) {
    if (last - first < 2) return;
    const size_t n = last - first;
    for (int c = 0; c < Channels; ++c) {
        std::vector<double> diagonal(n), upper(n), right(n);
        for (size_t i = 1; i < n; ++i) {
            const PathKey& before = keys[first + i - 1];
            const PathKey& key = keys[first + i];
            const PathKey& after = keys[first + i + 1];
            double h0 = key.arrive - before.leave, h1 = after.arrive - key.leave;
            double lower = 1 / h0;
            diagonal[i] = 2 * (1 / h0 + 1 / h1);
            upper[i] = 1 / h1;
            right[i] = 3 * ((key.values[c] - before.values[c]) / (h0 * h0) +
                            (after.values[c] - key.values[c]) / (h1 * h1));
            if (i > 1) {
                double factor = lower / diagonal[i - 1];
                diagonal[i] -= factor * upper[i - 1];
                right[i] -= factor * right[i - 1];
            }
        }
        double next = 0;
        for (size_t i = n - 1; i >= 1; --i) {
            next = (right[i] - upper[i] * next) / diagonal[i];
            keys[first + i].slope[c] = next;
        }
    }
}

// The cubic Hermite piece between two keys at time t.
Values between(const PathKey& a, const PathKey& b, double t) {
    double h = b.arrive - a.leave;
    double s = (t - a.leave) / h;
    double s2 = s * s, s3 = s2 * s;
    Values values;
    for (int c = 0; c < Channels; ++c)
        values[c] = (2 * s3 - 3 * s2 + 1) * a.values[c] + (s3 - 2 * s2 + s) * h * a.slope[c] +
                    (-2 * s3 + 3 * s2) * b.values[c] + (s3 - s2) * h * b.slope[c];
    return values;
}

Values valuesAt(const std::vector<PathKey>& keys, double t) {
    if (t <= keys.front().leave) return keys.front().values;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t < keys[i].arrive) return between(keys[i - 1], keys[i], t);
        if (t <= keys[i].leave) return keys[i].values;
    }
    return keys.back().values;
}

CameraPose poseOfValues(const Values& values) {
    CameraPose pose{{float(values[0]), float(values[1]), float(values[2])}, {0, 0, -1}, {0, 1, 0}};
    orientPose(pose, {float(values[3]), float(values[4])});
    return pose;
}

}  // namespace

bool flyTour(const Tour& tour, const Viewpoints& viewpoints, const GroundHeight& ground, Flight& flight,
             std::vector<std::string>& problems) {
    std::vector<PathKey> keys;
    std::vector<CameraPose> keyPoses;
    double time = 0;
    for (const TourKeyframe& keyframe : tour.keyframes) {
        std::optional<CameraPose> pose = keyframe.pose;
        if (keyframe.viewpoint) pose = viewpoints.poses[keyframe.viewpoint - 1];
        if (!pose) {
            problems.push_back(tour.name + (keyframe.lineNumber ? ":" + std::to_string(keyframe.lineNumber) : "") +
                               ": no viewpoint " + std::to_string(keyframe.viewpoint) + " in " + ViewpointsPath);
            continue;
        }
        // A keyframe reached in no time is reached at once: its piece has no length.
        double seconds = keys.empty() || keyframe.seconds > 0 ? keyframe.seconds : 1e-3;
        time += seconds;
        keys.push_back({time, time + keyframe.hold, valuesOf(*pose, keys.empty() ? 0 : keys.back().values[3], keys.empty()), {}});
        keyPoses.push_back(*pose);
        time += keyframe.hold;
    }
    if (keys.empty() || problems.size() > 0) return false;
    // A hold ends a run: the camera comes to rest there and sets off again.
    for (size_t first = 0, last = 1; last < keys.size(); ++last)
        if (keys[last].leave > keys[last].arrive || last + 1 == keys.size()) {
            clampedSlopes(keys, first, last);
            first = last;
        }

    std::vector<double> times;
    const double end = keys.back().leave;
    for (int i = 0; double(i) / TourSamplesPerSecond < end; ++i) times.push_back(double(i) / TourSamplesPerSecond);
    for (const PathKey& key : keys) times.insert(times.end(), {key.arrive, key.leave});
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    flight = Flight();
    flight.name = tour.name;
    flight.carriesState = tour.lightSet;
    flight.keptAboveGround = !ground;
    flight.stateFields = LightAngleField | LightTurningField;
    for (double t : times) {
        // A keyframe's own pose exactly, not its angles' round trip.
        CameraPose pose = poseOfValues(valuesAt(keys, t));
        for (size_t i = 0; i < keys.size(); ++i)
            if (t >= keys[i].arrive && t <= keys[i].leave) pose = keyPoses[i];
        if (ground) pose.position.y = std::max(pose.position.y, ground(pose.position.x, pose.position.z) + 1);
        FlightState state;
        state.lightTurning = false;
        double angle = std::fmod(double(tour.lightAngle) + double(tour.lightRate) * t, 360.0);
        state.lightAngle = float(angle < 0 ? angle + 360 : angle);
        flight.poses.push_back({t, pose, state});
    }
    return true;
}
