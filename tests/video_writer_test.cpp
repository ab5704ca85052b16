// The video writer: numbered PNG pictures of the frame size in a folder it makes; an
// MP4 file with H.264 and its index in front; every container as ffprobe reads it (codec,
// size, rate, frames, colour tags); an animated WebP; odd sizes, unknown names, sizes
// beyond the codecs' levels and qualities off their scales refused with their reason;
// an MP4 that replaces the old one only when finished; a folder of earlier frames
// refused or cleared; a frame cut off by a full disk; a flight too long for a video.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/video_export.h"
#include "scene/flight.h"
#include "scene/flight_control.h"
#include "support/cut_off_writes.h"
#include "support/test_support.h"
#include "video/video_writer.h"

namespace {

// A frame with a gradient, so that the encoders have something to encode.
std::vector<unsigned char> gradient(int width, int height, int shift) {
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7 + size_t(shift));
    return pixels;
}

uint32_t bigEndian(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

bool exists(const char* path) { return access(path, F_OK) == 0; }

// What ffprobe reads of a file's video stream, with its frames counted by decoding.
std::map<std::string, std::string> probe(const std::string& file) {
    const std::string command = "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                "stream=codec_name,width,height,r_frame_rate,color_primaries,color_transfer,"
                                "color_space,color_range,nb_read_frames -of default=noprint_wrappers=1 '" +
                                file + "'";
    std::map<std::string, std::string> fields;
    FILE* output = popen(command.c_str(), "r");
    if (!output) return fields;
    char line[256];
    while (std::fgets(line, sizeof line, output)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        size_t equals = text.find('=');
        if (equals != std::string::npos) fields[text.substr(0, equals)] = text.substr(equals + 1);
    }
    pclose(output);
    return fields;
}

}  // namespace

TEST(VideoWriter, AFolderGetsOnePngPictureAFrame) {
    ScratchDir dir;
    VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(dir.path() + "/frames/", 33, 17, 10, false, error)) << error;
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(writer.addFrame(gradient(33, 17, k).data(), error)) << error;
    ASSERT_TRUE(writer.finish(error)) << error;
    for (const char* name : {"frames/frame00000.png", "frames/frame00001.png", "frames/frame00002.png"}) {
        std::string png = dir.read(name);
        ASSERT_GT(png.size(), 33u) << name;
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
        EXPECT_EQ(png.substr(12, 4), "IHDR") << name;
        EXPECT_EQ(bigEndian(png, 16), 33u) << name;
        EXPECT_EQ(bigEndian(png, 20), 17u) << name;
    }
    EXPECT_FALSE(exists("frames/frame00003.png"));
}

TEST(VideoWriter, AnMp4FileHoldsH264WithItsIndexInFront) {
    ScratchDir dir;
    VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(dir.path() + "/flight.mp4", 64, 48, 25, false, error)) << error;
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(writer.addFrame(gradient(64, 48, 3 * k).data(), error)) << error;
    ASSERT_TRUE(writer.finish(error)) << error;
    std::string mp4 = dir.read("flight.mp4");
    ASSERT_GT(mp4.size(), 100u);
    EXPECT_EQ(mp4.substr(4, 4), "ftyp");
    EXPECT_NE(mp4.find("avc1"), std::string::npos) << "H.264";
    ASSERT_NE(mp4.find("moov"), std::string::npos);
    EXPECT_LT(mp4.find("moov"), mp4.find("mdat"));
}

// The other files by their names, each written as TARGET.part and renamed when
// finished: an animated GIF, and VP9 in WebM, whose EBML header names its doc type.
TEST(VideoWriter, AGifAndAWebmFileByTheirNames) {
    struct Case {
        const char* target;
        VideoFormat format;
        std::string start;
        std::string inside;
    } cases[] = {
        {"flight.gif", VideoGif, "GIF89a", "NETSCAPE2.0"},  // the loop: it plays over and over
        {"flight.webm", VideoWebm, "\x1a\x45\xdf\xa3", "V_VP9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ScratchDir dir;
        EXPECT_EQ(videoFormatOf(c.target), c.format);
        VideoWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(c.target, 33, 17, 10, false, error)) << error;
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(writer.addFrame(gradient(33, 17, 5 * k).data(), error)) << error;
        EXPECT_TRUE(exists((std::string(c.target) + ".part").c_str()));
        EXPECT_FALSE(exists(c.target));
        ASSERT_TRUE(writer.finish(error)) << error;
        std::string file = dir.read(c.target);
        EXPECT_EQ(file.substr(0, c.start.size()), c.start);
        EXPECT_NE(file.find(c.inside), std::string::npos);
        EXPECT_FALSE(exists((std::string(c.target) + ".part").c_str()));
    }
}

