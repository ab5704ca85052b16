// The command line: at most one folder to run in, or --help.

#include "app/command_line.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char* const Usage =
    "usage: kvarel [DIR]\n"
    "  Flies over the terrain of data/ in the working directory, or in DIR: a folder that\n"
    "  holds data/kvarel.txt, such as one written by `kvarel-data import`. Screenshots go\n"
    "  to that folder.\n";

bool failWith(const std::string& reason, int* exitCode) {
    std::fprintf(stderr, "kvarel: %s\n", reason.c_str());
    *exitCode = 1;
    return false;
}

}  // namespace

bool applyCommandLine(int argc, char** argv, int* exitCode) {
    namespace fs = std::filesystem;
    if (argc <= 1) return true;
    const std::string argument = argv[1];
    if (argc == 2 && (argument == "--help" || argument == "-h")) {
        std::fputs(Usage, stdout);
        *exitCode = 0;
        return false;
    }
    if (argc > 2 || argument.empty() || argument[0] == '-') {
        std::fputs(Usage, stderr);
        *exitCode = 2;
        return false;
    }
    std::error_code failure;
    if (!fs::is_regular_file(fs::path(argument) / "data" / "kvarel.txt", failure))
        return failWith(argument + ": no data/kvarel.txt in it", exitCode);
    fs::current_path(argument, failure);
    if (failure) return failWith("cannot change into " + argument + ": " + failure.message(), exitCode);
    return true;
}
