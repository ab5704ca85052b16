// kvarel-data: writes the viewer's data sets and imports elevation rasters.
// Every failure is one line on stderr and a non-zero exit status.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data_set.h"
#include "height_import.h"
#include "icon.h"
#include "io/output_file.h"

namespace {

// Printed to stdout for --help, and to stderr when no command matches. The limits and defaults are
// plain text here, so a change in the code has to be repeated: 128 restates DefaultIconSize, for
// one.
const char* const Usage =
    "usage:\n"
    "  kvarel-data --version       print the version\n"
    "  kvarel-data icon FILE [SIZE]  write the program's icon, SIZE x SIZE pixels (default\n"
    "                              128), as a PNG file\n"
    "  kvarel-data default [DIR]   write the default data set into DIR (default: data)\n"
    "  kvarel-data large DIR [N...]  write DIR/N/data for N cells a side (large landscapes;\n"
    "                              default N: 1024 4096; at most 65535), made and written in\n"
    "                              bands of rows over all cores: 16384 in about 2.5 minutes,\n"
    "                              32768 in about 9.5 on 6 cores, in about 110 MiB of memory\n"
    "  kvarel-data import RASTER [DIR] [options]\n"
    "                              turn an elevation raster (GeoTIFF, SRTM .hgt, Esri ASCII\n"
    "                              grid, PNG, PGM or anything else GDAL reads) into DIR/data,\n"
    "                              a terrain for `kvarel DIR` (default DIR: the raster's name)\n"
    "      --window XOFF YOFF XSIZE YSIZE   read only these pixels\n"
    "      --cells X Z             resample into X x Z grid cells (default: one a pixel)\n"
    "      --valid-range MIN MAX   elevations outside are no data (default: -12000 9000 m,\n"
    "                              and -9999 without a no-data value)\n"
    "      --no-crop               keep the whole extent, not only the part with data\n"
    "      --world X Z             world size in units (default: one unit a cell, true shape)\n"
    "      --height-scale H        world height of one height-map step (default: true to scale)\n"
    "      --exaggerate F          heights times F\n"
    "      --ground auto|share     auto: water, sand, grass, earth, rock and snow by metres\n"
    "                              and slope, in a texture map; share: by the shares of the\n"
    "                              shipped landscape in height bands (default: auto for\n"
    "                              heights in metres, share for heights of no known unit)\n"
    "      --sea-level M           auto: water at or below M metres where it joins the\n"
    "                              raster's edge or its no-data cells (default: 0)\n"
    "      --bands-m S,G,E,R       auto: tops of sand (metres above sea level), grass, earth\n"
    "                              and rock (default: 3,1500,2200,3000); rock beyond 35\n"
    "                              degrees of slope, at least earth from 25\n"
    "      --bands E1 E2 E3 E4     share: highest elevations of sand, grass, earth and rock\n"
    "                              (default: the shares of the shipped landscape)\n"
    "      --bits 8|16             height-map samples (default: 16 for more than 256 levels)\n"
    "      --drape IMAGE           drape an image (anything GDAL reads) over the terrain, warped\n"
    "                              into its grid; stretched over it without georeferencing\n"
    "      --drape-bands R,G,B     the image's bands for red, green and blue, or one for grey\n"
    "                              (default: by their colour tags, else the first three)\n"
    "      --drape-scale MIN MAX   samples that become 0 and 255 in every band (default: 8-bit\n"
    "                              colour bands as they are, others from 2nd to 98th percentile)\n"
    "      --drape-texels N        texels along a cell side at most (default: the image's own\n"
    "                              resolution, up to 16384 x 16384 texels in all)\n";

// Returns the exit status, so that a caller can report and leave in one statement. Status 1 means
// a command that failed; main keeps 2 for a command line it does not recognise.
int fail(const std::string& message)
{
    std::fprintf(stderr, "kvarel-data: %s\n", message.c_str());
    return 1;
}

// The whole text has to be a number: "12m" fails because the end pointer stops at the m, and an
// empty text because it never moves. isfinite turns away "inf", "nan" and numbers too large for a
// double. The value is overwritten even on failure.
bool parseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

// A number too large for long comes back from strtol as the largest long, which the check against
// high then refuses. Unlike parseNumber, this leaves the value untouched on failure.
bool parseWhole(const char* text, long low, long high, int& value)
{
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < low || number > high) return false;
    value = static_cast<int>(number);
    return true;
}

