// Writing rendered frames out: numbered PNG pictures in a folder, an animated GIF or
// WebP, VP9 in WebM, H.264 in MP4 or Matroska, as far as the build's encoders go. The encoder behind it
// stays out of sight of the rest of the program.
#pragma once

#include <memory>
#include <string>

// What a target is written as, told by its name's end: '/' (or on Windows '\') a folder
// of PNG pictures, .gif an animated GIF, .webm VP9 in WebM, .mp4 and .mkv H.264 in MP4 or
// Matroska, .webp an animated WebP. Any other name is VideoUnknown.
enum VideoFormat { VideoPngFrames, VideoGif, VideoWebm, VideoMp4, VideoMkv, VideoWebp, VideoFormatCount };
const VideoFormat VideoUnknown = VideoFormatCount;
VideoFormat videoFormatOf(const std::string& target);

// A format's line in the usage: the target's form and what it gets, and the scale of
// its --quality, the codec's own (lower is better for a CRF, higher for WebP's);
// qualityDefault -1 for a format without one.
struct VideoFormatName {
    const char* target;
    const char* what;
    int qualityLowest;
    int qualityHighest;
    int qualityDefault;
};
extern const VideoFormatName VideoFormatNames[VideoFormatCount];

// Whether this build's encoders write the format.
bool videoFormatWritten(VideoFormat format);
// The one line that refuses a format the build does not write, or a name of none, with
// those it writes.
std::string videoFormatRefusal(VideoFormat format);
// Why --quality Q does not fit the format; empty when it does.
std::string videoQualityRefusal(VideoFormat format, int quality);
// Why a frame of width x height is beyond the codec's largest level (H.264's 6.2, VP9's
// 6.2, WebP's and GIF's 16383 and 65535 a side); empty when it is not.
std::string videoSizeRefusal(VideoFormat format, int width, int height);

// Frames and their width and height from 1280 x 720 on are BT.709; smaller ones BT.601,
// as players assume for untagged video of those sizes.
bool videoIsHighDefinition(int width, int height);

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
    // does not write, a size beyond its levels and a quality off its scale are refused.
    // `quality` -1 takes the format's default. False with the reason.
    bool open(const std::string& target, int width, int height, int fps, bool overwrite, std::string& error,
              int quality = -1);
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
