// Flights: reading a flight file, the pose at any time of it, and recording one.

#include "scene/flight.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "format/pose_file.h"

namespace {

const char* const FlightHeader = "# kvarel flight: time  x y z  fx fy fz  ux uy uz\n";

// Pads to two digits but does not cut longer numbers: 7 gives flight07.txt, 100 gives
// flight100.txt. The buffer has room for five digits.
std::string flightName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "flight%02d.txt", n);
    return name;
}

}  // namespace

double Flight::duration() const { return poses.empty() ? 0 : poses.back().time - poses.front().time; }

// Seconds count from the first pose, whatever time that carries; outside the flight the nearest
// end pose is held. The flight must not be empty and its poses must be in time order for the
// binary search.
CameraPose Flight::poseAt(double seconds) const {
    double time = poses.front().time + seconds;
    // Finds the first pose strictly later than the time. Among poses with equal times the last
    // becomes the earlier neighbour, so the division below is never by zero. Between poses at 10.0
    // and 10.5, 10.2 blends by 0.4.
    auto later = std::upper_bound(poses.begin(), poses.end(), time,
                                  [](double t, const FlightPose& pose) { return t < pose.time; });
    if (later == poses.begin()) return poses.front().pose;
    if (later == poses.end()) return poses.back().pose;
    const FlightPose& before = *(later - 1);
    return blendPoses(before.pose, later->pose, float((time - before.time) / (later->time - before.time)));
}

// Uses the same search and preconditions as poseAt, but only the light angle is interpolated; the
// other fields hold the earlier pose's values until the next pose's time.
FlightState Flight::stateAt(double seconds) const {
    double time = poses.front().time + seconds;
    auto later = std::upper_bound(poses.begin(), poses.end(), time,
                                  [](double t, const FlightPose& pose) { return t < pose.time; });
    if (later == poses.begin()) return poses.front().state;
    if (later == poses.end()) return poses.back().state;
    const FlightPose& before = *(later - 1);
    FlightState state = before.state;
    float from = before.state.lightAngle;
    // Takes the shorter way round. From 350 to 10 the difference is -340, which becomes +20, so
    // halfway the angle is 360 and wraps to 0. For recorded angles from 0 to 360, one correction
    // is enough, as the turn is at most 180 either way.
    float turn = std::fmod(later->state.lightAngle - from, 360.0f);
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    if (turn != 0) {
        float angle = from + turn * float((time - before.time) / (later->time - before.time));
        state.lightAngle = angle < 0 ? angle + 360 : angle >= 360 ? angle - 360 : angle;
    }
    return state;
}

// Averages each inner pose with its neighbours under a triangular window `seconds` wide. It reads
// from the original and writes to the copy, so smoothed poses never feed into later ones. Times,
// states and the two end poses are unchanged.
Flight smoothedFlight(const Flight& flight, double seconds) {
    Flight smoothed = flight;
    const std::vector<FlightPose>& poses = flight.poses;
    const size_t count = poses.size();
    for (size_t i = 1; i + 1 < count; ++i) {
        // The window shrinks near the ends to stay symmetric: with a 2 second window, a pose 0.3
        // seconds after the start uses 0.3 on both sides instead of 1. Otherwise poses there would
        // be pulled towards the middle of the flight.
        double halfWidth = std::min({seconds / 2, poses[i].time - poses.front().time, poses.back().time - poses[i].time});
        if (!(halfWidth > 0)) continue;
        Vec3 position{0, 0, 0}, forward{0, 0, 0};
        double weights = 0;
        for (size_t j = 0; j < count; ++j) {
            double distance = std::fabs(poses[j].time - poses[i].time);
            if (distance >= halfWidth) continue;
            // Weighted by the time each pose stands for, so that dense frames do not count more.
            double span = (poses[std::min(j + 1, count - 1)].time - poses[j == 0 ? 0 : j - 1].time) / 2;
            // The floor keeps the weight positive when neighbouring poses share one time. The pose
            // itself has distance 0, so the sum of weights divided by below cannot be zero.
            double weight = (1 - distance / halfWidth) * std::max(span, 1e-9);
            position = position + poses[j].pose.position * float(weight);
            forward = forward + poses[j].pose.forward * float(weight);
            weights += weight;
        }
        CameraPose pose{position * float(1 / weights), forward, poses[i].pose.up};
        // If no upright pose can be made from the summed direction, only the position is smoothed
        // and the pose keeps its own orientation.
        if (makeUpright(pose)) smoothed.poses[i].pose = pose;
        else smoothed.poses[i].pose.position = pose.position;
    }
    return smoothed;
}

