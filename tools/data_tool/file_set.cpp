#include "file_set.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

void FileSet::add(const std::string& name, std::string bytes)
{
    entries_.push_back({name, std::move(bytes), false});
}

void FileSet::addUnlessPresent(const std::string& name, std::string bytes)
{
    entries_.push_back({name, std::move(bytes), true});
}

void FileSet::removeStale(const std::string& name)
{
    removals_.push_back(name);
}

namespace {

bool makeDirectories(const std::string& path, std::string& error)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot create the directory " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

bool writeWhole(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

bool FileSet::commit(std::string& error) const
{
    if (directory_.empty()) {
        error = "no output directory given";
        return false;
    }
    if (!makeDirectories(directory_, error)) return false;
    std::vector<const Entry*> entries;
    for (const Entry& entry : entries_) {
        struct stat present;
        if (!entry.unlessPresent || lstat((directory_ + "/" + entry.name).c_str(), &present) != 0)
            entries.push_back(&entry);
    }
    std::vector<std::string> written;
    for (const Entry* entry : entries) {
        std::string temporary = directory_ + "/" + entry->name + ".tmp";
        if (!writeWhole(temporary, entry->bytes)) {
            error = "cannot write " + temporary + ": " + std::strerror(errno);
            std::remove(temporary.c_str());
            for (const std::string& name : written) std::remove(name.c_str());
            return false;
        }
        written.push_back(temporary);
    }
    for (const std::string& name : removals_) std::remove((directory_ + "/" + name).c_str());
    for (const Entry* entry : entries) {
        std::string path = directory_ + "/" + entry->name;
        if (std::rename((path + ".tmp").c_str(), path.c_str()) != 0) {
            error = "cannot replace " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}
