// Pose lines: comments cut off, the words read as numbers, the pose made upright;
// every damaged line named with its reason.

#include "format/pose_file.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "io/input_file.h"

namespace {

const int NumbersPerLine = 10;  // the key and the pose
const int LineBufferSize = 512;
// Far beyond any terrain, and small enough that squared distances stay finite floats.
const double LargestNumber = 1e9;

// A word of a damaged line as the message shows it: at most 24 characters, anything
// unprintable as '?'.
std::string quoted(const char* word) {
    const size_t Shown = 24;
    std::string text;
    for (size_t i = 0; word[i] && i < Shown; ++i) text += std::isprint(static_cast<unsigned char>(word[i])) ? word[i] : '?';
    if (std::strlen(word) > Shown) text += "...";
    return "\"" + text + "\"";
}

// The numbers of a line, or the reason it holds something else. Each word must be a
// whole decimal number no larger than LargestNumber.
bool readNumbers(char* text, std::vector<double>& numbers, std::string& reason) {
    const char* const Separators = " \t\r\n\v\f";
    for (char* word = std::strtok(text, Separators); word; word = std::strtok(nullptr, Separators)) {
        char* end = nullptr;
        double value = std::strtod(word, &end);
        bool infinite = end != word && *end == '\0' && !std::isfinite(value);
        if (!infinite && !readDecimalNumber(word, &value)) {
            reason = quoted(word) + " is not a number";
            return false;
        }
        if (!std::isfinite(value) || std::fabs(value) > LargestNumber) {
            reason = quoted(word) + " is out of range";
            return false;
        }
        numbers.push_back(value);
    }
    return true;
}

Vec3 vecAt(const std::vector<double>& numbers, size_t first) {
    return {float(numbers[first]), float(numbers[first + 1]), float(numbers[first + 2])};
}

// One line without its comment: false when it holds nothing; a reason when damaged.
bool readPoseLine(char* text, PoseLine& line, std::string& reason) {
    if (char* comment = std::strchr(text, '#')) {
        if (comment[1] == '=') line.state = comment + 2;
        *comment = '\0';
    }
    std::vector<double> numbers;
    if (!readNumbers(text, numbers, reason)) return true;
    if (numbers.empty()) return false;
    if (numbers.size() != NumbersPerLine) {
        reason = "expected " + std::to_string(NumbersPerLine) + " numbers, found " + std::to_string(numbers.size());
        return true;
    }
    line.key = numbers[0];
    line.pose = {vecAt(numbers, 1), vecAt(numbers, 4), vecAt(numbers, 7)};
    if (!makeUpright(line.pose)) reason = "no upright camera looks along that view with that up";
    return true;
}

// A line longer than the buffer is read on to its end, so its rest is not taken for
// the next line. Lengths come from the reads, since a damaged line may hold NUL bytes.
bool skipRestOfLine(FILE* file, const char* piece, int length) {
    if (length < LineBufferSize - 1 || piece[length - 1] == '\n') return false;
    char rest[LineBufferSize];
    for (int restLength; (restLength = readAnyTextLine(file, rest, LineBufferSize)) > 0;) {
        if (rest[restLength - 1] == '\n') break;
    }
    return true;
}

// Called right after the open failed, while errno still holds its reason.
std::string unreadableReason(const std::string& path) {
    int openError = errno;
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(std::filesystem::u8path(path), error);
    if (error) return error.message();
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    return std::strerror(openError ? openError : EIO);
}

void skipByteOrderMark(FILE* file) {
    const unsigned char Mark[] = {0xEF, 0xBB, 0xBF};
    int read[3];
    int count = 0;
    while (count < 3 && (read[count] = std::getc(file)) == Mark[count]) ++count;
    if (count == 3) return;
    // Not a mark: the bytes go back, the last one first; getc's one byte of pushback
    // is all that is sure, so a partial mark starts the file again.
    if (count == 0 && read[0] != EOF) std::ungetc(read[0], file);
    else if (count > 0) std::rewind(file);
}

void reportSkippedLine(std::vector<std::string>& problems, const std::string& path, int lineNumber,
                       const std::string& reason) {
    problems.push_back(path + ":" + std::to_string(lineNumber) + ": " + reason + " (line skipped)");
}

}  // namespace

bool readPoseLines(const std::string& path, const PoseLineCheck& check, std::vector<PoseLine>& lines,
                   std::vector<std::string>& problems, std::string& reason) {
    errno = 0;
    FILE* file = openRegularFile(path.c_str(), "rb");
    if (!file) {
        reason = path + ": cannot be read: " + unreadableReason(path);
        return false;
    }
    skipByteOrderMark(file);
    char text[LineBufferSize];
    int length = 0;
    for (int lineNumber = 1; (length = readAnyTextLine(file, text, LineBufferSize)) > 0; ++lineNumber) {
        if (skipRestOfLine(file, text, length)) {
            reportSkippedLine(problems, path, lineNumber,
                              "longer than " + std::to_string(LineBufferSize - 2) + " characters");
            continue;
        }
        PoseLine line{lineNumber, 0, {}, {}};
        std::string refusal;
        if (!readPoseLine(text, line, refusal)) continue;
        if (refusal.empty()) refusal = check(line, lines);
        if (refusal.empty()) lines.push_back(line);
        else reportSkippedLine(problems, path, lineNumber, refusal);
    }
    std::fclose(file);
    return true;
}

bool readDecimalNumber(const char* word, double* value) {
    const char* p = word;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) digits = true;
    if (*p == '.')
        for (++p; std::isdigit(static_cast<unsigned char>(*p)); ++p) digits = true;
    if (!digits) return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    if (*p != '\0') return false;
    *value = std::strtod(word, nullptr);
    return true;
}

std::string poseText(const CameraPose& pose) {
    char text[256];
    std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g", double(pose.position.x),
                  double(pose.position.y), double(pose.position.z), double(pose.forward.x), double(pose.forward.y),
                  double(pose.forward.z), double(pose.up.x), double(pose.up.y), double(pose.up.z));
    return text;
}
