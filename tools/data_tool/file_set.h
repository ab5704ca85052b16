// A group of files written together: every file goes to a temporary name first and
// is renamed into place only when all of them were written.
#pragma once

#include <string>
#include <vector>

class FileSet {
public:
    explicit FileSet(std::string directory) : directory_(std::move(directory)) {}
    void add(const std::string& name, std::string bytes);
    // Also files to delete once the new ones are in place (a cache they make stale).
    void removeAfterwards(const std::string& name);
    // Creates the directory when needed. False, with a one-line reason, when any
    // file cannot be written; then no file of the set has been replaced.
    bool commit(std::string& error) const;

private:
    struct Entry {
        std::string name;
        std::string bytes;
    };
    std::string directory_;
    std::vector<Entry> entries_;
    std::vector<std::string> removals_;
};
