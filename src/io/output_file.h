// Writing the files the viewer makes on the user's disk: never half a file under its
// own name.
#pragma once

#include <cstddef>
#include <string>

// Writes `size` bytes to PATH.tmp beside the file and renames it over PATH once all of
// them are on disk: PATH is the old file (or none) or the whole new one. False, with the
// reason (the system's own), when it cannot be done; then no temporary file is left.
bool writeFileWhole(const std::string& path, const void* bytes, size_t size, std::string& error);
