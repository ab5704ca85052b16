// The terrain's folder and what the viewer writes about it, for folders that may be
// written and for those that may not.

#include "app/terrain_folder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/platform.h"

TerrainFolder ShellTerrain;

namespace {

namespace fs = std::filesystem;

// FNV-1a: a stable hash whatever the compiler and its library.
void hashInto(uint64_t& hash, const std::string& text) {
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    hash ^= 0xff;  // a terminator, which keeps "ab" + "c" apart from "a" + "bc"
    hash *= 1099511628211ull;
}

std::string filesKey(const fs::path& folder) {
    std::error_code ignored;
    uint64_t hash = 14695981039346656037ull;
    hashInto(hash, fs::weakly_canonical(fs::absolute(folder, ignored), ignored).u8string());
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
        if (entry.is_regular_file(ignored)) entries.push_back(entry);
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& entry : entries) {
        hashInto(hash, entry.path().filename().u8string());
        hashInto(hash, std::to_string(entry.file_size(ignored)));
        hashInto(hash, std::to_string(entry.last_write_time(ignored).time_since_epoch().count()));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The terrain folder's name, in the characters every file system takes, for a person
// who looks into the cache folder.
std::string readableName(const fs::path& dataFolder) {
    std::error_code ignored;
    std::string name = fs::weakly_canonical(fs::absolute(dataFolder, ignored), ignored).parent_path().filename().u8string();
    name.erase(std::remove_if(name.begin(), name.end(),
                              [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_'; }),
               name.end());
    return name.empty() ? "terrain" : name.substr(0, 40);
}

fs::path userCacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && fs::u8path(cache).is_absolute()) return fs::u8path(cache) / "kvarel";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::u8path(home) / ".cache" / "kvarel";
    return {};
}

bool holdsTerrain(const fs::path& root) {
    std::error_code ignored;
    return fs::is_regular_file(root / "data" / "kvarel.txt", ignored);
}

}  // namespace

std::string withSeparator(const std::string& folder) {
    if (folder.empty() || folder.back() == '/' || folder.back() == char(fs::path::preferred_separator)) return folder;
    return folder + '/';
}

TerrainFolder sharedTerrainFolder(const std::string& root) {
    TerrainFolder folder;
    folder.files.root = root;
    folder.files.description = root + "data/kvarel.txt";
    folder.files.octreeCache = userCacheFile(root + "data");
    // Without a cache folder the cache is tried where it always was, and is not written.
    if (folder.files.octreeCache.empty()) folder.files.octreeCache = root + "data/kvarel.oct";
    folder.viewpoints = "viewpoints.txt";
    return folder;
}

std::string userCacheFile(const std::string& dataFolder) {
    const fs::path cache = userCacheFolder();
    if (cache.empty()) return "";
    std::error_code ignored;
    fs::create_directories(cache, ignored);
    const fs::path data = fs::u8path(dataFolder);
    return (cache / (readableName(data) + "-" + filesKey(data) + ".oct")).u8string();
}

std::string installedTerrainRoot() {
    std::vector<fs::path> roots;
    const std::string program = platformExecutableFolder();
    if (!program.empty()) roots.push_back(fs::u8path(program) / ".." / "share" / "kvarel");
#ifdef KVAREL_INSTALL_ROOT
    roots.push_back(fs::u8path(KVAREL_INSTALL_ROOT));
#endif
    for (const fs::path& root : roots)
        if (holdsTerrain(root)) return withSeparator(root.lexically_normal().u8string());
    return "";
}
