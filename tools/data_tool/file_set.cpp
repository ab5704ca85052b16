#include "file_set.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

FileWriter bytesWriter(std::string bytes)
{
    return [bytes = std::move(bytes)](FILE* file) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    };
}

}  // namespace

void FileSet::add(const std::string& name, std::string bytes)
{
    const uint64_t size = bytes.size();
    entries_.push_back({name, size, bytesWriter(std::move(bytes)), false});
}

void FileSet::addStreamed(const std::string& name, uint64_t size, FileWriter write)
{
    entries_.push_back({name, size, std::move(write), false});
}

void FileSet::addUnlessPresent(const std::string& name, std::string bytes)
{
    const uint64_t size = bytes.size();
    entries_.push_back({name, size, bytesWriter(std::move(bytes)), true});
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

bool writeWhole(const std::string& path, const FileWriter& write)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = write(file);
    return std::fclose(file) == 0 && ok;
}

std::string megabytes(uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    return text;
}

// The directory itself when it exists, else its nearest parent that does.
std::string nearestExisting(std::string path)
{
    struct stat present;
    while (stat(path.c_str(), &present) != 0) {
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) return ".";
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return path;
}

// False, with the reason, when the file system that holds (or will hold) the directory
// has less room for unprivileged files than files of these sizes take, whole blocks each.
bool hasRoom(const std::string& directory, const std::vector<uint64_t>& sizes, std::string& error)
{
    struct statvfs space;
    if (statvfs(nearestExisting(directory).c_str(), &space) != 0) {
        error = "cannot tell the free space for " + directory + ": " + std::strerror(errno);
        return false;
    }
    const uint64_t block = space.f_frsize ? space.f_frsize : space.f_bsize;
    uint64_t needed = 0;
    for (uint64_t size : sizes) needed += (size + block - 1) / block * block;
    const uint64_t free = static_cast<uint64_t>(space.f_bavail) * block;
    if (needed <= free) return true;
    error = "not enough disk space in " + directory + ": the files need " + megabytes(needed) + ", " +
            megabytes(free) + " are free";
    return false;
}

// The temporaries of the commit under way, for a stop by SIGINT, SIGTERM or SIGHUP to
// remove before the process ends as the signal ends it: a stopped tool leaves the
// directory as it found it. Only unlink, signal and raise run in the handler.
const std::vector<std::string>* volatile PendingTemporaries = nullptr;
volatile sig_atomic_t PendingStarted = 0;
const int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void removePendingAndStop(int signalNumber)
{
    const std::vector<std::string>* temporaries = PendingTemporaries;
    if (temporaries)
        for (sig_atomic_t i = 0; i < PendingStarted; i++) unlink((*temporaries)[size_t(i)].c_str());
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Holds the stop signals' handlers for as long as the commit writes its temporaries.
class PendingGuard {
public:
    explicit PendingGuard(const std::vector<std::string>& temporaries)
    {
        PendingStarted = 0;
        PendingTemporaries = &temporaries;
        for (size_t i = 0; i < 3; i++) previous_[i] = signal(StopSignals[i], removePendingAndStop);
    }
    ~PendingGuard()
    {
        for (size_t i = 0; i < 3; i++) signal(StopSignals[i], previous_[i]);
        PendingTemporaries = nullptr;
    }
    PendingGuard(const PendingGuard&) = delete;
    PendingGuard& operator=(const PendingGuard&) = delete;

private:
    void (*previous_[3])(int);
};

}  // namespace

bool FileSet::commit(std::string& error) const
{
    if (directory_.empty()) {
        error = "no output directory given";
        return false;
    }
    std::vector<const Entry*> entries;
    std::vector<uint64_t> sizes;
    for (const Entry& entry : entries_) {
        struct stat present;
        if (!entry.unlessPresent || lstat((directory_ + "/" + entry.name).c_str(), &present) != 0) {
            entries.push_back(&entry);
            sizes.push_back(entry.size);
        }
    }
    // Checked first, so that a set that cannot fit fills no disk and makes no directory.
    if (!hasRoom(directory_, sizes, error) || !makeDirectories(directory_, error)) return false;
    std::vector<std::string> temporaries;
    for (const Entry* entry : entries) temporaries.push_back(directory_ + "/" + entry->name + ".tmp");
    PendingGuard pending(temporaries);
    for (size_t i = 0; i < entries.size(); i++) {
        PendingStarted = sig_atomic_t(i + 1);
        if (!writeWhole(temporaries[i], entries[i]->write)) {
            error = "cannot write " + temporaries[i] + ": " + std::strerror(errno);
            for (size_t k = 0; k <= i; k++) std::remove(temporaries[k].c_str());
            return false;
        }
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
