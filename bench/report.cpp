// The table is Markdown for the README; the CSV file keeps every column, with more
// decimals, for scripts.
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/gl.h"
#include "terrain/terrain.h"

namespace flythrough {

namespace {

// Nearest-rank percentile: it returns one of the samples and never interpolates. With 5 values,
// 0.5 gives ceil(2.5) = 3, the third smallest, and 0.95 gives ceil(4.75) = 5, the largest. The
// list is taken by value, so sorting leaves the caller's samples in their order. It must hold at
// least one value, since size() - 1 wraps around at zero.
double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    size_t index = size_t(std::ceil(fraction * double(values.size())));
    // Ranks count from 1 and indices from 0. A fraction of 0 gives rank 0, which is kept at the
    // first value instead of wrapping.
    return values[std::min(values.size() - 1, index == 0 ? 0 : index - 1)];
}

// setRatios finds its reference rows by comparing with these strings, so a name changed here must
// change there too.
const char* rowName(RowKind kind) {
    switch (kind) {
        case RowKind::Viewer: return "viewer";
        case RowKind::Limit: return "limit";
        case RowKind::NoText: return "notext";
        case RowKind::Drape: return "drape";
        case RowKind::DrapeLimit: return "drape-limit";
        case RowKind::Far: return "far";
        case RowKind::FarLimit: return "far-limit";
        default: return "naive";
    }
}

// Text beyond 63 characters is cut off, still terminated.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A dash stands for a ratio that is zero, as when there was no row to compare with. The CSV file
// prints the number itself.
std::string ratio(double value) { return value > 0 ? fixed(value, 2) : "-"; }

}  // namespace

RowResult RowSamples::result(const RenderMethod& method, RowKind kind) const {
    RowResult r;
    r.method = method.name;
    r.row = rowName(kind);
    r.frames = int(times.size());
    // Without frames only the names and the zero count are set; going on would divide by zero and
    // ask for the percentile of an empty list.
    if (times.empty()) return r;
    double sum = 0;
    for (double t : times) sum += t;
    double n = double(times.size());
    // Each median is taken from its own sorted list, so the submit, finish and swap medians need
    // not add up to the frame median.
    r.medianMs = percentile(times, 0.5) * 1000;
    r.p95Ms = percentile(times, 0.95) * 1000;
    r.submitMs = percentile(submits, 0.5) * 1000;
    r.finishMs = percentile(finishes, 0.5) * 1000;
    r.swapMs = percentile(swaps, 0.5) * 1000;
    // Frames over total time, so slow frames weigh in fully. Times of 10, 10 and 40 ms have a
    // median of 10 ms but give 3 / 0.06 = 50 fps, not 100.
    r.fps = n / sum;
    r.triangles = triangles / n;
    r.megaTrianglesPerSecond = triangles / sum / 1e6;
    r.selectionMs = selection / n * 1000;
    r.fogMs = fog / n * 1000;
    r.colorsMs = colors / n * 1000;
    // A fraction of the total frame time; both writers multiply it by 100 for their percent
    // column.
    r.cpuShare = (selection + fog + colors) / sum;
    return r;
}

// Rows are looked up by name alone, without the method, and the last of a name wins, so the list
// should hold one method's rows. The first loop must finish before any division, because a
// reference row may stand behind the rows that need it. The pointers refer into the vector, so
// nothing may be added to it meanwhile.
void setRatios(std::vector<RowResult>& rows) {
    const RowResult* limitRow = nullptr;
    const RowResult* naiveRow = nullptr;
    const RowResult* noTextRow = nullptr;
    const RowResult* drapeLimitRow = nullptr;
    const RowResult* farLimitRow = nullptr;
    for (const RowResult& row : rows) {
        if (row.row == "limit") limitRow = &row;
        if (row.row == "drape-limit") drapeLimitRow = &row;
        if (row.row == "far-limit") farLimitRow = &row;
        if (row.row == "naive") naiveRow = &row;
        if (row.row == "notext") noTextRow = &row;
    }
    // A drape row is measured against the same drape drawn with vertex arrays, a far row
    // against the near cells drawn with vertex arrays beside the same far terrain.
    for (RowResult& row : rows) {
        const bool draped = row.row == "drape" || row.row == "drape-limit";
        const bool far = row.row == "far" || row.row == "far-limit";
        // Falls back to the plain limit row when the matching one was not run. A drape row at 90
        // fps beside a drape-limit row at 100 gets 0.9; a limit row measured against itself gets
        // 1.
        const RowResult* limit = draped && drapeLimitRow ? drapeLimitRow : far && farLimitRow ? farLimitRow : limitRow;
        // Without a reference row, or with one at 0 fps, the ratio keeps the value it came with.
        if (limit && limit->fps > 0) row.vsLimit = row.fps / limit->fps;
        if (naiveRow && naiveRow->fps > 0) row.vsNaive = row.fps / naiveRow->fps;
        if (noTextRow && noTextRow->fps > 0) row.vsNoText = row.fps / noTextRow->fps;
    }
}

