// Tour files: one keyframe or the light a line, every damaged line named with its reason.

#include "format/tour_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "format/pose_file.h"
#include "io/input_file.h"

namespace {

// The size of one piece read, not a limit on a line; readTour joins the pieces.
const int LineBufferSize = 512;
// Bounds both seconds and hold; the message in readTiming repeats the figure.
const double LongestSeconds = 1e6;

// Takes all the remaining words of the line. A number beyond 1e9 either way is refused with the
// same message, which keeps the later conversions to float in range.
bool readNumbers(std::istringstream& words, std::vector<double>& numbers, std::string& reason) {
    for (std::string word; words >> word;) {
        double value = 0;
        if (!readDecimalNumber(word.c_str(), &value) || std::fabs(value) > 1e9) {
            reason = "\"" + word.substr(0, 24) + "\" is not a number";
            return false;
        }
        numbers.push_back(value);
    }
    return true;
}

// Callers check the count first, so numbers[first] exists; a missing hold is 0. The result rests
// on reason, which must come in empty.
bool readTiming(const std::vector<double>& numbers, size_t first, TourKeyframe& keyframe, std::string& reason) {
    keyframe.seconds = numbers[first];
    keyframe.hold = numbers.size() > first + 1 ? numbers[first + 1] : 0;
    // Negating the whole range test also refuses a NaN, for which every comparison is false.
    if (!(keyframe.seconds >= 0 && keyframe.seconds <= LongestSeconds && keyframe.hold >= 0 &&
          keyframe.hold <= LongestSeconds))
        reason = "seconds and hold are 0 to 1e6";
    return reason.empty();
}

// One line without its comment into the tour: a reason when it is damaged.
std::string readTourLine(const std::string& line, int lineNumber, Tour& tour) {
    std::istringstream words(line);
    std::string keyword;
    // A line left blank, or blank once its comment is cut, is not damaged.
    if (!(words >> keyword)) return "";
    std::vector<double> numbers;
    std::string reason;
    // Numbers are read before the keyword is judged, so "hello world" is reported for "world", not
    // for "hello".
    if (!readNumbers(words, numbers, reason)) return reason;
    TourKeyframe keyframe{lineNumber, 0, {}, 0, 0};
    if (keyword == "light") {
        if (numbers.empty() || numbers.size() > 2) return "light takes an angle and a rate";
        tour.lightSet = true;
        // The second fmod brings negative angles into the turn from 0: -30 stays -30, becomes 330
        // and remains so, while 750 goes to 30, 390 and 30 again.
        tour.lightAngle = float(std::fmod(std::fmod(numbers[0], 360) + 360, 360));
        tour.lightRate = numbers.size() > 1 ? float(numbers[1]) : 0;
        return "";
    }
    if (keyword == "viewpoint") {
        if (numbers.size() < 2 || numbers.size() > 3) return "viewpoint takes a number, seconds and a hold";
        // Refuses fractions such as 2.5, so the conversion to int below is exact.
        if (numbers[0] != std::floor(numbers[0]) || numbers[0] < 1 || numbers[0] > 9)
            return "the viewpoint number is not 1 to 9";
        keyframe.viewpoint = int(numbers[0]);
        if (!readTiming(numbers, 1, keyframe, reason)) return reason;
    } else if (keyword == "pose") {
        if (numbers.size() < 10 || numbers.size() > 11) return "pose takes nine numbers, seconds and a hold";
        keyframe.pose = {{float(numbers[0]), float(numbers[1]), float(numbers[2])},
                         {float(numbers[3]), float(numbers[4]), float(numbers[5])},
                         {float(numbers[6]), float(numbers[7]), float(numbers[8])}};
        if (!makeUpright(keyframe.pose)) return "no upright camera looks along that view with that up";
        if (!readTiming(numbers, 9, keyframe, reason)) return reason;
    } else {
        return "\"" + keyword.substr(0, 24) + "\" is not light, viewpoint or pose";
    }
    // Reached only when every check has passed; a damaged line leaves the tour as it was.
    tour.keyframes.push_back(keyframe);
    return "";
}

}  // namespace

// Starts the tour afresh but appends to problems. Damaged lines alone do not make it fail: one
// good keyframe is enough for true.
bool readTour(const std::string& path, Tour& tour, std::vector<std::string>& problems) {
    tour = Tour();
    tour.name = path;
    // Cleared so that an older error is not named as the reason when the opening fails without
    // setting errno.
    errno = 0;
    FILE* file = openRegularFile(path.c_str(), "rb");
    if (!file) {
        problems.push_back(path + ": cannot be read" + (errno ? std::string(": ") + std::strerror(errno) : ""));
        return false;
    }
    char text[LineBufferSize];
    std::string line;
    int lineNumber = 1;
    for (int length; (length = readAnyTextLine(file, text, LineBufferSize)) > 0;) {
        line.append(text, size_t(length));
        if (text[length - 1] != '\n' && !std::feof(file)) continue;  // a long line goes on
        // A UTF-8 byte order mark would otherwise stick to the first keyword and make it unknown.
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        line = line.substr(0, line.find('#'));
        // readNumbers passes words on through c_str(), which would end at a zero byte and hide the
        // rest of the word. The comment is already cut, so a zero byte there does no harm.
        if (line.find('\0') != std::string::npos) line.replace(line.find('\0'), 1, "?");
        // The length is taken after the comment is cut, so a long comment does not count.
        std::string reason = line.size() > 4096 ? "longer than 4096 characters" : readTourLine(line, lineNumber, tour);
        if (!reason.empty())
            problems.push_back(path + ":" + std::to_string(lineNumber) + ": " + reason + " (line skipped)");
        line.clear();
        // Counts whole lines, not pieces, so the numbers in problems match the file.
        ++lineNumber;
    }
    std::fclose(file);
    if (tour.keyframes.empty()) {
        problems.push_back(path + ": no keyframes in it");
        return false;
    }
    return true;
}

// Items are single digits without blanks: "1,,3" and "1, 3" are refused. As in readTiming, reason
// must be empty on entry, since the result rests on it.
bool readTourShorthand(const std::string& text, double secondsPerLeg, Tour& tour, std::string& reason) {
    tour = Tour();
    tour.name = text;
    std::istringstream items(text);
    for (std::string item; std::getline(items, item, ',');) {
        if (item.size() != 1 || item[0] < '1' || item[0] > '9') {
            reason = "a tour shorthand is viewpoint numbers 1 to 9 and commas, not " + text;
            return false;
        }
        // The first viewpoint is reached at once, the others a leg apart: "1,3,5" with 4 seconds
        // gives 0, 4 and 4.
        tour.keyframes.push_back({0, item[0] - '0', {}, tour.keyframes.empty() ? 0 : secondsPerLeg, 0});
    }
    if (tour.keyframes.empty()) reason = "no viewpoints in " + text;
    return reason.empty();
}
