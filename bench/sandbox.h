// ---------------------------------------------------------------------------------
// The viewer reads data/ relative to its working directory. A fresh temporary
// directory gets a data/ of links to DIR's files, so the octree cache the viewer may
// write lands there (written beside the link and renamed over it) and DIR is never
// written.
// ---------------------------------------------------------------------------------
#pragma once

#include <filesystem>
#include <string>

namespace flythrough {

struct Sandbox {
    std::filesystem::path source;
    std::filesystem::path temporary;
    std::filesystem::path previous;

    // Makes the directory and enters it; false, said on standard error, when DIR is no
    // directory.
    bool enter(const std::string& dataDir);
    // Goes back to the previous working directory and removes the temporary one.
    void leave();
};

}  // namespace flythrough
