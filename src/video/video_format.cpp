// What an export target is written as, told by its name, and how the usage and a
// refusal name the formats.

#include "video/video_writer.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

const VideoFormatName VideoFormatNames[VideoFormatCount] = {
    {"DIR/", "numbered PNG pictures in the folder"},
    {"NAME.gif", "an animated GIF"},
    {"NAME.webm", "VP9 video in WebM"},
    {"NAME.mp4", "H.264 video in MP4"},
};

// Windows' own separator ends a folder's name there too.
VideoFormat videoFormatOf(const std::string& target) {
    if (!target.empty() && (target.back() == '/' || target.back() == char(fs::path::preferred_separator)))
        return VideoPngFrames;
    if (endsWith(target, ".gif")) return VideoGif;
    if (endsWith(target, ".webm")) return VideoWebm;
    return VideoMp4;
}

std::string videoFormatRefusal(VideoFormat format) {
    std::string written;
    for (int i = 0; i < VideoFormatCount; ++i) {
        if (!videoFormatWritten(VideoFormat(i))) continue;
        written += std::string(written.empty() ? "" : ", ") + VideoFormatNames[i].target;
    }
    return std::string("this kvarel cannot write ") + VideoFormatNames[format].what + " (" +
           VideoFormatNames[format].target + "); it writes " + (written.empty() ? "nothing" : written);
}
