// A group of files written together into a directory: every file goes to a temporary
// name first and is renamed into place only when all of them were written.
#pragma once

#include <string>
#include <vector>

class FileSet {
public:
    explicit FileSet(std::string directory) : directory_(std::move(directory)) {}
    void add(const std::string& name, std::string bytes);
    // A file written only when the directory holds none of that name yet: the user's own
    // version (their settings, say) stays.
    void addUnlessPresent(const std::string& name, std::string bytes);
    // Also files to delete (a cache the new ones make stale), before the new ones go in,
    // so that an interrupted commit never leaves the old cache beside the new files.
    void removeStale(const std::string& name);
    // Creates the directory when needed. Only the set's files are replaced or removed;
    // every other file of the directory stays. False, with a one-line reason, when any
    // file cannot be written; then no file of the set has been replaced.
    bool commit(std::string& error) const;

private:
    struct Entry {
        std::string name;
        std::string bytes;
        bool unlessPresent;
    };
    std::string directory_;
    std::vector<Entry> entries_;
    std::vector<std::string> removals_;
};
