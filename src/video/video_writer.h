// Writing rendered frames out: numbered PNG pictures in a folder, an animated GIF, VP9
// in WebM or H.264 in MP4, as far as the build's encoders go. The encoder behind it
// stays out of sight of the rest of the program.
#pragma once

#include <memory>
#include <string>

// What a target is written as: a target ending in '/' (or on Windows '\') is a folder of
// PNG pictures, one ending in .gif an animated GIF, in .webm VP9 in WebM, any other H.264
// in MP4.
enum VideoFormat { VideoPngFrames, VideoGif, VideoWebm, VideoMp4, VideoFormatCount };
VideoFormat videoFormatOf(const std::string& target);

// A format's line in the usage: the target's form and what it gets.
struct VideoFormatName {
    const char* target;
    const char* what;
};
extern const VideoFormatName VideoFormatNames[VideoFormatCount];

// Whether this build's encoders write the format.
bool videoFormatWritten(VideoFormat format);
// The one line that refuses a format the build does not write, with those it does.
std::string videoFormatRefusal(VideoFormat format);

class VideoWriter {
public:
    VideoWriter();
    ~VideoWriter();  // releases everything; an unfinished TARGET.part is removed
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // A folder (made when missing) gets frame00000.png, frame00001.png, ..., each
    // written whole or not at all. A folder that holds such frames already is refused,
    // unless `overwrite`, which removes them first. Any other target is one file, written
    // as TARGET.part beside it and renamed over it when finished: until then an earlier
    // file stays as it was. An MP4 needs an even width and height. A format the build
    // does not write is refused. False with the reason.
    bool open(const std::string& target, int width, int height, int fps, bool overwrite, std::string& error);
    // One frame of width x height RGB pixels, 3 bytes each, bottom row first and rows
    // without padding, as glReadPixels gives them. False with the reason.
    bool addFrame(const unsigned char* pixels, std::string& error);
    // Writes what the encoder still holds and closes the target (an MP4 file renamed into
    // place). False with the reason.
    bool finish(std::string& error);

private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder_;
};
