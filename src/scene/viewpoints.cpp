// Viewpoints: reading the numbered poses and writing them all anew, atomically.

#include "scene/viewpoints.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "scene/pose_file.h"

namespace {

const char* const ViewpointsHeader =
    "# kvarel viewpoints: Ctrl+N saves the camera as viewpoint N, the key N flies there\n"
    "# number  x y z  fx fy fz  ux uy uz\n";

bool writeAll(FILE* file, const Viewpoints& viewpoints) {
    bool written = std::fputs(ViewpointsHeader, file) >= 0;
    for (int number = 1; number <= ViewpointCount; ++number) {
        const std::optional<CameraPose>& pose = viewpoints.poses[number - 1];
        if (pose) written = std::fprintf(file, "%d %s\n", number, poseText(*pose).c_str()) >= 0 && written;
    }
    return std::fflush(file) == 0 && written;
}

}  // namespace

bool readViewpoints(const std::string& path, Viewpoints& viewpoints, std::vector<std::string>& problems) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return true;
    auto numbered = [](const PoseLine& line, const std::vector<PoseLine>&) {
        bool valid = line.key == double(int(line.key)) && line.key >= 1 && line.key <= ViewpointCount;
        return valid ? "" : "the viewpoint number is not 1 to 9";
    };
    std::vector<PoseLine> lines;
    if (!readPoseLines(path, numbered, lines, problems)) {
        problems.push_back(path + ": cannot be read");
        return false;
    }
    for (const PoseLine& line : lines) viewpoints[int(line.key)] = line.pose;
    return true;
}

bool writeViewpoints(const std::string& path, const Viewpoints& viewpoints, std::string& error) {
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    bool written = writeAll(file, viewpoints);
    written = std::fclose(file) == 0 && written;
    if (!written) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    // Unlike std::rename, this replaces an existing file on every system.
    std::error_code renameError;
    std::filesystem::rename(temporary, path, renameError);
    if (!renameError) return true;
    error = "cannot replace " + path + ": " + renameError.message();
    std::remove(temporary.c_str());
    return false;
}
