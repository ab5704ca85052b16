// The command line: at most one folder to run in, --help, and the replay and export
// options.

#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/terrain_folder.h"
#include "platform/platform.h"
#include "scene/render_method.h"
#include "video/video_writer.h"

// Turns the program's arguments into the state the viewer starts from: the options in Replay, the
// terrain's place in ShellTerrain and, where data/ may be written, the working directory.
// applyCommandLine answers --help and --version on the spot; otherwise it resets both globals, has
// readArguments fill Replay option by option, and then settles the folder. Parsers hand a refusal
// back as a text in reason, which ends in refuse (exit code 2), while a folder that cannot be used
// ends in failWith (exit code 1). Arguments must be read before the folder is entered, because
// relative paths are resolved against the directory the program was started in.
ReplayOptions Replay;

namespace {

namespace fs = std::filesystem;

// A printf format, not plain text: the one %s takes the format lines of exportFormats, and a
// literal percent sign added here has to be doubled. It stops in the middle of the --method entry,
// after the indent, so that printUsage can go on with the method names.
const char* const Usage =
    "usage: kvarel [DIR]\n"
    "       kvarel --version\n"
    "       kvarel [DIR] --replay FILE [--export OUT [--size WxH] [--fps N] [--method ID] [--overlay]\n"
    "                                   [--overwrite] [--quality Q]]\n"
    "       kvarel [DIR] --tour FILE|N,N,... [--seconds-per-leg S] [--export OUT ...]\n"
    "  Flies over the terrain of data/ in the working directory, or in DIR: a folder that\n"
    "  holds data/kvarel.txt, such as one written by `kvarel-data import`. Screenshots and\n"
    "  recorded flights go to that folder. Without either, it flies the installed landscape.\n"
    "  A terrain whose data/ may not be written is read where it is: screenshots, flights\n"
    "  and viewpoints.txt go to the working directory, the octree cache to\n"
    "  $XDG_CACHE_HOME/kvarel/ (~/.cache/kvarel/).\n"
    "\n"
    "  --version       prints the version\n"
    "  --replay FILE   flies a recorded flight (F5 records one) at its recorded timing, over\n"
    "                  and over; the method keys still work\n"
    "  --tour FILE     flies a tour file's keyframes on a smooth path; 1,3,5,2 flies through\n"
    "                  those saved viewpoints, --seconds-per-leg S apart (default 4)\n"
    "  --smooth S      with --replay: the flight's poses filtered over S seconds, through its\n"
    "                  first and last pose\n"
    "  --export OUT    renders the flight once instead, at a fixed time step, into OUT:\n"
    "%s"
    "  --size WxH      the video's size (default: the window size of data/init.txt)\n"
    "  --fps N         frames a second of the video (default 30)\n"
    "  --quality Q     the codec's quality on its own scale: H.264's CRF 0 to 51 (default 23),\n"
    "                  VP9's CRF 0 to 63 (default 32), lower is better; WebP's 0 to 100\n"
    "                  (default 75), higher is better; none for PNG and GIF\n"
    "  --method ID     the rendering method of the video (default gl-blendfog), one of\n"
    "                  ";

// Written with fputs, so unlike Usage it is no format and a percent sign stands for itself.
const char* const Keys =
    "keys:\n"
    "  mouse                        look around\n"
    "  mouse buttons, Up / Down     move forward / back\n"
    "  Left / Right, PgUp / PgDn    turn left / right, look down / up\n"
    "  Insert / Delete, Home / End  move right / left, up / down\n"
    "  Shift (held)                 a fifth of the speed\n"
    "  numeric-pad + / -            clipping distance up / down\n"
    "  numeric-pad * / /            speed doubled / halved\n"
    "  A or D with + / -            ambient or diffuse factor (Shift+A: 0, Shift+D: 1, A+D: sum 1)\n"
    "  L, B, F                      lighting on/off (Ctrl+L: language), OpenGL / CPU colours, fog\n"
    "  W with + / -                 density of the first fog ball\n"
    "  T, V, P, C, K, N             light rotation, sky box, wireframe, culling, collision, normals\n"
    "  Q, O, Y, Z, M, J (held)      octree cubes (E: inside), freeze cells / fog, hide parts\n"
    "  G                            drape / ground textures\n"
    "  I (held)                     map position of a georeferenced terrain\n"
    "  U                            far terrain beyond the clipping distance on/off\n"
    "  X with + / -                 heights taller / flatter\n"
    "  R                            camera reset\n"
    "  Ctrl + 1 ... 9               save the camera as viewpoint N in data/viewpoints.txt\n"
    "  1 ... 9                      fly to viewpoint N (a half-second smooth move)\n"
    "  F5                           record the flight to flightNN.txt on/off\n"
    "  H (held)                     help page\n"
    "  S                            screenshot to screenNN.tga\n"
    "  F1                           full screen / window\n"
    "  Escape                       quit\n";

// The lines of the export's formats, those this build writes only.
std::string exportFormats() {
    std::string lines;
    for (int i = 0; i < VideoFormatCount; ++i) {
        if (!videoFormatWritten(VideoFormat(i))) continue;
        // snprintf cuts a longer line at 127 characters, and the newline at its end would be lost
        // with the rest.
        char line[128];
        std::snprintf(line, sizeof line, "                    %-10s %s%s\n", VideoFormatNames[i].target,
                      VideoFormatNames[i].what, "");
        lines += line;
    }
    // The fallback ends in a newline like the format lines do, so the --size entry after it in
    // Usage starts on a line of its own.
    return lines.empty() ? "                    nothing: this kvarel was built without a video encoder\n" : lines;
}

// Serves both --help on stdout and refusals on stderr, hence the stream parameter.
void printUsage(FILE* stream) {
    std::fprintf(stream, Usage, exportFormats().c_str());
    // Five names to a line: nothing goes before name 0, a comma with a line break and indent
    // before names 5, 10 and so on, and a plain comma before the others.
    for (int i = 0; i < RenderMethodCount; ++i)
        std::fprintf(stream, "%s%s", i == 0 ? "" : i % 5 == 0 ? ",\n                  " : ", ", RenderMethods[i].id);
    // The leading newline closes the last line of method names, which the loop leaves open.
    std::fputs("\n  --overlay       the statistics in the video as well\n"
               "  --overwrite     into a folder that holds frames of an earlier export: removes\n"
               "                  them first (without it such a folder is refused)\n",
               stream);
}

// The usage on standard error, after the reason when there is one.
bool refuse(const std::string& reason, int* exitCode) {
    // An empty reason means the arguments fit no known form, and the usage alone has to answer.
    if (!reason.empty()) std::fprintf(stderr, "kvarel: %s\n", reason.c_str());
    printUsage(stderr);
    *exitCode = 2;
    // The constant false lets a caller return this call directly as its own result.
    return false;
}

// For arguments that were well formed but name something unusable: the reason alone is printed,
// without the usage, and the exit code is 1 instead of 2.
bool failWith(const std::string& reason, int* exitCode) {
    std::fprintf(stderr, "kvarel: %s\n", reason.c_str());
    *exitCode = 1;
    return false;
}

// The terrain folder that holds data/ (empty: the working directory): run in when
// data/ may be written, read where it is otherwise (see TerrainFolder).
bool useTerrainFolder(const std::string& folder, int* exitCode) {
    const std::string root = withSeparator(folder);
    // For a read-only data/ the working directory stays as it is, and only ShellTerrain tells
    // where the terrain lies.
    if (!platformFolderWritable(root + "data")) {
        ShellTerrain = sharedTerrainFolder(root);
        return true;
    }
    // Nothing to change into: the terrain is already that of the working directory.
    if (folder.empty()) return true;
    std::error_code failure;
    // From here on relative paths mean the terrain folder; the flight, tour and export paths were
    // made absolute earlier and still point where the user meant.
    fs::current_path(fs::u8path(folder), failure);
    if (failure) return failWith("cannot change into " + folder + ": " + failure.message(), exitCode);
    return true;
}

// The final %c catches anything after the height: 1280x720 converts two items and passes,
// 1280x720p converts three and is refused. Width and height may already be overwritten when this
// returns false, so the caller has to give up on the options then.
bool readSize(const std::string& text, int* width, int* height) {
    char rest = 0;
    return std::sscanf(text.c_str(), "%dx%d%c", width, height, &rest) == 2 && *width >= 16 && *height >= 16 &&
           *width <= 8192 && *height <= 8192;
}

// --- the video's formats ---
bool readQuality(const std::string& text, int* quality) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // Refuses a text without digits (end has not moved) and one with something after them (*end is
    // not the terminator). A number too large for long comes back from strtol as its limit and
    // fails the range test.
    if (end == text.c_str() || *end || value < 0 || value > 100) return false;
    *quality = int(value);
    return true;
}

