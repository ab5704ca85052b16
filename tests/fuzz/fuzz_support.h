// Shared pieces of the fuzz targets: a private scratch directory for the files a reader
// opens, silent message boxes, a hidden GL window, tiny textures and a fixed octree grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "terrain/terrain.h"

// Makes a fresh directory under /dev/shm (or the temp directory), removed at exit.
std::string makePrivateDir();
void writeFile(const std::string& path, const uint8_t* data, size_t size);
// The input as a description's text, a zero byte, then the bytes of the raw map it may
// name: the text goes to descriptionPath, the rest to mapPath.
void writeDescriptionAndMap(const uint8_t* data, size_t size, const std::string& descriptionPath,
                            const std::string& mapPath);

// Every message box is answered OK (No for a question) without being shown.
void silenceMessageBoxes();

// A hidden 64 x 64 window with a current GL context, made once, for readers that create
// textures. Ends the process when no display is there.
void openHiddenGlContext();

// data/ under dir with a tiny picture under every name the shipped data and the seeds use.
void placeTinyTextures(const std::string& dir);

// The grid the octree target reads against: 16 x 16 cells over a gentle slope.
const int FuzzGridCells = 16;
const int FuzzLeafLimit = 16;
const float FuzzGridEdge = 64.0f;
struct FuzzGrid {
    std::vector<Vec3> vertices;
    std::vector<std::vector<CellSpan>> rowSpans;
};
FuzzGrid makeFuzzGrid();
