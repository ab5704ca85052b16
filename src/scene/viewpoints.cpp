// Viewpoints: reading the numbered poses, and saving one in place of its line, atomically.

#include "scene/viewpoints.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "io/input_file.h"
#include "io/output_file.h"
#include "format/pose_file.h"

namespace {

const char* const ViewpointsHeader =
    "# kvarel viewpoints: Ctrl+N saves the camera as viewpoint N, the key N flies there\n"
    "# number  x y z  fx fy fz  ux uy uz\n";

bool isViewpointNumber(double key) { return key == double(int(key)) && key >= 1 && key <= ViewpointCount; }

// The file's bytes; an absent file is empty. False when something stands there that
// cannot be read.
bool readWhole(const std::string& path, std::string& bytes) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::u8path(path), error)) return !error;
    FILE* file = openRegularFile(path.c_str(), "rb");
    if (!file) return false;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    bool read = !std::ferror(file);
    std::fclose(file);
    return read;
}

// Where the line from `start` ends, its end included: the lines the pose reader counts,
// which a CR alone ends too (a CR LF is one end).
size_t lineEnd(const std::string& text, size_t start) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) return text.size();
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    return end + 1;
}

}  // namespace

bool readViewpoints(const std::string& path, Viewpoints& viewpoints, std::vector<std::string>& problems) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::u8path(path), error)) return true;
    auto numbered = [](const PoseLine& line, const std::vector<PoseLine>&) {
        return isViewpointNumber(line.key) ? "" : "the viewpoint number is not 1 to 9";
    };
    std::vector<PoseLine> lines;
    std::string reason;
    if (!readPoseLines(path, numbered, lines, problems, reason)) {
        problems.push_back(reason);
        return false;
    }
    for (const PoseLine& line : lines) viewpoints[int(line.key)] = line.pose;
    return true;
}

bool writeViewpoint(const std::string& path, int number, const CameraPose& pose, std::string& error) {
    std::string old;
    std::vector<PoseLine> poses;
    std::vector<std::string> ignored;
    auto numbered = [](const PoseLine& line, const std::vector<PoseLine>&) {
        return isViewpointNumber(line.key) ? "" : "not a viewpoint";
    };
    std::string reason;
    if (!readWhole(path, old) || (!old.empty() && !readPoseLines(path, numbered, poses, ignored, reason))) {
        error = path + ": cannot be read";
        return false;
    }
    int replaced = 0;  // its line number; 0: the pose is added at the end
    for (const PoseLine& line : poses)
        if (int(line.key) == number) replaced = line.lineNumber;

    const std::string newLine = std::to_string(number) + " " + poseText(pose) + "\n";
    std::string text = old.empty() ? ViewpointsHeader : "";
    size_t start = 0;
    for (int lineNumber = 1; start < old.size(); ++lineNumber) {
        size_t end = lineEnd(old, start);
        text += lineNumber == replaced ? newLine : old.substr(start, end - start);
        start = end;
    }
    if (!replaced) {
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += newLine;
    }
    return writeFileWhole(path, text.data(), text.size(), error);
}
