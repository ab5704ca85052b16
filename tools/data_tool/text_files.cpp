/*
 * Builds the start-up settings and the terrain description as strings, without touching a file.
 * descriptionFileText writes the sections in a fixed order, grid, height map, textures, bands and
 * end mark, with line() putting each value before its explanation. The shipped bands refer to the
 * shipped texture names by index.
 */
#include "text_files.h"

#include <cmath>
#include <cstdio>

std::string settingsFileText()
{
    // The tests want each line shorter than 99 characters and the generated set equal to the
    // committed data byte for byte, so a new wording has to be committed there too.
    return "/ Kvarel start-up settings: one key = value a line; a slash starts a comment.\n"
           "/ Size of the window in pixels (also of the full-screen mode and of screenshots).\n"
           "width = 800\n"
           "height = 600\n"
           "/ Colour bits per pixel.\n"
           "colorbit = 24\n"
           "/ fullscreen: Y = full screen, N = window, M = ask at every start.\n"
           "fullscreen = M\n"
           "/ language: 0 = English, 1 = Slovak (Ctrl+L switches while running).\n"
           "language = 0\n";
}

std::vector<std::string> shippedTextureNames()
{
    return {"sand.jpg", "grass.jpg", "earth.bmp", "rock.jpg", "snow.jpg"};
}

// Sand on the valley floors, grass over the plains, bare earth on the hills, rock
// on the ranges and snow on the peaks.
std::vector<TextureBand> shippedIntervals()
{
    // Each pair is an inclusive upper bound and an index into shippedTextureNames(), in ascending
    // order: heights 41 to 100 get texture 1, the grass.
    return {{40, 0}, {100, 1}, {150, 2}, {205, 3}, {255, 4}};
}

std::string decimalText(double value)
{
    char text[32];
    // Six significant digits: 1234567 would come out as 1.23457e+06.
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

namespace {

std::string line(const std::string& value, const std::string& comment)
{
    return comment.empty() ? value + "\n" : value + "   " + comment + "\n";
}

}  // namespace

std::string descriptionFileText(const TerrainDescription& d)
{
    std::string out;
    out += line("TERRAIN_SETTING", "grid and world size");
    out += line(decimalText(d.worldSizeX), "world size along x");
    out += line(decimalText(d.worldSizeZ), "world size along z");
    out += line(std::to_string(d.cellsX), "grid cells along x");
    out += line(std::to_string(d.cellsZ), "grid cells along z");
    out += line(std::to_string(d.maxCellsPerLeaf), "most cells in one octree leaf");
    out += line(decimalText(d.heightScale), "world height of one height-map step");
    const bool sixteenBits = d.heightMapBits == 16;
    if (sixteenBits)
        out += line("HEIGHT_MAP_16", "raw little-endian 16-bit samples, rows along z");
    else
        out += line("HEIGHT_MAP", "raw bytes, one per sample, rows along z");
    out += line(d.heightMapPath, "path from the working directory");
    out += line(std::to_string(d.heightMapSizeX), "samples per row");
    out += line(std::to_string(d.heightMapSizeZ), "rows");
    out += line("0", "lowest level: lower samples are raised to it");
    out += line("TEXTURE", "ground textures under data/");
    // Needs at least one texture, since size() - 1 is unsigned and would wrap round for an empty
    // list.
    out += line(std::to_string(d.textures.size() - 1), "highest texture index");
    for (size_t i = 0; i < d.textures.size(); ++i) {
        out += line(std::to_string(i), "texture index");
        out += line(d.textures[i], "image file under data/");
    }
    out += line("END", "");
    out += line("TEXTURE_INTERVAL", sixteenBits ? "highest 8-bit level-texture index, lowest band first"
                                                : "highest sample-texture index, lowest band first");
    // 255 x 257 = 65535, so the top 8-bit step meets the top 16-bit sample.
    const int stepsPerLevel = sixteenBits ? 257 : 1;
    long lower = 0;
    for (const TextureBand& interval : d.intervals) {
        // The sample range is only explanation behind the value. For 16 bits, a bound of 57.2198
        // gives 14705.49, so this band ends at sample 14705 and the next starts at 14706.
        const long upper = static_cast<long>(std::floor(interval.upperBound * stepsPerLevel));
        out += line(decimalText(interval.upperBound) + "-" + std::to_string(interval.texture),
                    "samples " + std::to_string(lower) + " to " + std::to_string(upper));
        lower = upper + 1;
    }
    out += line("END", "");
    out += "ENDFILE\n";
    return out;
}