bool parsePositive(const char* text, double& value)
{
    return parseNumber(text, value) && value > 0;
}

// The count of values is what lets setOption index its arguments unchecked: runImport makes sure
// that many words follow the option before calling it, and skips the same number afterwards.
struct OptionRule {
    const char* name;
    int values;
    const char* expected;  // said when a value is wrong
};

// Each name here except --bands needs its own branch in setOption, since a name without one would
// fall through to the code for --bands and read four values.
const OptionRule OptionRules[] = {
    {"--window", 4, "offsets from 0, sizes from 2"},
    {"--cells", 2, "1 to 65535"},
    {"--valid-range", 2, "an ascending pair"},
    {"--no-crop", 0, ""},
    {"--world", 2, "above 0"},
    {"--height-scale", 1, "above 0"},
    {"--exaggerate", 1, "above 0"},
    {"--bands", 4, "four ascending elevations"},
    {"--ground", 1, "auto or share"},
    {"--sea-level", 1, "metres"},
    {"--bands-m", 1, "four ascending metres, comma-separated"},
    {"--bits", 1, "8 or 16"},
    {"--drape", 1, "an image file"},
    {"--drape-bands", 1, "one band or three, from 1, separated by commas"},
    {"--drape-scale", 2, "an ascending pair"},
    {"--drape-texels", 1, "above 0"},
};

// "4,3,2" or "1": band numbers from 1.
bool parseBands(const char* text, std::vector<int>& bands)
{
    bands.clear();
    // For "4,3,2" strtol stops at the comma, p moves onto it and the loop's increment steps past
    // it. A trailing comma, as in "4,", fails on the next round, where no digits are found.
    for (const char* p = text;; ++p) {
        char* end = nullptr;
        const long band = std::strtol(p, &end, 10);
        if (end == p || band < 1 || band > 65535 || (*end != ',' && *end != '\0')) return false;
        bands.push_back(static_cast<int>(band));
        if (*end == '\0') break;
        p = end;
    }
    return bands.size() == 1 || bands.size() == 3;
}

