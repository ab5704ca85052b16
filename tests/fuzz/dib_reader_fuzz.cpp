// Fuzz target: the DIB reader, on the bytes in memory and through a file.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "format/bmp.h"
#include "image/image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceMessageBoxes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = makePrivateDir() + "/image.bmp";
    std::string failure;
    freeImage(decodeDib(data, size, failure));
    writeFile(path, data, size);
    LoadFailure boxes;
    freeImage(loadBmpImage(path.c_str(), boxes));
    showLoadFailure(boxes);
    return 0;
}
