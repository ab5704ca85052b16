#include "text_files.h"

#include <cstdio>

std::string settingsFileText()
{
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
std::vector<TextureInterval> shippedIntervals()
{
    return {{40, 0}, {100, 1}, {150, 2}, {205, 3}, {255, 4}};
}

std::string decimalText(double value)
{
    char text[32];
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
    out += line("HEIGHT_MAP", "raw bytes, one per sample, rows along z");
    out += line(d.heightMapPath, "path from the working directory");
    out += line(std::to_string(d.heightMapSizeX), "samples per row");
    out += line(std::to_string(d.heightMapSizeZ), "rows");
    out += line("0", "lowest level: lower samples are raised to it");
    out += line("TEXTURE", "ground textures under data/");
    out += line(std::to_string(d.textures.size() - 1), "highest texture index");
    for (size_t i = 0; i < d.textures.size(); ++i) {
        out += line(std::to_string(i), "texture index");
        out += line(d.textures[i], "image file under data/");
    }
    out += line("END", "");
    out += line("TEXTURE_INTERVAL", "highest sample-texture index, lowest band first");
    int lower = 0;
    for (const TextureInterval& interval : d.intervals) {
        out += line(std::to_string(interval.upperBound) + "-" + std::to_string(interval.texture),
                    "samples " + std::to_string(lower) + " to " + std::to_string(interval.upperBound));
        lower = interval.upperBound + 1;
    }
    out += line("END", "");
    out += "ENDFILE\n";
    return out;
}
