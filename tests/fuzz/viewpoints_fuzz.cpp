// Fuzz target: the viewpoints reader on arbitrary data/viewpoints.txt contents, and a
// save into that file, after which the saved viewpoint reads back bit for bit and every
// other viewpoint reads as before.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scene/viewpoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = makePrivateDir();
    static const std::string path = dir + "/viewpoints.txt";
    writeFile(path, data, size);
    Viewpoints viewpoints;
    std::vector<std::string> problems;
    if (!readViewpoints(path, viewpoints, problems)) return 0;
    const int number = size > 0 ? 1 + data[0] % ViewpointCount : 1;
    const CameraPose pose = {{1.5f, 2.25f, -3.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}};
    std::string error;
    if (!writeViewpoint(path, number, pose, error)) std::abort();
    Viewpoints back;
    if (!readViewpoints(path, back, problems)) std::abort();
    for (int n = 1; n <= ViewpointCount; ++n) {
        const std::optional<CameraPose>& expected = n == number ? std::optional<CameraPose>(pose) : viewpoints[n];
        if (bool(back[n]) != bool(expected)) std::abort();
        if (back[n] && !samePose(*back[n], *expected)) std::abort();
    }
    return 0;
}
