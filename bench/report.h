// kvarel-bench's figures: the samples of one row's frames, the row they give, and the
// table and CSV file they are written as.
#pragma once

#include <string>
#include <vector>

#include "flythrough.h"
#include "scene/render_method.h"

class Terrain;

namespace flythrough {

// Drape: the viewer's frame with the data set's drape instead of the ground textures.
enum class RowKind { Viewer, Limit, NoText, Naive, Drape, DrapeLimit, Far, FarLimit };
const int RowKinds = 8;

// What one row of the table measured.
struct RowResult {
    std::string method;
    std::string row;
    int frames = 0;
    double medianMs = 0, p95Ms = 0, fps = 0;
    double triangles = 0, megaTrianglesPerSecond = 0;
    double selectionMs = 0, fogMs = 0, colorsMs = 0, cpuShare = 0;
    double submitMs = 0, finishMs = 0, swapMs = 0;  // medians of the frame's three parts
    double vsLimit = 0, vsNaive = 0, vsNoText = 0;  // 0: no such row
};

// The frames of one row and what they measured.
struct RowSamples {
    std::vector<double> times, submits, finishes, swaps;
    double triangles = 0, selection = 0, fog = 0, colors = 0;

    RowResult result(const RenderMethod& method, RowKind kind) const;
};

// Each of one method's rows against its limit, naive and no-text row, where measured.
void setRatios(std::vector<RowResult>& rows);

void printTable(const std::vector<RowResult>& results, const Terrain& terrain, const Options& options,
                float clipDistance);
bool writeCsv(const std::vector<RowResult>& results, const Terrain& terrain, const std::string& file);

}  // namespace flythrough
