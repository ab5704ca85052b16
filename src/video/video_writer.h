// Writing rendered frames out: an H.264 video in an MP4 file, or numbered PNG
// pictures in a folder. The encoder behind it stays out of sight of the rest of the
// program.
#pragma once

#include <memory>
#include <string>

class VideoWriter {
public:
    VideoWriter();
    ~VideoWriter();  // releases everything; an unfinished TARGET.part is removed
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // A target ending in '/' is a folder (made when missing) that gets frame00000.png,
    // frame00001.png, ..., each written whole or not at all. A folder that holds such
    // frames already is refused, unless `overwrite`, which removes them first. Any other
    // target is an MP4 file, written as TARGET.part beside it and renamed over it when
    // finished: until then an earlier file stays as it was. An MP4 needs an even width
    // and height. False with the reason.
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
