// The flights of the frame's camera step: viewpoints (Ctrl with a digit 1 to 9 saves
// the camera in data/viewpoints.txt, the digit alone flies there in a short smooth
// move), recording (F5 starts and stops writing every frame to flightNN.txt) and the
// replay of the flight that `kvarel --replay` read.
#pragma once

#include <cstdint>
#include <string>

#include "camera/camera.h"
#include "camera/camera_pose.h"
#include "scene/flight.h"
#include "scene/viewpoints.h"

// The flight to replay; no poses when there is none. Every Scene made while it holds
// poses replays (a copy of) it from its first frame.
extern Flight ReplayFlight;

const int RecordKey = KeyF5;

// Seconds since a start on the platform's clock, in double precision, so that tick
// counts give their times exactly: the video export's frame k at k / fps.
class Stopwatch {
public:
    void restart();
    double seconds() const;

private:
    int64_t startCount_ = 0;
    uint32_t startMilliseconds_ = 0;
};
const float ViewpointMoveSeconds = 0.5f;

class FlightControl {
public:
    FlightControl();
    FlightControl(const FlightControl&) = delete;
    FlightControl& operator=(const FlightControl&) = delete;

    // The camera step of a frame: R, F5 and the digits (consumed), then the pose. A
    // replay or a move to a viewpoint sets it (placeCamera): true, and the frame's
    // collision leaves it so. Otherwise the camera's own update with the input: false.
    bool steerCamera(Camera& camera, InputSnapshot& input, float fps);
    // The end of a frame: a recording writes the pose and the state the frame showed,
    // with the time taken at its camera step.
    void recordFrame(const Camera& camera, const FlightState& state);

    // The recorded state at the replay's moment, when the flight carries one: false
    // for a flight without, and when nothing is replayed.
    bool replayState(FlightState& state) const;
    // Fields the replay no longer sets from its flight: a key or --method changed them.
    void takeOver(StateFields fields) { takenOver_ |= fields; }
    StateFields takenOver() const { return takenOver_; }

    bool recording() const { return recorder_.recording(); }
    bool replaying() const { return !replay_.poses.empty(); }
    bool replayKeptAboveGround() const { return replaying() && replay_.keptAboveGround; }

    // The viewpoints file: ViewpointsPath beside the terrain, or elsewhere when the
    // terrain's folder may not be written.
    std::string viewpointsPath = ViewpointsPath;

    // An interactive replay starts again from the beginning after its last pose; the
    // video export flies it once and holds the last pose.
    bool replayLoops = true;

private:
    void toggleRecording();
    void saveViewpoint(int number, const Camera& camera) const;
    void startMove(int number, const Camera& camera);
    void replayStep(Camera& camera);
    void moveStep(Camera& camera, float fps);

    FlightRecorder recorder_;
    Stopwatch recordClock_;
    double recordTime_ = 0;

    Flight replay_;
    bool replayStarted_ = false;
    Stopwatch replayClock_;
    double replaySeconds_ = 0;  // since the flight's first pose, at the last camera step
    StateFields takenOver_ = 0;

    bool moving_ = false;
    CameraPose moveFrom_{};
    CameraPose moveTo_{};
    float moveProgress_ = 0;  // 0 ... 1 over ViewpointMoveSeconds
};
