// The viewer's command line: nothing, --help, or the folder to run in.
#pragma once

// `kvarel` runs in the working directory, as always. `kvarel DIR` runs in DIR, which
// must hold data/kvarel.txt: the viewer changes into it, reads DIR/data/ and writes its
// octree cache there and its screenshots into DIR. `kvarel --help` prints the usage.
// True when the viewer is to start; otherwise false with the exit code, after the
// usage or a one-line reason.
bool applyCommandLine(int argc, char** argv, int* exitCode);
