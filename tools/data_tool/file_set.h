// A group of files written together into a directory: every file goes to a temporary
// name first and is renamed into place only when all of them were written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Writes a file's bytes into the open file as they are made; false when a write failed.
using FileWriter = std::function<bool(FILE* file)>;

class FileSet {
public:
    explicit FileSet(std::string directory) : directory_(std::move(directory)) {}
    void add(const std::string& name, std::string bytes);
    // A file too large to hold in memory: `write` makes its `size` bytes straight into
    // the temporary file, during the commit.
    void addStreamed(const std::string& name, uint64_t size, FileWriter write);
    // A file written only when the directory holds none of that name yet: the user's own
    // version (their settings, say) stays.
    void addUnlessPresent(const std::string& name, std::string bytes);
    // Also files to delete (a cache the new ones make stale), before the new ones go in,
    // so that an interrupted commit never leaves the old cache beside the new files.
    void removeStale(const std::string& name);
    // Creates the directory when needed. Only the set's files are replaced or removed;
    // every other file of the directory stays. False, with a one-line reason, when the
    // file system has not the room for all of the set's files beside the old ones, or
    // when any file cannot be written; then no file of the set has been replaced.
    bool commit(std::string& error) const;

private:
    struct Entry {
        std::string name;
        uint64_t size;
        FileWriter write;
        bool unlessPresent;
    };
    std::string directory_;
    std::vector<Entry> entries_;
    std::vector<std::string> removals_;
};