// Every container as ffprobe reads it: the codec, the size, the rate, the frames and
// the colours, BT.601 below 1280 x 720 and BT.709 from there on, in limited range.
TEST(VideoWriter, EveryContainerHoldsItsCodecSizeRateFramesAndColours) {
    struct Case {
        const char* target;
        int width, height, fps, frames;
        const char* codec;
        const char* colors;  // primaries, transfer, matrix and range; empty for RGB formats
    } cases[] = {
        {"v.mp4", 64, 48, 25, 4, "h264", "smpte170m smpte170m smpte170m tv"},
        {"v.mkv", 64, 48, 24, 3, "h264", "smpte170m smpte170m smpte170m tv"},
        {"v.webm", 66, 34, 10, 3, "vp9", "smpte170m smpte170m smpte170m tv"},
        {"v.gif", 33, 17, 10, 3, "gif", ""},
        {"hd.mp4", 1280, 720, 30, 2, "h264", "bt709 bt709 bt709 tv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        if (!videoFormatWritten(videoFormatOf(c.target))) continue;
        ScratchDir dir;
        VideoWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(c.target, c.width, c.height, c.fps, false, error)) << error;
        for (int k = 0; k < c.frames; ++k)
            ASSERT_TRUE(writer.addFrame(gradient(c.width, c.height, 5 * k).data(), error)) << error;
        ASSERT_TRUE(writer.finish(error)) << error;
        std::map<std::string, std::string> found = probe(dir.path() + "/" + c.target);
        EXPECT_EQ(found["codec_name"], c.codec);
        EXPECT_EQ(found["width"], std::to_string(c.width));
        EXPECT_EQ(found["height"], std::to_string(c.height));
        EXPECT_EQ(found["r_frame_rate"], std::to_string(c.fps) + "/1");
        EXPECT_EQ(found["nb_read_frames"], std::to_string(c.frames));
        const std::string colors = found["color_primaries"] + " " + found["color_transfer"] + " " +
                                   found["color_space"] + " " + found["color_range"];
        if (*c.colors) {
            EXPECT_EQ(colors, c.colors);
        }
    }
}

// An animated WebP, which FFmpeg's decoder does not read: one ANMF chunk a frame in
// the RIFF file, of the frame's size.
TEST(VideoWriter, AWebpFileHoldsOneAnimationFrameAFrame) {
    if (!videoFormatWritten(VideoWebp)) GTEST_SKIP() << "no WebP encoder in this build";
    ScratchDir dir;
    VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open("v.webp", 33, 17, 10, false, error)) << error;
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(writer.addFrame(gradient(33, 17, 40 * k).data(), error)) << error;
    ASSERT_TRUE(writer.finish(error)) << error;
    const std::string webp = dir.read("v.webp");
    ASSERT_GT(webp.size(), 30u);
    EXPECT_EQ(webp.substr(0, 4), "RIFF");
    EXPECT_EQ(webp.substr(8, 8), "WEBPVP8X");
    EXPECT_NE(webp.find("ANIM"), std::string::npos);
    int frames = 0;
    for (size_t at = webp.find("ANMF"); at != std::string::npos; at = webp.find("ANMF", at + 4)) ++frames;
    EXPECT_EQ(frames, 3);
    // The canvas: 24-bit width - 1 and height - 1 after VP8X's flags.
    const auto byte = [&webp](size_t at) { return uint32_t(uint8_t(webp[at])); };
    EXPECT_EQ(byte(24) | byte(25) << 8 | byte(26) << 16, 32u);
    EXPECT_EQ(byte(27) | byte(28) << 8 | byte(29) << 16, 16u);
}

