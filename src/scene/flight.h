// Flights: the camera of every frame with its time, as F5 records them into
// flightNN.txt and `kvarel --replay`, the video export and kvarel-bench fly them. A
// flight file holds pose lines (pose_file.h) whose key is the time in seconds since
// the recording began, never going back:
//
//     # kvarel flight: time  x y z  fx fy fz  ux uy uz
//     0.000000 0 12.7 8 0 0 -1 0 1 0 #= light=120 turning=1 lighting=1 ...
//     0.016672 0 12.7 7.92 0 0 -1 0 1 0 #= light=120.5
//
// The words after "#=" are the picture's switches and the light (flight_state.h): all
// of them on the first line, then those that changed; a reader of poses alone takes
// them for a comment.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "camera/camera_pose.h"
#include "format/flight_state.h"

struct FlightPose {
    double time;  // seconds
    CameraPose pose;
    FlightState state{};  // as of this pose, the earlier lines' words carried on
};

struct Flight {
    std::string name;  // the file it was read from
    std::vector<FlightPose> poses;  // at least one once read
    bool carriesState = false;      // some line held state words; older flights hold none
    StateFields stateFields = AllStateFields;  // those it sets when it carries a state (a tour: the light)
    bool keptAboveGround = false;  // a tour's: the replay keeps the camera a unit above the terrain

    double duration() const;  // from the first pose's time to the last one's
    // The pose `seconds` after the first pose: between two recorded poses blended by
    // time (blendPoses), exactly a recorded pose at its own time; before the start
    // the first pose, after the end the last.
    CameraPose poseAt(double seconds) const;
    // The state `seconds` after the first pose: the switches of the last pose at or
    // before then, the light angle blended by time the shorter way round, exactly a
    // recorded pose's at its own time.
    FlightState stateAt(double seconds) const;
};

// The flight with its poses filtered over time: each position and view the average of
// the flight's within `seconds` around it (a triangle weighting by time), the window
// narrowing towards the ends so that the first and the last pose stay exactly as they
// are. Times and states stay; the views stay upright.
Flight smoothedFlight(const Flight& flight, double seconds);

// Reads a flight file. Damaged lines, and lines whose time goes back, are left out
// with a line each in `problems`. False, with the reason as the last problem, when
// the file cannot be read or holds no pose.
bool readFlight(const std::string& path, Flight& flight, std::vector<std::string>& problems);

const int FlightNames = 100;  // flight00.txt ... flight99.txt

// Writes a flight as it is flown, one line a frame, each flushed at once: a crash
// loses at most the frame it happened in.
class FlightRecorder {
public:
    FlightRecorder() = default;
    ~FlightRecorder();
    FlightRecorder(const FlightRecorder&) = delete;
    FlightRecorder& operator=(const FlightRecorder&) = delete;

    // Creates the first free flightNN.txt in the working directory and writes its
    // header. False, with the reason, when all names are taken or it cannot be created
    // or written; then no file is left.
    bool start(std::string& error);
    // False, with the reason, when the line could not be written; recording then ends,
    // and a file that holds no frame yet is removed.
    bool write(double time, const CameraPose& pose, const FlightState& state, std::string& error);
    void stop();

    bool recording() const { return file_ != nullptr; }
    const std::string& name() const { return name_; }
    int frames() const { return frames_; }
    double lastTime() const { return lastTime_; }

private:
    void discard();  // stops and removes the file

    FILE* file_ = nullptr;
    std::string name_;
    int frames_ = 0;
    double lastTime_ = 0;
    FlightState lastState_{};
};
