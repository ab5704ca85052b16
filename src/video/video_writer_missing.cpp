// The video writer of a build without FFmpeg's libraries: it says so and writes nothing.

#include "video/video_writer.h"

struct VideoWriter::Encoder {};

bool videoFormatWritten(VideoFormat) { return false; }

VideoWriter::VideoWriter() = default;
VideoWriter::~VideoWriter() = default;

bool VideoWriter::open(const std::string&, int, int, int, bool, std::string& error, int) {
    error = "this kvarel was built without FFmpeg's libraries (libavcodec, libavformat, libswscale)";
    return false;
}

bool VideoWriter::addFrame(const unsigned char*, std::string&) { return false; }

bool VideoWriter::finish(std::string&) { return false; }