// A target whose name tells no format, or a quality off its format's scale.
std::string exportTargetRefusal() {
    // Runs once all arguments are read, since --quality may stand before the --export that decides
    // its scale. readQuality lets only 0 to 100 through, so a negative quality means that none was
    // given.
    const VideoFormat format = videoFormatOf(Replay.exportTarget);
    if (format == VideoUnknown) return videoFormatRefusal(format);
    return Replay.quality < 0 ? "" : videoQualityRefusal(format, Replay.quality);
}
// --- end of the video's formats ---

bool readFps(const std::string& text, int* fps) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // The same whole-text test as in readQuality: "30" passes, while "30fps", "29.97" and "0" are
    // refused.
    if (end == text.c_str() || *end || value < 1 || value > 240) return false;
    *fps = int(value);
    return true;
}

// An absolute path that keeps a trailing '/', which makes an export target a folder.
std::string absolutePath(const std::string& path) {
    // Expects a non-empty path, as back() is called on it; readOption turns empty values away
    // first.
    std::error_code ignored;
    std::string absolute = fs::absolute(fs::u8path(path), ignored).u8string();
    bool endsInSeparator = absolute.back() == '/' || absolute.back() == char(fs::path::preferred_separator);
    // Adds the slash only where the conversion dropped it, so none is doubled.
    if (path.back() == '/' && !endsInSeparator) absolute += '/';
    return absolute;
}