// Stores the values of one option; false when one of them is out of its range.
bool setOption(const std::string& name, char** v, ImportOptions& o)
{
    RasterRequest& r = o.raster;
    if (name == "--window")
        return parseWhole(v[0], 0, 1L << 30, r.windowX) && parseWhole(v[1], 0, 1L << 30, r.windowY) &&
               parseWhole(v[2], 2, 1L << 30, r.windowWidth) && parseWhole(v[3], 2, 1L << 30, r.windowHeight);
    if (name == "--cells") {
        // Given in cells but kept as samples, one more a side: 65535 cells make 65536 samples. The
        // increments wait until both numbers have passed.
        if (!parseWhole(v[0], 1, 65535, r.samplesX) || !parseWhole(v[1], 1, 65535, r.samplesZ)) return false;
        ++r.samplesX;
        ++r.samplesZ;
        return true;
    }
    if (name == "--valid-range") {
        r.validRangeGiven = true;
        return parseNumber(v[0], r.lowestValid) && parseNumber(v[1], r.highestValid) &&
               r.lowestValid < r.highestValid;
    }
    if (name == "--no-crop") {
        r.crop = false;
        return true;
    }
    if (name == "--world") return parsePositive(v[0], o.worldSizeX) && parsePositive(v[1], o.worldSizeZ);
    if (name == "--height-scale") return parsePositive(v[0], o.heightScale);
    if (name == "--exaggerate") return parsePositive(v[0], o.exaggerate);
    DrapeRequest& drape = o.drape;
    if (name == "--drape") {
        drape.image = v[0];
        // An empty name is refused here because runImport reads an empty image as no drape asked
        // for.
        return !drape.image.empty();
    }
    if (name == "--drape-bands") return parseBands(v[0], drape.bands);
    if (name == "--drape-scale") {
        drape.scaleGiven = true;
        return parseNumber(v[0], drape.scaleLow) && parseNumber(v[1], drape.scaleHigh) &&
               drape.scaleLow < drape.scaleHigh;
    }
    if (name == "--drape-texels") return parsePositive(v[0], drape.texelsPerCell);
    // The range lets 9 to 15 through, so the two allowed depths are checked again.
    if (name == "--bits") return parseWhole(v[0], 8, 16, o.bits) && (o.bits == 8 || o.bits == 16);
    if (name == "--ground") {
        const std::string placement = v[0];
        if (placement != "auto" && placement != "share") return false;
        o.ground = placement == "auto" ? GroundPlacement::ByMetres : GroundPlacement::ByShares;
        return true;
    }
    if (name == "--sea-level") {
        o.groundRulesGiven = true;
        return parseNumber(v[0], o.groundRules.seaLevel);
    }
    if (name == "--bands-m") {
        o.groundRulesGiven = true;
        return parseGroundTops(v[0], o.groundRules.tops);
    }
    // Only --bands is left at this point. Filling the list also marks the option as given, since
    // groundOptionConflict looks at whether it is empty. Equal neighbours pass, so 3 3 5 9 is
    // accepted and 3 2 5 9 is not.
    o.bands.assign(4, 0);
    for (int i = 0; i < 4; ++i)
        if (!parseNumber(v[i], o.bands[i]) || (i > 0 && o.bands[i] < o.bands[i - 1])) return false;
    return true;
}

// --bands belongs to the placement by shares, --sea-level and --bands-m to the one by
// metres: an empty text when the options given agree.
std::string groundOptionConflict(const ImportOptions& o)
{
    // Tested first and without looking at the placement, so the clash is found even when --ground
    // was not given.
    if (!o.bands.empty() && o.groundRulesGiven)
        return "--bands places the ground by shares, --sea-level and --bands-m by metres: not both";
    if (o.ground == GroundPlacement::ByShares && o.groundRulesGiven)
        return "--sea-level and --bands-m go with --ground auto, not share";
    if (o.ground == GroundPlacement::ByMetres && !o.bands.empty()) return "--bands goes with --ground share, not auto";
    return "";
}

// The text itself when the shell takes it as one word as it is, else in single quotes
// (a quote inside as '\'').
std::string shellWord(const std::string& text)
{
    // An empty text is not plain: it has to become '' or the shell would drop the word. The cast
    // matters because isalnum is undefined for negative char values, which bytes beyond ASCII can
    // be.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("%+,-./:@_", c);
    });
    if (plain) return text;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The viewer built beside this tool (build/tools/kvarel-data, build/kvarel), else its name.
std::string viewerCommand(const char* toolPath)
{
    namespace fs = std::filesystem;
    // A tool started through the search path usually has a bare name here, without a directory to
    // look beside, and the plain viewer name is returned.
    const fs::path tool(toolPath);
    if (tool.has_parent_path()) {
        const fs::path viewer = (tool.parent_path() / ".." / "kvarel").lexically_normal();
        // With an error code exists does not throw; a path that cannot be examined counts as
        // absent.
        std::error_code ignored;
        if (fs::exists(viewer, ignored)) return viewer.string();
    }
    return "kvarel";
}

