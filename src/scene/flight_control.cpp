// Viewpoints, recording and replay in the frame's camera step. What they have to say
// goes to standard error and the display's message line: none of it stops the viewer.

#include "scene/flight_control.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scene/messages.h"
#include "scene/viewpoints.h"

Flight ReplayFlight;

namespace {

void sayAll(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) say(text);
}

// Starts and ends gently: the move neither jerks away nor bumps into the viewpoint.
float smoothStep(float t) { return t * t * (3 - 2 * t); }

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

void Stopwatch::restart() {
    startCount_ = platformCounter();
    startMilliseconds_ = platformMilliseconds();
}

// Without a counter the millisecond clock, whose wrap-around the unsigned difference bridges.
double Stopwatch::seconds() const {
    int64_t frequency = 0;
    if (platformCounterFrequency(&frequency)) return double(platformCounter() - startCount_) / double(frequency);
    return double(uint32_t(platformMilliseconds() - startMilliseconds_)) / 1000;
}

FlightControl::FlightControl() : replay_(ReplayFlight), takenOver_(AllStateFields & ~ReplayFlight.stateFields) {}

bool FlightControl::steerCamera(Camera& camera, InputSnapshot& input, float fps) {
    // R is taken also while a flight owns the camera, so it does not wait for its end.
    bool reset = input.consume('R');
    if (input.consume(RecordKey)) toggleRecording();
    recordTime_ = recorder_.frames() == 0 ? 0 : recordClock_.seconds();

    for (int number = 1; number <= ViewpointCount; ++number) {
        if (!input.consume('0' + number)) continue;
        if (input.held(KeyControl)) saveViewpoint(number, camera);
        else if (!replaying()) startMove(number, camera);
    }

    if (replaying()) {
        replayStep(camera);
        return true;
    }
    if (moving_) {
        moveStep(camera, fps);
        return true;
    }
    camera.update(input, reset, fps);
    return false;
}

void FlightControl::recordFrame(const Camera& camera, const FlightState& state) {
    if (!recorder_.recording()) return;
    std::string error;
    if (!recorder_.write(recordTime_, poseOf(camera), state, error)) say(error + "; the recording ends");
}

bool FlightControl::replayState(FlightState& state) const {
    if (!replaying() || !replay_.carriesState) return false;
    state = replay_.stateAt(replaySeconds_);
    return true;
}

void FlightControl::toggleRecording() {
    if (recorder_.recording()) {
        recorder_.stop();
        const std::string frames = std::to_string(recorder_.frames());
        const std::string seconds = fixed(recorder_.lastTime(), 1);
        say("recorded " + frames + " frames, " + seconds + " s, in " + recorder_.name(),
            "nahravka ulozena do " + recorder_.name() + ", pocet snimok " + frames + ", " + seconds + " s");
        return;
    }
    std::string error;
    if (!recorder_.start(error)) {
        say(error + "; nothing is recorded");
        return;
    }
    recordClock_.restart();
    say("recording to " + recorder_.name() + " (F5 stops)", "nahravam do " + recorder_.name() + " (F5 zastavi)");
}

// The file is read again at every save, so a line the user added meanwhile stays; its
// damaged lines are named again.
void FlightControl::saveViewpoint(int number, const Camera& camera) const {
    Viewpoints viewpoints;
    std::vector<std::string> problems;
    bool read = readViewpoints(viewpointsPath, viewpoints, problems);
    sayAll(problems);
    if (!read) return;
    std::string error;
    if (writeViewpoint(viewpointsPath, number, poseOf(camera), error))
        say("viewpoint " + std::to_string(number) + " saved in " + viewpointsPath,
            "pohlad " + std::to_string(number) + " ulozeny do " + viewpointsPath);
    else say(error);
}

void FlightControl::startMove(int number, const Camera& camera) {
    Viewpoints viewpoints;
    std::vector<std::string> problems;
    readViewpoints(viewpointsPath, viewpoints, problems);
    sayAll(problems);
    if (!viewpoints[number]) {
        const std::string digit = std::to_string(number);
        say("no viewpoint " + digit + " in " + viewpointsPath + " (Ctrl+" + digit + " saves one)",
            "pohlad " + digit + " nie je v " + viewpointsPath + " (Ctrl+" + digit + " ho ulozi)");
        return;
    }
    moving_ = true;
    moveFrom_ = poseOf(camera);
    moveTo_ = *viewpoints[number];
    moveProgress_ = 0;
}

// The flight's clock starts with its first frame, not with the Scene, whose loading
// may take seconds.
void FlightControl::replayStep(Camera& camera) {
    if (!replayStarted_) {
        replayStarted_ = true;
        replayClock_.restart();
        const std::string poses = std::to_string(replay_.poses.size());
        const std::string seconds = fixed(replay_.duration(), 1);
        say("replaying " + replay_.name + ": " + poses + " poses, " + seconds + " s",
            "prehravam " + replay_.name + ", pocet poloh " + poses + ", " + seconds + " s");
    }
    double seconds = replayClock_.seconds();
    double duration = replay_.duration();
    if (replayLoops && seconds > duration) seconds = duration > 0 ? std::fmod(seconds, duration) : 0;
    replaySeconds_ = seconds;
    placeCamera(camera, replay_.poseAt(seconds));
}

void FlightControl::moveStep(Camera& camera, float fps) {
    moveProgress_ += 1 / (fps * ViewpointMoveSeconds);
    if (!(moveProgress_ < 1)) {
        moving_ = false;
        placeCamera(camera, moveTo_);
        return;
    }
    placeCamera(camera, blendPoses(moveFrom_, moveTo_, smoothStep(moveProgress_)));
}