// ---- tours ----
// Viewpoint digits and commas that name no file are a tour's shorthand.
bool isTourShorthand(const std::string& value) {
    std::error_code ignored;
    // An existing file wins: with a file called 12 in the starting directory, --tour 12 reads that
    // file instead of flying viewpoints 1 and 2.
    return value.find_first_not_of("123456789,") == std::string::npos && !fs::exists(fs::u8path(value), ignored);
}

bool readTourOption(const std::string& option, const std::string& value, std::string& reason) {
    if (option == "--tour") {
        Replay.tourShorthand = isTourShorthand(value);
        // The shorthand is kept as typed, because absolutePath would turn 1,3,5,2 into a file
        // path.
        Replay.tour = Replay.tourShorthand ? value : absolutePath(value);
        return true;
    }
    char* end = nullptr;
    double seconds = std::strtod(value.c_str(), &end);
    // The range is written as a negated "inside" test so that "nan", which strtod accepts, is
    // refused too: comparisons with NaN are false. Zero, negative values and "inf" fail it as
    // well.
    if (end == value.c_str() || *end || !(seconds > 0 && seconds <= 3600))
        reason = option + " takes more than 0 to 3600 seconds, not " + value;
    else (option == "--smooth" ? Replay.smoothSeconds : Replay.secondsPerLeg) = seconds;
    return reason.empty();
}
// ---- end of tours ----

// One option and its value into Replay; the reason when the value is refused.
bool readOption(const std::string& option, const std::string& value, std::string& reason) {
    // The size, fps and quality branches store the value through their condition: when the reader
    // succeeds, the condition is false, the remaining comparisons do not match and reason stays
    // empty. Only a failed reader enters its branch and sets a reason. The result relies on reason
    // being empty on entry.
    if (value.empty()) reason = "an empty value after " + option;
    else if (option == "--tour" || option == "--seconds-per-leg" || option == "--smooth")
        return readTourOption(option, value, reason);
    else if (option == "--replay") Replay.flight = absolutePath(value);
    else if (option == "--export") Replay.exportTarget = absolutePath(value);
    else if (option == "--size" && !readSize(value, &Replay.width, &Replay.height))
        reason = "--size takes WIDTHxHEIGHT, each 16 to 8192, not " + value;
    else if (option == "--fps" && !readFps(value, &Replay.fps)) reason = "--fps takes 1 to 240, not " + value;
    else if (option == "--quality" && !readQuality(value, &Replay.quality))  // the video's formats
        reason = "--quality takes a whole number 0 to 100, not " + value;
    else if (option == "--method") {
        if (findRenderMethod(value.c_str())) Replay.method = value;
        else reason = "no method " + value;
        // Tells a method chosen by the user from the default one, even when both are the same.
        Replay.methodGiven = reason.empty();
    }
    return reason.empty();
}