// Works in three stages: reads the words after the raster into the options, checks the
// combinations that no single option can judge, then imports and reports. Nothing is imported
// until all the words have been accepted. An option given twice keeps its later values.
int runImport(int argc, char** argv)
{
    if (argc < 3) return fail("import needs a raster file");
    const std::string raster = argv[2];
    // The default, replaced by a word in the loop below that is neither an option nor an option's
    // value; the last such word wins.
    std::string directory = rasterStem(raster);
    ImportOptions options;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        const OptionRule* rule = nullptr;
        for (const OptionRule& r : OptionRules)
            if (option == r.name) rule = &r;
        if (!rule) {
            // Without this a misspelt option would be taken for the output directory.
            if (option.rfind("--", 0) == 0) return fail("unknown option " + option);
            directory = option;
            continue;
        }
        // With "import a.tif --world 10" argc is 5 and the option sits at 3, so 3 + 2 reaches argc
        // and the second value is missing. Values are taken by count and not by look, which is why
        // a negative number can follow --sea-level.
        if (i + rule->values >= argc)
            return fail(option + " needs " + std::to_string(rule->values) + (rule->values > 1 ? " values" : " value"));
        if (!setOption(option, argv + i + 1, options))
            return fail("bad value for " + option + " (" + rule->expected + ")");
        // Stops on the last value; the loop's own increment then moves to the next word.
        i += rule->values;
    }
    // Checked after the loop, so the order in which the options were typed does not matter.
    const std::string conflict = groundOptionConflict(options);
    if (!conflict.empty()) return fail(conflict);
    const DrapeRequest& drape = options.drape;
    // A texel count of 0 stands for not given, which works because parsePositive refuses a typed
    // 0.
    if (drape.image.empty() && (!drape.bands.empty() || drape.scaleGiven || drape.texelsPerCell > 0))
        return fail("--drape-bands, --drape-scale and --drape-texels shape a drape: give --drape IMAGE too");
    ImportedTerrain terrain;
    std::string error;
    if (!importTerrain(raster, directory, options, terrain, error)) return fail(error);
    // Notes go to stderr, so stdout carries just the summary and the command to run.
    for (const std::string& note : terrain.notes)
        std::fprintf(stderr, "kvarel-data: %s: %s\n", raster.c_str(), note.c_str());
    std::fputs(importSummary(raster, directory, terrain).c_str(), stdout);
    // Both words are quoted where needed, so the line can be pasted into a shell even when a path
    // holds spaces.
    std::printf("fly it: %s %s\n", shellWord(viewerCommand(argv[0])).c_str(), shellWord(directory).c_str());
    return 0;
}

}  // namespace

// The number of arguments is part of most matches, so "icon" without a file falls through to the
// usage text and status 2. import is matched by name alone, as runImport reports a missing raster
// itself.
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
        // All sizes are read before anything is written, so a bad one at the end does not leave
        // the earlier data sets behind.
        for (int i = 3; i < argc; ++i) {
            int cells = 0;
            if (!parseWhole(argv[i], 1, 1L << 30, cells))
                return fail(std::string("bad size ") + argv[i] + " (a whole number of cells from 1)");
            sizes.push_back(cells);
        }
        if (sizes.empty()) sizes = {1024, 4096};
        if (!writeLargeDataSets(argv[2], sizes, error)) return fail(error);
        return 0;
    }
    if (command == "import") return runImport(argc, argv);
    if (command == "icon" && (argc == 3 || argc == 4)) {
        int size = DefaultIconSize;
        // The size is parsed only when a fourth word exists; otherwise the default stays.
        if (argc == 4 && !parseWhole(argv[3], 16, 1024, size)) return fail(std::string("bad size ") + argv[3] + " (16 to 1024)");
        const std::string png = iconPng(size);
        if (!writeFileWhole(argv[2], png.data(), png.size(), error)) return fail(error);
        return 0;
    }
    if (command == "--version" && argc == 2) {
        // The version is joined to the text by the compiler, so the macro has to expand to a
        // string literal.
        std::puts("kvarel-data " KVAREL_VERSION);
        return 0;
    }
    if (command == "-h" || command == "--help") {
        std::fputs(Usage, stdout);
        return 0;
    }
    // Reached by an unknown command, a wrong number of arguments or none at all.
    std::fputs(Usage, stderr);
    return 2;
}
