// Fuzz target: the sky-box DXF reader with its layer textures, in a hidden GL window.

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "skybox/sky_box.h"

namespace {
std::string SkyPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceMessageBoxes();
    openHiddenGlContext();
    const std::string dir = makePrivateDir();
    placeTinyTextures(dir);
    if (chdir(dir.c_str()) != 0) return 1;
    SkyPath = dir + "/sky_box_jpg.dxf";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeFile(SkyPath, data, size);
    std::unique_ptr<SkyBox> sky(new SkyBox());
    LoadFailure failure;
    sky->loadSkyBox(SkyPath.c_str(), "data/", failure);
    showLoadFailure(failure);
    sky->releaseSkyBox();
    return 0;
}
