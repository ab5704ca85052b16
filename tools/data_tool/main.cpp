// kvarel-data: writes the viewer's data sets and imports user height maps.
// Every failure is one line on stderr and a non-zero exit status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data_set.h"
#include "height_import.h"

namespace {

const char* const Usage =
    "usage:\n"
    "  kvarel-data default [DIR]   write the default data set into DIR (default: data)\n"
    "  kvarel-data large DIR [N...]  write DIR/N/data for N cells a side (large landscapes;\n"
    "                              default N: 1024 4096)\n"
    "  kvarel-data import IMAGE [DIR] [--cells X Z] [--world X Z] [--height-scale H]\n"
    "                              turn a greyscale PNG or PGM into DIR/<name>.raw and\n"
    "                              DIR/kvarel.txt (default DIR: data)\n";

int fail(const std::string& message)
{
    std::fprintf(stderr, "kvarel-data: %s\n", message.c_str());
    return 1;
}

bool parseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value > 0;
}

bool parseCount(const char* text, int& value)
{
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < 1 || number > 65535) return false;
    value = static_cast<int>(number);
    return true;
}

int runImport(int argc, char** argv)
{
    if (argc < 3) return fail("import needs an image file");
    std::string image = argv[2];
    std::string directory = "data";
    ImportOptions options;
    for (int i = 3; i < argc; ++i) {
        std::string option = argv[i];
        bool pair = option == "--cells" || option == "--world";
        int needed = pair ? 2 : (option == "--height-scale" ? 1 : 0);
        if (needed == 0) {
            if (option.rfind("--", 0) == 0) return fail("unknown option " + option);
            directory = option;
            continue;
        }
        if (i + needed >= argc) return fail(option + " needs " + (pair ? "two values" : "a value"));
        bool ok = option == "--cells"   ? parseCount(argv[i + 1], options.cellsX) && parseCount(argv[i + 2], options.cellsZ)
                  : option == "--world" ? parseNumber(argv[i + 1], options.worldSizeX) &&
                                              parseNumber(argv[i + 2], options.worldSizeZ)
                                        : parseNumber(argv[i + 1], options.heightScale);
        if (!ok) return fail("bad value for " + option + (option == "--cells" ? " (1 to 65535)" : " (above 0)"));
        i += needed;
    }
    std::string error;
    if (!importHeightMap(image, directory, options, error)) return fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    std::string error;
    if (command == "default" && argc <= 3) {
        if (!writeDefaultDataSet(argc == 3 ? argv[2] : "data", error)) return fail(error);
        return 0;
    }
    if (command == "large" && argc >= 3) {
        std::vector<int> sizes;
        for (int i = 3; i < argc; ++i) {
            int cells = 0;
            if (!parseCount(argv[i], cells)) return fail(std::string("bad size ") + argv[i] + " (1 to 65535)");
            sizes.push_back(cells);
        }
        if (sizes.empty()) sizes = {1024, 4096};
        if (!writeLargeDataSets(argv[2], sizes, error)) return fail(error);
        return 0;
    }
    if (command == "import") return runImport(argc, argv);
    if (command == "-h" || command == "--help") {
        std::fputs(Usage, stdout);
        return 0;
    }
    std::fputs(Usage, stderr);
    return 2;
}