TEST(VideoWriter, RefusedTargetsGiveTheirReason) {
    ScratchDir dir;
    dir.write("taken", "a file where the folder would go");
    struct Case {
        std::string target;
        int width, height;
        std::string error;  // its start
    } cases[] = {
        {"odd.mp4", 641, 360, "an MP4 video needs an even width and height, not 641 x 360"},
        {"missing/folder/v.mp4", 64, 48, "cannot create missing/folder/v.mp4.part: "},
        {"taken/", 64, 48, "cannot make the folder taken/"},
        {"odd.mkv", 64, 47, "a Matroska video needs an even width and height, not 64 x 47"},
        {"flight.avi", 64, 48, "the export's name tells no format it writes; it writes DIR/"},
        {"flight", 64, 48, "the export's name tells no format it writes; it writes DIR/"},
        {"big.mp4", 8192, 8192, "H.264's largest level (6.2) takes at most 139264 macroblocks"},
        {"big.webm", 8192, 4354, "VP9's largest level (6.2) takes at most 35651584 pixels"},
    };
    for (const Case& c : cases) {
        VideoWriter writer;
        std::string error;
        EXPECT_FALSE(writer.open(c.target, c.width, c.height, 30, false, error)) << c.target;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    EXPECT_FALSE(exists("odd.mp4"));
}

// The largest frames of the codecs' largest levels are taken, one row of macroblocks more
// is refused; the folder of PNG pictures takes any size.
TEST(VideoWriter, SizesBeyondTheCodecsLevelsAreRefused) {
    struct Case {
        VideoFormat format;
        int width, height;
        bool taken;
    } cases[] = {
        {VideoMp4, 7680, 4320, true},  {VideoMp4, 8192, 4352, true},   {VideoMp4, 8192, 4368, false},
        {VideoMkv, 8192, 4368, false}, {VideoWebm, 7680, 4320, true},  {VideoWebm, 8192, 4352, true},
        {VideoWebm, 8192, 4368, false}, {VideoWebp, 8192, 8192, true}, {VideoPngFrames, 8192, 8192, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(videoSizeRefusal(c.format, c.width, c.height).empty(), c.taken)
            << VideoFormatNames[c.format].target << " " << c.width << " x " << c.height;
}

TEST(VideoWriter, AQualityOnlyOnItsFormatsScale) {
    struct Case {
        VideoFormat format;
        int quality;
        std::string refusal;
    } cases[] = {
        {VideoMp4, 0, ""},
        {VideoMp4, 51, ""},
        {VideoMp4, 52, "--quality for NAME.mp4 takes 0 to 51, not 52"},
        {VideoMkv, 51, ""},
        {VideoWebm, 63, ""},
        {VideoWebm, 64, "--quality for NAME.webm takes 0 to 63, not 64"},
        {VideoWebp, 100, ""},
        {VideoGif, 10, "--quality has no scale for an animated GIF (a palette of each frame's colours) (NAME.gif)"},
        {VideoPngFrames, 10, "--quality has no scale for numbered PNG pictures in the folder (DIR/)"},
    };
    for (const Case& c : cases) EXPECT_EQ(videoQualityRefusal(c.format, c.quality), c.refusal);
}

// Written as cut.mp4.part: an export that stops leaves the earlier cut.mp4 as it was,
// or none, and no partial file; a finished one replaces it whole.
TEST(VideoWriter, AnMp4ReplacesTheOldFileOnlyWhenFinished) {
    for (bool old : {true, false}) {
        SCOPED_TRACE(old ? "an earlier video" : "no earlier video");
        ScratchDir dir;
        if (old) dir.write("cut.mp4", "a good video");
        {
            VideoWriter writer;
            std::string error;
            ASSERT_TRUE(writer.open("cut.mp4", 64, 48, 30, false, error)) << error;
            ASSERT_TRUE(writer.addFrame(gradient(64, 48, 0).data(), error)) << error;
            EXPECT_TRUE(exists("cut.mp4.part"));
            EXPECT_EQ(exists("cut.mp4"), old);
        }
        EXPECT_EQ(exists("cut.mp4"), old);
        if (old) {
            EXPECT_EQ(dir.read("cut.mp4"), "a good video");
        }
        EXPECT_FALSE(exists("cut.mp4.part"));

        VideoWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open("cut.mp4", 64, 48, 30, false, error)) << error;
        ASSERT_TRUE(writer.addFrame(gradient(64, 48, 0).data(), error)) << error;
        ASSERT_TRUE(writer.finish(error)) << error;
        EXPECT_EQ(dir.read("cut.mp4").substr(4, 4), "ftyp");
        EXPECT_FALSE(exists("cut.mp4.part"));
    }
}

// Frames of an earlier export are never mixed with new ones: the folder is refused, or
// with overwrite its old frames go first; other files in it stay.
TEST(VideoWriter, AFolderWithFramesIsRefusedUnlessOverwritten) {
    ScratchDir dir;
    for (const char* name : {"frames/frame00000.png", "frames/frame00001.png", "frames/frame00002.png"})
        dir.write(name, "an old frame");
    dir.write("frames/notes.txt", "mine");
    dir.write("frames/frame1.png", "mine too");
    {
        VideoWriter writer;
        std::string error;
        EXPECT_FALSE(writer.open("frames/", 33, 17, 10, false, error));
        EXPECT_EQ(error, "the folder frames/ holds 3 frames of an earlier export (--overwrite removes them)");
        EXPECT_EQ(dir.read("frames/frame00002.png"), "an old frame");
    }
    VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open("frames/", 33, 17, 10, true, error)) << error;
    ASSERT_TRUE(writer.addFrame(gradient(33, 17, 0).data(), error)) << error;
    ASSERT_TRUE(writer.finish(error)) << error;
    EXPECT_EQ(dir.read("frames/frame00000.png").substr(1, 3), "PNG");
    EXPECT_FALSE(exists("frames/frame00001.png"));
    EXPECT_FALSE(exists("frames/frame00002.png"));
    EXPECT_EQ(dir.read("frames/notes.txt"), "mine");
    EXPECT_EQ(dir.read("frames/frame1.png"), "mine too");
}

// A full disk cuts the second frame off: the first, flat and small, stays whole, no part
// of the second is left, and the reason is the system's, told at the latest when the
// video is finished (the frames are written a batch at a time).
TEST(VideoWriter, AFrameCutOffByAFullDiskIsNotLeft) {
    ScratchDir dir;
    const std::vector<unsigned char> flat(64 * 48 * 3, 90);
    {
        VideoWriter reference;
        std::string error;
        ASSERT_TRUE(reference.open("reference/", 64, 48, 10, false, error)) << error;
        ASSERT_TRUE(reference.addFrame(flat.data(), error) && reference.addFrame(gradient(64, 48, 9).data(), error));
        ASSERT_TRUE(reference.finish(error)) << error;
    }
    const std::string first = dir.read("reference/frame00000.png");
    const size_t second = dir.read("reference/frame00001.png").size();
    ASSERT_LT(2 * first.size(), second);
    VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open("frames/", 64, 48, 10, false, error)) << error;
    {
        CutOffWrites cut(second / 2);
        const bool written = writer.addFrame(flat.data(), error) && writer.addFrame(gradient(64, 48, 9).data(), error) &&
                             writer.finish(error);
        EXPECT_FALSE(written);
    }
    EXPECT_EQ(error, "cannot write frames/frame00001.png.tmp: File too large");
    EXPECT_EQ(dir.read("frames/frame00000.png"), first);
    EXPECT_FALSE(exists("frames/frame00001.png"));
    EXPECT_FALSE(exists("frames/frame00001.png.tmp"));
}

