// DIR's half-written cache, if any, gets no link: the viewer writes its cache under that
// name first, and would write through the link into DIR.
#include "sandbox.h"

#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;

namespace flythrough {

bool Sandbox::enter(const std::string& dataDir) {
    std::error_code error;
    source = fs::absolute(dataDir, error);
    if (error || !fs::is_directory(source)) {
        std::fprintf(stderr, "kvarel-bench: no data directory %s\n", dataDir.c_str());
        return false;
    }
    char pattern[] = "/tmp/kvarel-bench-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    temporary = pattern;
    fs::create_directory(temporary / "data");
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        if (entry.path().filename() == "kvarel.oct.tmp") continue;
        fs::create_symlink(entry.path(), temporary / "data" / entry.path().filename(), error);
    }
    previous = fs::current_path();
    fs::current_path(temporary);
    return true;
}

void Sandbox::leave() {
    if (temporary.empty()) return;
    std::error_code error;
    fs::current_path(previous, error);
    fs::remove_all(temporary, error);
}

}  // namespace flythrough
