// The video writer: numbered PNG pictures of the frame size in a folder it makes; an
// MP4 file with H.264 and its index in front; odd sizes and unwritable targets
// refused with their reason; an MP4 left unfinished removed.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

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

}  // namespace

TEST(VideoWriter, AFolderGetsOnePngPictureAFrame) {
    ScratchDir dir;
    VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(dir.path() + "/frames/", 33, 17, 10, error)) << error;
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
    ASSERT_TRUE(writer.open(dir.path() + "/flight.mp4", 64, 48, 25, error)) << error;
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(writer.addFrame(gradient(64, 48, 3 * k).data(), error)) << error;
    ASSERT_TRUE(writer.finish(error)) << error;
    std::string mp4 = dir.read("flight.mp4");
    ASSERT_GT(mp4.size(), 100u);
    EXPECT_EQ(mp4.substr(4, 4), "ftyp");
    EXPECT_NE(mp4.find("avc1"), std::string::npos) << "H.264";
    ASSERT_NE(mp4.find("moov"), std::string::npos);
    EXPECT_LT(mp4.find("moov"), mp4.find("mdat"));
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
        {"missing/folder/v.mp4", 64, 48, "cannot create missing/folder/v.mp4: "},
        {"taken/", 64, 48, "cannot make the folder taken/"},
    };
    for (const Case& c : cases) {
        VideoWriter writer;
        std::string error;
        EXPECT_FALSE(writer.open(c.target, c.width, c.height, 30, error)) << c.target;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    EXPECT_FALSE(exists("odd.mp4"));
}

TEST(VideoWriter, AnUnfinishedMp4IsRemoved) {
    ScratchDir dir;
    {
        VideoWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open("cut.mp4", 64, 48, 30, error)) << error;
        ASSERT_TRUE(writer.addFrame(gradient(64, 48, 0).data(), error)) << error;
        EXPECT_TRUE(exists("cut.mp4"));
    }
    EXPECT_FALSE(exists("cut.mp4"));
}
