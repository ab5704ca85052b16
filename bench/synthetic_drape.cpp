// The pattern is a function of the grid position, so tiles that share an edge repeat
// the same texels along it, as the drape's convention wants.
#include "synthetic_drape.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "format/description.h"
#include "format/jpeg.h"

namespace fs = std::filesystem;

namespace flythrough {

namespace {

const int TileTexels = 512;
const char* const DescriptionPath = "data/kvarel.txt";

bool replaceFile(const fs::path& path, const std::string& content, std::string& reason) {
    const fs::path beside = path.string() + ".new";
    {
        std::ofstream file(beside, std::ios::binary | std::ios::trunc);
        file << content;
        if (!file.flush()) {
            reason = "cannot write " + beside.string();
            return false;
        }
    }
    std::error_code error;
    fs::rename(beside, path, error);  // over a link the link goes, not what it names
    if (error) reason = "cannot rename " + beside.string() + ": " + error.message();
    return !error;
}

uint8_t wave(double position, double period, double phase) {
    return uint8_t(std::lround(127.5 + 127.5 * std::sin(position * 6.283185307 / period + phase)));
}

// Texel (x, y) of the tile over the given block lies on the grid at its place by the
// drape's convention: first and last texels on the block's edges.
std::string tileJpeg(const DrapeTile& tile) {
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(TileTexels) * TileTexels * 3);
    for (int y = 0; y < TileTexels; ++y) {
        const double row = tile.row + double(y) * tile.cellsZ / (TileTexels - 1);
        for (int x = 0; x < TileTexels; ++x) {
            const double column = tile.column + double(x) * tile.cellsX / (TileTexels - 1);
            rgb.insert(rgb.end(), {wave(column, 37, 0), wave(row, 53, 1), wave(column + row, 71, 2)});
        }
    }
    return encodeJpeg(TileTexels, TileTexels, rgb.data(), 90);
}

// The grid the load ends with: the last TERRAIN_SETTING's.
TerrainSetting gridOf(const TerrainDescription& description) {
    TerrainSetting setting;
    for (const DescriptionSection& section : description.sections)
        if (section.kind == SectionKind::TerrainSetting) setting = section.setting;
    return setting;
}

std::string drapeSection(const std::vector<DrapeTile>& tiles) {
    std::ostringstream text;
    text << DrapeKeyword << "   written by kvarel-bench\n" << tiles.size() << "   tiles\n";
    for (const DrapeTile& tile : tiles)
        text << tile.name << "\n"
             << tile.column << "\n" << tile.row << "\n" << tile.cellsX << "\n" << tile.cellsZ << "\n";
    text << SectionEndKeyword << "\n";
    return text.str();
}

// Before the line that ends the reading (ENDFILE or an empty line), where a later DRAPE
// section replaces an earlier one.
std::string withSection(const std::string& description, const std::string& section) {
    std::istringstream lines(description);
    std::string result, line;
    bool inserted = false;
    while (std::getline(lines, line)) {
        const std::string word = line.substr(0, line.find_first_of(" \t\r"));
        if (!inserted && (word.empty() || word == FileEndKeyword)) {
            result += section;
            inserted = true;
        }
        result += line + "\n";
    }
    if (!inserted) result += section;
    return result;
}

}  // namespace

bool writeSyntheticDrape(int tilesPerSide, std::string& reason) {
    TerrainDescription description;
    if (!readDescription(DescriptionPath, description, reason)) return false;
    const TerrainSetting grid = gridOf(description);
    if (grid.cellsX < tilesPerSide || grid.cellsZ < tilesPerSide) {
        reason = "more tiles than cells";
        return false;
    }
    std::vector<DrapeTile> tiles;
    for (int j = 0; j < tilesPerSide; ++j) {
        for (int i = 0; i < tilesPerSide; ++i) {
            DrapeTile tile;
            tile.name = "bench_drape_" + std::to_string(i) + "_" + std::to_string(j) + ".jpg";
            tile.column = int(int64_t(i) * grid.cellsX / tilesPerSide);
            tile.row = int(int64_t(j) * grid.cellsZ / tilesPerSide);
            tile.cellsX = int(int64_t(i + 1) * grid.cellsX / tilesPerSide) - tile.column;
            tile.cellsZ = int(int64_t(j + 1) * grid.cellsZ / tilesPerSide) - tile.row;
            if (!replaceFile(fs::path("data") / tile.name, tileJpeg(tile), reason)) return false;
            tiles.push_back(tile);
        }
    }
    std::ifstream file(DescriptionPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return replaceFile(DescriptionPath, withSection(text.str(), drapeSection(tiles)), reason);
}

}  // namespace flythrough
