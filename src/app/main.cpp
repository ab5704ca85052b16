// Program entry: an optional folder to run in and a flight to replay (see
// command_line.h), then the viewer, or the video of the flight.

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/shell.h"
#include "app/video_export.h"
#include "platform/platform.h"
#include "scene/flight_control.h"
#include "scene/messages.h"
#include "scene/tour.h"

namespace {

// The flight is read before any window opens: a file that holds no pose ends here.
bool readReplayFlight() {
    std::vector<std::string> problems;
    bool read = readFlight(Replay.flight, ReplayFlight, problems);
    for (const std::string& problem : problems) say(problem);
    if (read && Replay.smoothSeconds > 0) ReplayFlight = smoothedFlight(ReplayFlight, Replay.smoothSeconds);
    return read;
}

// A tour becomes the flight to replay; the frames keep it above the terrain.
bool flyReplayTour() {
    Tour tour;
    std::vector<std::string> problems;
    std::string reason;
    bool read = Replay.tourShorthand ? readTourShorthand(Replay.tour, Replay.secondsPerLeg, tour, reason)
                                     : readTour(Replay.tour, tour, problems);
    if (!reason.empty()) problems.push_back(reason);
    Viewpoints viewpoints;
    if (read) read = readViewpoints(ViewpointsPath, viewpoints, problems);
    if (read) read = flyTour(tour, viewpoints, nullptr, ReplayFlight, problems);
    for (const std::string& problem : problems) say(problem);
    return read;
}

}  // namespace

int main(int argc, char** argv) {
    platformUseParentConsole();
    std::vector<std::string> arguments = platformArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(&argument[0]);
    int exitCode = 0;
    if (!applyCommandLine(int(pointers.size()), pointers.data(), &exitCode)) return exitCode;
    if (!Replay.flight.empty() && !readReplayFlight()) return 1;
    if (!Replay.tour.empty() && !flyReplayTour()) return 1;
    if (!Replay.exportTarget.empty()) return runVideoExport();
    return runKvarel();
}
