// Fuzz target: the viewpoints reader on arbitrary data/viewpoints.txt contents, and the
// file it writes of what it read, which must read back bit for bit.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scene/viewpoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = makePrivateDir();
    static const std::string path = dir + "/viewpoints.txt";
    static const std::string written = dir + "/written.txt";
    writeFile(path, data, size);
    Viewpoints viewpoints;
    std::vector<std::string> problems;
    if (!readViewpoints(path, viewpoints, problems)) return 0;
    std::string error;
    if (!writeViewpoints(written, viewpoints, error)) std::abort();
    Viewpoints back;
    if (!readViewpoints(written, back, problems)) std::abort();
    for (int number = 1; number <= ViewpointCount; ++number) {
        if (bool(back[number]) != bool(viewpoints[number])) std::abort();
        if (back[number] && !samePose(*back[number], *viewpoints[number])) std::abort();
    }
    return 0;
}
