// Fuzz target: JPEG decoding through libjpeg into a bottom-up RGB image.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "image/image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceMessageBoxes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = makePrivateDir() + "/image.jpg";
    writeFile(path, data, size);
    LoadFailure failure;
    freeImage(loadJpegImage(path.c_str(), failure));
    showLoadFailure(failure);
    return 0;
}
