// Whole files written beside their place and renamed into it.

#include "io/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

bool writeFileWhole(const std::string& path, const void* bytes, size_t size, std::string& error) {
    // Staying in the target's directory lets the final rename work as a move within one file
    // system.
    const std::string temporary = path + ".tmp";
    FILE* file = platformOpenFile(temporary.c_str(), "wb");
    if (!file) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(bytes, 1, size, file) == size && std::fflush(file) == 0;
    // Kept now because fclose may change errno. The close runs even after a failed write, but its
    // own reason counts only if the writing had succeeded.
    int reason = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (!written) {
        error = "cannot write " + temporary + ": " + std::strerror(reason);
        std::error_code ignored;
        // The removal has its own error code, so its failure neither throws nor hides why the
        // write failed.
        std::filesystem::remove(std::filesystem::u8path(temporary), ignored);
        return false;
    }
    // Unlike std::rename, this replaces an existing file on every system.
    std::error_code renameError;
    std::filesystem::rename(std::filesystem::u8path(temporary), std::filesystem::u8path(path), renameError);
    if (!renameError) return true;
    error = "cannot replace " + path + ": " + renameError.message();
    // The message is already copied into error, so renameError can be overwritten here.
    std::filesystem::remove(std::filesystem::u8path(temporary), renameError);
    return false;
}
