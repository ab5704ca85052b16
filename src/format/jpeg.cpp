// JPEG files decoded with libjpeg into RGB images, bottom row first, and pictures
// encoded through its compressor.

#include "format/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "io/input_file.h"

const char* const JpegUnopenedFile = "Unable to load JPG File!";

namespace {

// A Huffman-coded picture spends at least one bit on every 8 x 8 block of its fullest
// component, so no whole file holds more than 512 pixels per byte (arithmetic coding goes
// below that only for pictures of nearly one colour). A header that declares more belongs
// to a file cut far short, whose picture would be filler nearly throughout.
const uint64_t MostPixelsPerFileByte = 512;

// GLU scales a texture down to what the driver takes, and no driver we meet takes sides
// above 16384; a larger picture is decoded at half or a quarter of its size instead.
const JDIMENSION LargestSide = 16384;

// libjpeg's standard error exit ends the process; this one returns to decodeRows instead.
struct JpegErrorManager {
    jpeg_error_mgr standard;  // first member: libjpeg hands back a pointer to it
    jmp_buf returnPoint;
    char message[JMSG_LENGTH_MAX];
};

struct JpegDecoding {
    jpeg_decompress_struct info;
    JpegErrorManager error;
    FILE* file;
    long fileBytes;
    int components;
    size_t rowBytes;
    uint8_t* decoded;  // height rows of rowBytes, top row first
    JSAMPROW* rows;
};

[[noreturn]] void returnFromFailure(j_common_ptr info) {
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->returnPoint, 1);
}

// Warnings (e.g. a file cut short inside the picture) are not shown; the decoder goes on.
void ignoreMessage(j_common_ptr) {}

// Refuses a picture larger than the file can hold, with libjpeg's text for a file that
// ends too early.
void checkPictureFitsFile(jpeg_decompress_struct& info, long fileBytes) {
    uint64_t pixels = uint64_t(info.image_width) * info.image_height;
    if (pixels > MostPixelsPerFileByte * uint64_t(fileBytes)) ERREXIT(&info, JWRN_JPEG_EOF);
}

// Halves the output until both sides fit LargestSide; a JPEG side is at most 65535, so a
// quarter always fits.
void chooseScale(jpeg_decompress_struct& info) {
    info.scale_num = 1;
    info.scale_denom = 1;
    jpeg_calc_output_dimensions(&info);
    while (info.output_width > LargestSide || info.output_height > LargestSide) {
        info.scale_denom *= 2;
        jpeg_calc_output_dimensions(&info);
    }
}

bool isSupportedColorSpace(J_COLOR_SPACE space, int components) {
    return (space == JCS_GRAYSCALE && components == 1) || (space == JCS_RGB && components == 3) ||
           (space == JCS_CMYK && components == 4);
}

// Runs libjpeg over the open file into decoding.decoded. False when libjpeg gave up or
// memory ran out; error.message then tells why (empty for an unsupported colour space).
// Everything it allocates is reachable from decoding, so the caller frees it either way.
bool decodeRows(JpegDecoding& decoding) {
    jpeg_decompress_struct& info = decoding.info;
    if (setjmp(decoding.error.returnPoint)) return false;
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, decoding.file);
    jpeg_read_header(&info, TRUE);
    checkPictureFitsFile(info, decoding.fileBytes);
    chooseScale(info);
    jpeg_start_decompress(&info);
    decoding.components = info.output_components;
    if (!isSupportedColorSpace(info.out_color_space, decoding.components)) return false;

    decoding.rowBytes = size_t(decoding.components) * info.output_width;
    decoding.decoded = static_cast<uint8_t*>(std::malloc(decoding.rowBytes * info.output_height));
    decoding.rows = static_cast<JSAMPROW*>(std::malloc(sizeof(JSAMPROW) * info.output_height));
    if (!decoding.decoded || !decoding.rows) {
        std::strcpy(decoding.error.message, "Out of memory.");
        return false;
    }
    for (JDIMENSION row = 0; row < info.output_height; ++row)
        decoding.rows[row] = decoding.decoded + row * decoding.rowBytes;
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, decoding.rows + info.output_scanline,
                            info.output_height - info.output_scanline);
    jpeg_finish_decompress(&info);
    return true;
}

// Adobe's tools store CMYK inverted and mark the file with their marker.
void cmykToRgb(const uint8_t* cmyk, bool inverted, uint8_t* rgb) {
    int k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int i = 0; i < 3; ++i) {
        int ink = inverted ? cmyk[i] : 255 - cmyk[i];
        rgb[i] = uint8_t((ink * k + 127) / 255);
    }
}

void rowToRgb(const uint8_t* source, int width, int components, bool invertedCmyk, uint8_t* target) {
    for (int x = 0; x < width; ++x, source += components, target += 3) {
        if (components == 1)
            target[0] = target[1] = target[2] = source[0];
        else if (components == 4)
            cmykToRgb(source, invertedCmyk, target);
        else
            std::memcpy(target, source, 3);
    }
}

// The texture wants RGB with the bottom row first; libjpeg yields the top row first.
RgbImage* flippedRgbImage(const JpegDecoding& decoding) {
    int width = int(decoding.info.output_width);
    int height = int(decoding.info.output_height);
    size_t targetRow = size_t(width) * 3;
    uint8_t* pixels = static_cast<uint8_t*>(std::malloc(targetRow * height));
    RgbImage* image = pixels ? new (std::nothrow) RgbImage : nullptr;
    if (!image) {
        std::free(pixels);
        return nullptr;
    }
    for (int row = 0; row < height; ++row)
        rowToRgb(decoding.decoded + size_t(height - 1 - row) * decoding.rowBytes, width,
                 decoding.components, decoding.info.saw_Adobe_marker, pixels + row * targetRow);
    image->width = width;
    image->height = height;
    image->pixels = pixels;
    return image;
}

}  // namespace

RgbImage* decodeJpegFile(const char* path, std::string& reason) {
    JpegDecoding decoding;
    std::memset(&decoding, 0, sizeof decoding);
    decoding.file = openRegularFile(path, "rb");
    if (!decoding.file) {
        reason = JpegUnopenedFile;
        return nullptr;
    }
    long bytes = fileSize(decoding.file);
    decoding.fileBytes = bytes < 0 ? 0 : bytes;
    decoding.info.err = jpeg_std_error(&decoding.error.standard);
    decoding.error.standard.error_exit = returnFromFailure;
    decoding.error.standard.output_message = ignoreMessage;

    bool decoded = decodeRows(decoding);
    std::free(decoding.rows);
    jpeg_destroy_decompress(&decoding.info);
    std::fclose(decoding.file);

    RgbImage* image = nullptr;
    if (decoded)
        image = flippedRgbImage(decoding);
    else
        reason = decoding.error.message;
    std::free(decoding.decoded);
    return image;
}

std::string encodeJpeg(int width, int height, const uint8_t* rgb, int quality) {
    jpeg_compress_struct compressor;
    jpeg_error_mgr errors;
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = width;
    compressor.image_height = height;
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, quality, TRUE);
    compressor.optimize_coding = TRUE;
    jpeg_start_compress(&compressor, TRUE);
    while (compressor.next_scanline < compressor.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(compressor.next_scanline) * width * 3]);
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}