// The folder and the options, in any order; false with the reason (empty for the
// bare usage) on anything it does not take.
bool readArguments(int argc, char** argv, std::string& folder, std::string& reason) {
    // Becomes true once an option is seen that makes sense only for a video; checked against the
    // export target after the loop.
    bool exportOptions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A new option with a value has to be named here as well as in readOption; otherwise it
        // falls through to the branch for unknown arguments and gets the bare usage.
        bool takesValue = argument == "--replay" || argument == "--export" || argument == "--size" ||
                          argument == "--fps" || argument == "--method" || argument == "--tour" ||
                          argument == "--seconds-per-leg" || argument == "--smooth" ||
                          argument == "--quality";  // the video's formats
        if (takesValue) {
            if (i + 1 == argc) {
                reason = "no value after " + argument;
                return false;
            }
            // Steps past the value, whatever it looks like: a value that begins with a dash is not
            // taken as an option.
            if (!readOption(argument, argv[++i], reason)) return false;
            exportOptions = exportOptions || (argument != "--replay" && argument != "--export" &&
                                              argument != "--tour" && argument != "--seconds-per-leg" &&
                                              argument != "--smooth");
        } else if (argument == "--overlay" || argument == "--overwrite") {
            (argument == "--overlay" ? Replay.overlay : Replay.overwrite) = true;
            exportOptions = true;
        } else if (argument.empty() || argument[0] == '-' || !folder.empty()) {
            // An unknown option, an empty argument or a second folder; reason stays empty, so
            // refuse prints only the usage.
            return false;
        } else {
            folder = argument;
        }
    }
    // Combinations are judged after the loop because the options may come in any order. The first
    // rule broken gives the reason, and the target's format is examined only when the others hold.
    if (!Replay.tour.empty() && !Replay.flight.empty()) reason = "--tour and --replay exclude each other";
    else if (Replay.smoothSeconds > 0 && Replay.flight.empty()) reason = "--smooth needs --replay";
    else if (!Replay.exportTarget.empty() && Replay.flight.empty() && Replay.tour.empty())
        reason = "--export needs --replay or --tour";
    else if (exportOptions && Replay.exportTarget.empty()) reason = "--size, --fps, --method, --overlay and --overwrite need --export";
    else if (!Replay.exportTarget.empty()) reason = exportTargetRefusal();  // the video's formats
    return reason.empty();
}

}  // namespace

// True means go on and start the viewer, with exitCode left untouched; false means end the program
// with exitCode, which is 0 after --help and --version.
bool applyCommandLine(int argc, char** argv, int* exitCode) {
    // Counts only as the sole argument: beside others, --help is an unknown option to
    // readArguments, which prints the usage on stderr with exit code 2.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        printUsage(stdout);
        std::fputs(Keys, stdout);
        *exitCode = 0;
        return false;
    }
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::puts("kvarel " KVAREL_VERSION);
        *exitCode = 0;
        return false;
    }
    // Back to the defaults first, since the parsers set only the fields whose options are given.
    Replay = ReplayOptions();
    ShellTerrain = TerrainFolder();
    std::string folder, reason;
    if (!readArguments(argc, argv, folder, reason)) return refuse(reason, exitCode);
    std::error_code failure;
    if (folder.empty()) {
        // With the error_code overload a failed lookup does not throw; it counts as no file there,
        // and the search goes on.
        if (fs::is_regular_file("data/kvarel.txt", failure)) return useTerrainFolder("", exitCode);
        // Started from a shortcut or a file browser in another folder: the data beside
        // the program, where there is any, else the installed landscape; otherwise the
        // viewer says what it misses.
        folder = platformProgramFolder();
        if (folder.empty() || !fs::is_regular_file(fs::u8path(folder) / "data" / "kvarel.txt", failure)) {
            const std::string installed = installedTerrainRoot();
            // The installed landscape is read in place without testing whether it may be written,
            // and the working directory does not change.
            if (!installed.empty()) ShellTerrain = sharedTerrainFolder(installed);
            return true;
        }
    } else if (!fs::is_regular_file(fs::u8path(folder) / "data" / "kvarel.txt", failure)) {
        // A folder named by the user gets no fallback: without its description file the start ends
        // here.
        return failWith(folder + ": no data/kvarel.txt in it", exitCode);
    }
    // The folder is now either the user's or the program's own, and its description file has been
    // found.
    return useTerrainFolder(folder, exitCode);
}