// `--export` onto the flight it replays: refused before anything is written, whatever
// name reaches the same file.
TEST(VideoExport, TheFlightFileItselfIsRefused) {
    ScratchDir dir;
    const std::string flight = "0 0 12.7 8 0 0 -1 0 1 0\n";
    dir.write("my.txt", flight);
    dir.write("sub/keep", "");
    std::filesystem::create_hard_link("my.txt", "hard.mp4");
    std::filesystem::create_symlink("my.txt", "link.mp4");
    for (const char* target : {"my.txt", "sub/../my.txt", "hard.mp4", "link.mp4"}) {
        SCOPED_TRACE(target);
        Replay = ReplayOptions();
        Replay.flight = dir.path() + "/my.txt";
        Replay.exportTarget = dir.path() + "/" + target;
        testing::internal::CaptureStderr();
        EXPECT_EQ(runVideoExport(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "kvarel: " + Replay.exportTarget + " is the flight file itself; nothing exported\n");
        EXPECT_EQ(dir.read("my.txt"), flight);
        EXPECT_FALSE(exists((std::string(target) + ".part").c_str()));
    }
}

// A flight of more than 24 hours of video or 10^7 frames is refused before anything
// is made, its frame count told whole however long it is.
TEST(VideoExport, AFlightTooLongForAVideoIsRefused) {
    struct Case {
        const char* lastTime;
        int fps;
        std::string said;
    } cases[] = {
        {"1e9", 30, "the flight makes 30000000001 frames (1000000000 s) at 30 fps"},
        {"86401", 1, "the flight makes 86402 frames (86401 s) at 1 fps"},
        {"400000", 30, "the flight makes 12000001 frames (400000 s) at 30 fps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastTime);
        ScratchDir dir;
        dir.write("long.txt", std::string("0 0 12.7 8 0 0 -1 0 1 0\n") + c.lastTime + " 0 12.7 9 0 0 -1 0 1 0\n");
        std::vector<std::string> problems;
        ASSERT_TRUE(readFlight("long.txt", ReplayFlight, problems));
        Replay = ReplayOptions();
        Replay.flight = dir.path() + "/long.txt";
        Replay.exportTarget = dir.path() + "/long.mp4";
        Replay.fps = c.fps;
        testing::internal::CaptureStderr();
        EXPECT_EQ(runVideoExport(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "kvarel: " + c.said + "; an export takes at most 10000000 frames and 24 hours; nothing exported\n");
        EXPECT_FALSE(exists("long.mp4.part"));
    }
}
