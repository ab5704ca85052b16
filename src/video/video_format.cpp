// What an export target is written as, told by its name, how the usage and a refusal
// name the formats, and the limits of their quality scales and sizes.

#include "video/video_writer.h"

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The length is compared first, since the subtraction would wrap round for a text shorter than the
// ending. Case counts: "a.GIF" does not end in ".gif".
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Indexed by VideoFormat, so the order must stay the enum's. The folder's entry is null and must
// not reach endsWith.
const char* const Suffixes[VideoFormatCount] = {nullptr, ".gif", ".webm", ".mp4", ".mkv", ".webp"};

std::string sizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// H.264's level 6.2 (Table A-1): at most 139264 macroblocks of 16 x 16 a frame, and
// a side of at most sqrt(8 x 139264) = 1055 of them.
std::string h264SizeRefusal(int width, int height) {
    // Rounded up, as a partly filled macroblock counts whole: 1080 rows give 1095 / 16 = 68. The
    // wide type keeps the product below from overflowing.
    const long long across = (width + 15) / 16, down = (height + 15) / 16;
    if (across * down <= 139264 && across <= 1055 && down <= 1055) return "";
    return "H.264's largest level (6.2) takes at most 139264 macroblocks of 16 x 16 (4096 x 2304 is 36864) and "
           "1055 a side, not " + sizeText(width, height);
}

// VP9's level 6.2: at most 35651584 pixels a frame and 16384 a side.
std::string vp9SizeRefusal(int width, int height) {
    // Widened before the multiplication, which could overflow an int. 8192 x 4352 is exactly the
    // limit and passes.
    if (static_cast<long long>(width) * height <= 35651584 && width <= 16384 && height <= 16384) return "";
    return "VP9's largest level (6.2) takes at most 35651584 pixels (8192 x 4352) and 16384 a side, not " +
           sizeText(width, height);
}

std::string sideRefusal(const char* what, int most, int width, int height) {
    if (width <= most && height <= most) return "";
    return std::string(what) + " takes at most " + std::to_string(most) + " pixels a side, not " +
           sizeText(width, height);
}

}  // namespace

// In the enum's order too, as VideoFormat indexes it. The encoder takes qualityDefault from here
// when the caller's quality is negative.
const VideoFormatName VideoFormatNames[VideoFormatCount] = {
    {"DIR/", "numbered PNG pictures in the folder", 0, 0, -1},
    {"NAME.gif", "an animated GIF (a palette of each frame's colours)", 0, 0, -1},
    {"NAME.webm", "VP9 video in WebM", 0, 63, 32},
    {"NAME.mp4", "H.264 video in MP4", 0, 51, 23},
    {"NAME.mkv", "H.264 video in Matroska", 0, 51, 23},
    {"NAME.webp", "an animated WebP", 0, 100, 75},
};

// Windows' own separator ends a folder's name there too.
VideoFormat videoFormatOf(const std::string& target) {
    // Tested before the suffixes, so "a.gif/" is a folder. back() needs a target that is not
    // empty.
    if (!target.empty() && (target.back() == '/' || target.back() == char(fs::path::preferred_separator)))
        return VideoPngFrames;
    // Starts past VideoPngFrames, whose suffix is null. No suffix is the end of another, so at
    // most one matches.
    for (int i = VideoGif; i < VideoFormatCount; ++i)
        if (endsWith(target, Suffixes[i])) return VideoFormat(i);
    return VideoUnknown;
}

std::string videoFormatRefusal(VideoFormat format) {
    std::string written;
    for (int i = 0; i < VideoFormatCount; ++i) {
        if (!videoFormatWritten(VideoFormat(i))) continue;
        written += std::string(written.empty() ? "" : ", ") + VideoFormatNames[i].target;
    }
    const std::string writes = "; it writes " + (written.empty() ? std::string("nothing") : written);
    // VideoUnknown equals VideoFormatCount, one past the table's end, so it must return before the
    // lookup below.
    if (format == VideoUnknown) return "the export's name tells no format it writes" + writes;
    return std::string("this kvarel cannot write ") + VideoFormatNames[format].what + " (" +
           VideoFormatNames[format].target + ")" + writes;
}

std::string videoQualityRefusal(VideoFormat format, int quality) {
    if (format == VideoUnknown) return "";
    const VideoFormatName& name = VideoFormatNames[format];
    // A negative default marks a format without a scale, so PNG and GIF refuse any number.
    if (name.qualityDefault < 0)
        return std::string("--quality has no scale for ") + name.what + " (" + name.target + ")";
    // Both ends are allowed: MP4 takes 51 and refuses 52. A quality of -1 would be refused here,
    // so VideoWriter::open asks only about qualities from 0 up.
    if (quality < name.qualityLowest || quality > name.qualityHighest)
        return std::string("--quality for ") + name.target + " takes " + std::to_string(name.qualityLowest) +
               " to " + std::to_string(name.qualityHighest) + ", not " + std::to_string(quality);
    return "";
}

std::string videoSizeRefusal(VideoFormat format, int width, int height) {
    switch (format) {
    case VideoMp4:
    case VideoMkv: return h264SizeRefusal(width, height);
    case VideoWebm: return vp9SizeRefusal(width, height);
    case VideoWebp: return sideRefusal("WebP", 16383, width, height);
    case VideoGif: return sideRefusal("GIF", 65535, width, height);
    // PNG pictures have no limit of their own here.
    default: return "";
    }
}

// Both sides must reach their bound: an upright 720 x 1280 counts as small. setColors picks both
// the conversion matrix and the stream's colour tags by this, so the two agree.
bool videoIsHighDefinition(int width, int height) { return width >= 1280 && height >= 720; }