bool readFlight(const std::string& path, Flight& flight, std::vector<std::string>& problems) {
    // The state words are checked here, so that a line with damaged ones is skipped whole.
    auto timeGoesOn = [](const PoseLine& line, const std::vector<PoseLine>& before) {
        // Equal times pass. The order this enforces is what the searches in poseAt and stateAt
        // rely on.
        if (!before.empty() && line.key < before.back().key) return std::string("the time goes back");
        FlightState state;
        std::string reason;
        readStateWords(line.state, state, reason);
        return reason;
    };
    std::vector<PoseLine> lines;
    std::string reason;
    if (!readPoseLines(path, timeGoesOn, lines, problems, reason)) {
        problems.push_back(reason);
        return false;
    }
    // A file that cannot be read leaves the flight untouched; from here on its old contents are
    // gone, even if it turns out to hold no poses.
    flight.name = path;
    flight.poses.clear();
    flight.carriesState = false;
    // Declared outside the loop so that each line's words apply on top of the state before it,
    // matching write(), which records only the fields that changed.
    FlightState state;
    std::string ignored;
    for (const PoseLine& line : lines) {
        readStateWords(line.state, state, ignored);
        flight.carriesState = flight.carriesState || !line.state.empty();
        flight.poses.push_back({line.key, line.pose, state});
    }
    if (flight.poses.empty()) {
        problems.push_back(path + ": no poses in it");
        return false;
    }
    return true;
}

FlightRecorder::~FlightRecorder() { stop(); }

// Ends a running recording, then takes the lowest free number: with flight00 and flight01 present
// it creates flight02.txt. A failed creation ends the search instead of trying the next number.
bool FlightRecorder::start(std::string& error) {
    stop();
    for (int n = 0; n < FlightNames; ++n) {
        std::string name = flightName(n);
        if (FILE* existing = platformOpenFile(name.c_str(), "rb")) {
            std::fclose(existing);
            continue;
        }
        file_ = platformOpenFile(name.c_str(), "wb");
        if (!file_) {
            error = "cannot create " + name + ": " + std::strerror(errno);
            return false;
        }
        name_ = name;
        frames_ = 0;
        lastTime_ = 0;
        // The header reaches the disk now: a file that cannot take it is not left.
        if (std::fputs(FlightHeader, file_) < 0 || std::fflush(file_) != 0) {
            // The message is built before discard(), whose file calls may change errno.
            error = "cannot write " + name_ + ": " + std::strerror(errno);
            discard();
            return false;
        }
        return true;
    }
    error = flightName(0) + " to " + flightName(FlightNames - 1) + " all exist";
    return false;
}

// Needs a start() that succeeded and no stop since. Each line is flushed at once, so a full disk
// shows up at the frame it affects.
bool FlightRecorder::write(double time, const CameraPose& pose, const FlightState& state, std::string& error) {
    // The first frame carries the whole state, giving the later differences something to build on;
    // lastState_ is not consulted until a frame has been written.
    const std::string words = stateWords(state, frames_ == 0 ? AllStateFields : differingFields(state, lastState_));
    const std::string comment = words.empty() ? "" : " #= " + words;
    if (std::fprintf(file_, "%.6f %s%s\n", time, poseText(pose).c_str(), comment.c_str()) < 0 ||
        std::fflush(file_) != 0) {
        error = "cannot write " + name_ + ": " + std::strerror(errno);
        // A failure on the first frame removes the file, as it holds no complete frame; a later
        // one keeps the frames already recorded. Both close it, so recording again takes a new
        // start().
        if (frames_ == 0) discard();
        else stop();
        return false;
    }
    ++frames_;
    lastTime_ = time;
    lastState_ = state;
    return true;
}

// Clearing the pointer makes repeated calls harmless, which start(), discard() and the destructor
// rely on. The name is kept, as discard() needs it afterwards.
void FlightRecorder::stop() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
}

// Closes first, because Windows does not normally remove a file that is still open. The error_code
// overload keeps a failed removal from throwing.
void FlightRecorder::discard() {
    stop();
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(name_), ignored);
}