void printTable(const std::vector<RowResult>& results, const Terrain& terrain, const Options& options,
                float clipDistance) {
    std::string naive = wanted(options.rows, "naive") ? " (naive " + std::to_string(options.naiveFrames) + ")" : "";
    // The version macro must be a string literal, as it is joined to the format at compile time.
    std::printf("kvarel-bench " KVAREL_VERSION "\n");
    // glGetString needs a current GL context, so the table has to be printed before the context is
    // destroyed.
    std::printf("Grid %d x %d cells, %d frames%s after %d warm-up, window %d x %d, clipping distance "
                "%.0f, GL: %s\n\n",
                terrain.cellsX, terrain.cellsZ, options.frames, naive.c_str(), options.warmup, options.width,
                options.height, double(clipDistance),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("| method | row | median ms | p95 ms | fps | triangles | Mtri/s | selection ms | blending fog ms "
                "| colours ms | CPU %% | fps / limit | fps / naive | fps / no text |\n");
    // The header, this alignment line and the row format must keep the same 14 columns.
    std::printf("|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
    for (const RowResult& r : results) {
        // The temporary strings live until the printf call ends, so their c_str() pointers stay
        // valid for it.
        std::printf("| %s | %s | %s | %s | %s | %.0f | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.method.c_str(),
                    r.row.c_str(), fixed(r.medianMs, 2).c_str(), fixed(r.p95Ms, 2).c_str(),
                    fixed(r.fps, 1).c_str(), r.triangles, fixed(r.megaTrianglesPerSecond, 2).c_str(),
                    fixed(r.selectionMs, 3).c_str(), fixed(r.fogMs, 3).c_str(), fixed(r.colorsMs, 3).c_str(),
                    fixed(r.cpuShare * 100, 1).c_str(), ratio(r.vsLimit).c_str(), ratio(r.vsNaive).c_str(),
                    ratio(r.vsNoText).c_str());
    }
    std::fflush(stdout);
}

// Replaces an existing file. Fields are written without quoting, so a method name must not contain
// a comma.
bool writeCsv(const std::vector<RowResult>& results, const Terrain& terrain, const std::string& file) {
    std::ofstream out(file);
    if (!out) return false;
    // The names must stay in the order of the values written below.
    out << "grid,method,row,frames,median_ms,p95_ms,fps,triangles,mtri_per_s,selection_ms,fog_ms,colors_ms,"
           "cpu_share_pct,fps_vs_limit,fps_vs_naive,submit_ms,finish_ms,swap_ms,fps_vs_notext\n";
    std::string grid = std::to_string(terrain.cellsX) + "x" + std::to_string(terrain.cellsZ);
    for (const RowResult& r : results) {
        out << grid << ',' << r.method << ',' << r.row << ',' << r.frames << ',' << fixed(r.medianMs, 3) << ','
            << fixed(r.p95Ms, 3) << ',' << fixed(r.fps, 2) << ',' << fixed(r.triangles, 0) << ','
            << fixed(r.megaTrianglesPerSecond, 3) << ',' << fixed(r.selectionMs, 4) << ',' << fixed(r.fogMs, 4)
            << ',' << fixed(r.colorsMs, 4) << ',' << fixed(r.cpuShare * 100, 2) << ',' << fixed(r.vsLimit, 3)
            << ',' << fixed(r.vsNaive, 3) << ',' << fixed(r.submitMs, 3) << ',' << fixed(r.finishMs, 3) << ','
            << fixed(r.swapMs, 3) << ',' << fixed(r.vsNoText, 3) << '\n';
    }
    // A stream that has failed stays failed, so one check here covers the failures met in the
    // loop.
    return bool(out);
}

}  // namespace flythrough
