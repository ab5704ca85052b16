// The viewer's command line: nothing, --help, the folder to run in, and a flight to
// replay or to make a video of.
#pragma once

#include <string>

// `kvarel` runs in the working directory, as always. `kvarel DIR` runs in DIR, which
// must hold data/kvarel.txt: the viewer changes into it, reads DIR/data/ and writes its
// octree cache there and its screenshots into DIR. `kvarel --help` prints the usage
// and the keys. `--replay FILE` flies a recorded flight, `--export OUT` with it makes
// a video of it instead of showing it (see ReplayOptions). Paths on the command line
// are taken from the directory the viewer was started in.
// True when the viewer is to start; otherwise false with the exit code, after the
// usage or a one-line reason.
bool applyCommandLine(int argc, char** argv, int* exitCode);

struct ReplayOptions {
    std::string flight;        // --replay FILE as an absolute path; empty: no replay
    std::string exportTarget;  // --export OUT as an absolute path; empty: shown, not exported
    int width = 0;             // --size WxH; 0: the size of data/init.txt
    int height = 0;
    int fps = 30;                        // --fps N
    std::string method = "gl-blendfog";  // --method ID: the viewer's start method
    bool overlay = false;                // --overlay: the statistics in the video
    bool overwrite = false;              // --overwrite: a folder's earlier frames are removed
    // --- the video's formats ---
    int quality = -1;  // --quality Q on the codec's own scale; -1: the format's default
    // --- end of the video's formats ---

    // ---- recorded state and tours ----
    bool methodGiven = false;  // --method was given: it stands over a flight's recorded method
    std::string tour;          // --tour FILE as an absolute path, or its shorthand "1,3,5,2"
    bool tourShorthand = false;
    double secondsPerLeg = 4;  // --seconds-per-leg N, between the shorthand's viewpoints
    double smoothSeconds = 0;  // --smooth SECONDS: the replayed flight filtered over that time; 0: as recorded
};

extern ReplayOptions Replay;
