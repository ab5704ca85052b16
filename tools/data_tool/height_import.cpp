#include "height_import.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "file_set.h"
#include "text_files.h"

namespace {

const int LargestSide = 65536;  // grid columns are 16-bit numbers

uint8_t scaleSample(unsigned value, unsigned maxValue)
{
    return static_cast<uint8_t>((value * 255u + maxValue / 2) / maxValue);
}

bool checkSize(int width, int height, std::string& error)
{
    if (width < 2 || height < 2) {
        error = "the image must be at least 2 x 2 pixels";
        return false;
    }
    if (width > LargestSide || height > LargestSide) {
        error = "the image is larger than 65536 pixels on a side";
        return false;
    }
    return true;
}

// ---- PNG ----

void onPngError(png_structp png, png_const_charp message)
{
    std::string& error = *static_cast<std::string*>(png_get_error_ptr(png));
    // The default reader says only this when the file ends early.
    error = std::strcmp(message, "Read Error") == 0 ? "truncated PNG file" : std::string("bad PNG file: ") + message;
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

bool readPng(FILE* file, GreyImage& image, std::string& error)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    int colourType = png_get_color_type(png, info);
    if (colourType != PNG_COLOR_TYPE_GRAY && colourType != PNG_COLOR_TYPE_GRAY_ALPHA)
        png_error(png, "not a greyscale image");
    int bitDepth = png_get_bit_depth(png, info);
    int width = static_cast<int>(png_get_image_width(png, info));
    int height = static_cast<int>(png_get_image_height(png, info));
    if (!checkSize(width, height, error)) png_longjmp(png, 1);
    if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    size_t rowBytes = png_get_rowbytes(png, info);
    pixels.resize(rowBytes * height);
    rows.resize(height);
    for (int y = 0; y < height; ++y) rows[y] = &pixels[rowBytes * y];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    image.width = width;
    image.height = height;
    image.samples.resize(static_cast<size_t>(width) * height);
    for (size_t k = 0; k < image.samples.size(); ++k) {
        size_t y = k / width, x = k % width;
        if (bitDepth == 16) {
            const uint8_t* p = rows[y] + x * 2;  // big-endian in the file
            image.samples[k] = scaleSample(p[0] << 8 | p[1], 65535);
        } else {
            image.samples[k] = rows[y][x];
        }
    }
    return true;
}

// ---- PGM ----

// Reads the next number of a netpbm file's text: numbers are separated by white
// space, and comments run from '#' to the end of the line.
bool readTextNumber(const std::string& bytes, size_t& at, unsigned& value)
{
    for (;;) {
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
        if (at < bytes.size() && bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n') ++at;
            continue;
        }
        break;
    }
    if (at >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[at]))) return false;
    unsigned long number = 0;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) {
        number = number * 10 + (bytes[at++] - '0');
        if (number > 0xffffffUL) return false;
    }
    value = static_cast<unsigned>(number);
    return true;
}

bool readPgm(const std::string& bytes, GreyImage& image, std::string& error)
{
    const bool text = bytes[1] == '2';
    size_t at = 2;
    unsigned width = 0, height = 0, maxValue = 0;
    if (!readTextNumber(bytes, at, width) || !readTextNumber(bytes, at, height) ||
        !readTextNumber(bytes, at, maxValue)) {
        error = "bad or truncated PGM header";
        return false;
    }
    if (maxValue < 1 || maxValue > 65535) {
        error = "PGM maximum value must be 1 to 65535";
        return false;
    }
    if (!checkSize(static_cast<int>(width), static_cast<int>(height), error)) return false;

    const size_t count = static_cast<size_t>(width) * height;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.samples.resize(count);
    const size_t sampleBytes = maxValue > 255 ? 2 : 1;
    ++at;  // the single white-space character that ends the header
    if (!text && bytes.size() - std::min(at, bytes.size()) < count * sampleBytes) {
        error = "truncated PGM file";
        return false;
    }
    for (size_t k = 0; k < count; ++k) {
        unsigned value = 0;
        if (text) {
            if (!readTextNumber(bytes, at, value)) {
                error = "truncated PGM file";
                return false;
            }
        } else {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&bytes[at + k * sampleBytes]);
            value = sampleBytes == 2 ? (p[0] << 8 | p[1]) : p[0];
        }
        if (value > maxValue) {
            error = "PGM sample above the maximum value";
            return false;
        }
        image.samples[k] = scaleSample(value, maxValue);
    }
    return true;
}

bool readWholeFile(FILE* file, std::string& bytes)
{
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    return !std::ferror(file);
}

// The image's file name without directory and extension, reduced to characters
// that a description-file path may hold.
std::string rawMapName(const std::string& imagePath)
{
    size_t slash = imagePath.find_last_of('/');
    std::string name = slash == std::string::npos ? imagePath : imagePath.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    if (name.empty()) name = "imported";
    return name + ".raw";
}

}  // namespace

bool readGreyImage(const std::string& path, GreyImage& image, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    unsigned char signature[8] = {};
    size_t got = std::fread(signature, 1, sizeof signature, file);
    bool ok = false;
    if (got == 8 && png_sig_cmp(signature, 0, 8) == 0) {
        std::rewind(file);
        ok = readPng(file, image, error);
    } else if (got >= 2 && signature[0] == 'P' && (signature[1] == '2' || signature[1] == '5')) {
        std::string bytes(reinterpret_cast<char*>(signature), got);
        ok = readWholeFile(file, bytes);
        if (!ok) error = std::string("cannot read: ") + std::strerror(errno);
        else ok = readPgm(bytes, image, error);
    } else if (got >= 2 && signature[0] == 'P' && signature[1] != 0 && std::strchr("1346", signature[1])) {
        error = "not a greyscale image (a netpbm bitmap or colour image)";
    } else {
        error = "not a PNG or PGM image";
    }
    std::fclose(file);
    return ok;
}

bool importHeightMap(const std::string& imagePath, const std::string& directory, const ImportOptions& options,
                     std::string& error)
{
    GreyImage image;
    if (!readGreyImage(imagePath, image, error)) {
        error = imagePath + ": " + error;
        return false;
    }
    TerrainDescription d;
    d.cellsX = options.cellsX > 0 ? options.cellsX : image.width - 1;
    d.cellsZ = options.cellsZ > 0 ? options.cellsZ : image.height - 1;
    d.worldSizeX = options.worldSizeX > 0 ? options.worldSizeX : image.width - 1;
    d.worldSizeZ = options.worldSizeZ > 0 ? options.worldSizeZ : image.height - 1;
    d.heightScale = options.heightScale;
    const std::string rawName = rawMapName(imagePath);
    d.heightMapPath = "data/" + rawName;
    d.heightMapSizeX = image.width;
    d.heightMapSizeZ = image.height;

    FileSet files(directory);
    files.add(rawName, std::string(image.samples.begin(), image.samples.end()));
    files.add("kvarel.txt", descriptionFileText(d));
    files.removeAfterwards("kvarel.oct");  // built for the previous relief
    return files.commit(error);
}
