// Fuzz target: the description reader and the raw maps its sections name, with no GL
// and no terrain. The input is the description text, a zero byte, then the bytes of
// data/map.raw. Every text reads as a description; a height map of the declared length
// is read through the raw-map codec, within a bound on its size.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "format/description.h"
#include "format/raw_height_map.h"
#include "fuzz_support.h"
#include "io/input_file.h"

namespace {

const char* const DescriptionPath = "data/kvarel.txt";
const char* const MapPath = "data/map.raw";
const size_t LargestReadSamples = 1 << 20;

void readHeightMap(const DescriptionSection& section) {
    FILE* file = openRegularFile(section.path.c_str(), "rb");
    if (!file) return;
    const int sampleBytes = section.kind == SectionKind::HeightMap16 ? 2 : 1;
    std::string reason;
    const size_t count = size_t(section.sizeX > 0 ? section.sizeX : 0) * size_t(section.sizeZ > 0 ? section.sizeZ : 0);
    if (count == 0 || count > LargestReadSamples ||
        !hasDeclaredLength(file, section.path, section.sizeX, section.sizeZ, sampleBytes, reason)) {
        std::fclose(file);
        return;
    }
    if (sampleBytes == 2) {
        std::vector<uint16_t> map(count);
        readRawSamples16(file, map.data(), count);
    } else {
        std::vector<uint8_t> map(count);
        readRawSamples(file, map.data(), count);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string dir = makePrivateDir();
    if (chdir(dir.c_str()) != 0) return 1;
    return mkdir("data", 0700);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeDescriptionAndMap(data, size, DescriptionPath, MapPath);

    TerrainDescription description;
    std::string reason;
    if (!readDescription(DescriptionPath, description, reason)) __builtin_trap();
    for (const DescriptionSection& section : description.sections) {
        if (section.kind == SectionKind::HeightMap || section.kind == SectionKind::HeightMap16) readHeightMap(section);
    }
    return 0;
}
