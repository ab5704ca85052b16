// The JPEG decoder's bounds: a header that declares a picture larger than its file can
// hold is refused before any picture memory is taken, sides above the largest texture
// come out halved or quartered, and a large real texture comes out as libjpeg decodes it.

#include "image/image.h"
#include "format/jpeg.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/jpeg_file.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A small real picture: side x side pixels of noise.
std::string noiseJpeg(int side) {
    Bytes pixels(size_t(side) * side * 3);
    uint32_t seed = 7;
    for (uint8_t& value : pixels) {
        seed = seed * 1103515245u + 12345u;
        value = uint8_t(seed >> 16);
    }
    return makeJpeg(side, side, 3, JCS_RGB, pixels);
}

// The left half red, the right half blue.
std::string halvesJpeg(int width, int height) {
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.insert(pixels.end(), {uint8_t(x < width / 2 ? 255 : 0), 0, uint8_t(x < width / 2 ? 0 : 255)});
    return makeJpeg(width, height, 3, JCS_RGB, pixels);
}

// Rewrites the picture size in the baseline frame header (SOF0) of a file; the data after
// it stays the picture it was, so the file ends long before the declared picture does.
std::string withDeclaredSize(std::string jpeg, int width, int height) {
    size_t at = 2;  // after the start-of-image marker
    while (at + 9 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
        const size_t length = size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]);
        if (uint8_t(jpeg[at + 1]) == 0xC0) {
            jpeg[at + 5] = char(height >> 8);
            jpeg[at + 6] = char(height & 0xFF);
            jpeg[at + 7] = char(width >> 8);
            jpeg[at + 8] = char(width & 0xFF);
            return jpeg;
        }
        at += 2 + length;
    }
    ADD_FAILURE() << "no SOF0 header";
    return jpeg;
}

// "image W x H", or "refused:" and the reason, then the texts of any boxes shown (the
// decoder shows none).
std::string outcomeOfDecoding(const char* path) {
    MessageBoxLog log;
    std::string reason;
    RgbImage* image = decodeJpegFile(path, reason);
    std::string outcome;
    if (image)
        outcome = "image " + std::to_string(image->width) + " x " + std::to_string(image->height);
    else
        outcome = "refused:" + (reason.empty() ? "" : " " + reason);
    for (const RecordedBox& box : log.boxes) outcome += " " + box.text;
    freeImage(image);
    return outcome;
}

size_t addressSpaceInUse() {
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return size_t(pages) * size_t(sysconf(_SC_PAGESIZE));
}

// Decodes in a child process whose address space may grow by `extra` bytes beyond what it
// holds at the start; an allocation past that fails there as it would without the memory.
std::string outcomeWithinAddressSpace(const char* path, size_t extra) {
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        rlimit limit;
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = addressSpaceInUse() + extra;
        setrlimit(RLIMIT_AS, &limit);
        const std::string outcome = outcomeOfDecoding(path);
        ssize_t written = write(channel[1], outcome.data(), outcome.size());
        _exit(written == ssize_t(outcome.size()) ? 0 : 1);
    }
    close(channel[1]);
    std::string outcome;
    char buffer[256];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, size_t(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) outcome += " (the child did not end cleanly)";
    return outcome;
}

// The old decoder took 1.5 GB for the first picture and 20 GB for the second.
const size_t DecodeHeadroom = size_t(64) << 20;

}  // namespace

TEST(JpegBounds, APictureFarLargerThanItsFileIsRefusedWithoutItsMemory) {
    ScratchDir dir;
    const std::string small = noiseJpeg(32);
    ASSERT_LT(small.size(), 8000u);
    struct Case {
        int side;
    } cases[] = {{16000}, {60000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        dir.write("huge.jpg", withDeclaredSize(small, c.side, c.side));
        EXPECT_EQ(outcomeWithinAddressSpace("huge.jpg", DecodeHeadroom), "refused: Premature end of JPEG file");
    }
}

// 512 pixels for every byte of the file: exactly that many are decoded (the part the file
// lacks filled in), one column more is refused.
TEST(JpegBounds, TheFileHoldsAtMost512PixelsPerByte) {
    ScratchDir dir;
    const std::string small = noiseJpeg(8);
    const int height = 32;
    const int width = int(small.size()) * 16;  // width x 32 = 512 x size
    ASSERT_LE(width, 16384);
    struct Case {
        int width;
        std::string outcome;
    } cases[] = {
        {width, "image " + std::to_string(width) + " x 32"},
        {width + 1, "refused: Premature end of JPEG file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        dir.write("cut.jpg", withDeclaredSize(small, c.width, height));
        EXPECT_EQ(outcomeWithinAddressSpace("cut.jpg", DecodeHeadroom), c.outcome);
    }
}

// Sides up to 16384 come out whole; above it at half, or at a quarter, rounded up.
TEST(JpegBounds, SidesAboveTheLargestTextureComeOutHalvedOrQuartered) {
    ScratchDir dir;
    struct Case {
        int width, height;
        int decodedWidth, decodedHeight;
    } cases[] = {
        {16384, 8, 16384, 8},
        {16385, 8, 8193, 4},
        {8, 16385, 4, 8193},
        {40000, 9, 10000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        dir.write("wide.jpg", halvesJpeg(c.width, c.height));
        MessageBoxLog log;
        LoadFailure failure;
        RgbImage* image = loadJpegImage("wide.jpg", failure);
        showLoadFailure(failure);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.decodedWidth);
        EXPECT_EQ(image->height, c.decodedHeight);
        const uint8_t* left = image->pixels;
        const uint8_t* right = image->pixels + (size_t(image->width) - 1) * 3;
        EXPECT_GT(left[0], 200);
        EXPECT_LT(left[2], 50);
        EXPECT_LT(right[0], 50);
        EXPECT_GT(right[2], 200);
        EXPECT_TRUE(log.boxes.empty());
        freeImage(image);
    }
}

// libjpeg at its default settings, top row first: what the decoder did before its bounds.
Bytes plainDecode(const std::string& jpeg, int& width, int& height) {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    width = int(info.output_width);
    height = int(info.output_height);
    const size_t rowBytes = size_t(width) * 3;
    Bytes pixels(rowBytes * height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &pixels[info.output_scanline * rowBytes];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

TEST(JpegBounds, AnEightThousandPixelTextureComesOutAsLibjpegDecodesIt) {
    ScratchDir dir;
    const int side = 8192;
    Bytes picture(size_t(side) * side * 3);
    uint8_t* p = picture.data();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x, p += 3) {
            p[0] = uint8_t(x / 32);
            p[1] = uint8_t(y / 32);
            p[2] = uint8_t((x / 64 + y / 64) % 2 ? 200 : 40);
        }
    const std::string jpeg = makeJpeg(side, side, 3, JCS_RGB, picture);
    dir.write("large.jpg", jpeg);
    int width = 0, height = 0;
    const Bytes expected = plainDecode(jpeg, width, height);

    LoadFailure failure;
    RgbImage* image = loadJpegImage("large.jpg", failure);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, side);
    ASSERT_EQ(image->height, side);
    const size_t rowBytes = size_t(side) * 3;
    int differingRows = 0;
    for (int row = 0; row < side; ++row)
        differingRows += std::memcmp(image->pixels + row * rowBytes, &expected[(side - 1 - row) * rowBytes], rowBytes) != 0;
    EXPECT_EQ(differingRows, 0);
    freeImage(image);
}
