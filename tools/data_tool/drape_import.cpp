#include "drape_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include <unistd.h>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <gdalwarper.h>
#include <ogr_srs_api.h>

#include "common/parallel.h"
#include "format/jpeg.h"
#include "gdal_support.h"
#include "progress_line.h"

namespace {

const int JpegQuality = 90;
const double UncoveredGrey = 128;

// No codec GDAL reads packs more than about a thousand samples into a byte (DEFLATE's
// limit is 1032, JPEG's 512); a header that declares far more belongs to a damaged
// file, whose reading would take hours for filler.
const double MostSamplesPerFileByte = 4096;

// The samples the stretch is measured on: the image warped over the whole terrain at
// about this many texels along its longer side.
const int StretchSampleSide = 512;

// The percentiles of a band's samples that become 0 and 255.
const double StretchLowShare = 0.02, StretchHighShare = 0.98;

using Transform = std::array<double, 6>;

struct SpatialReference {
    OGRSpatialReferenceH handle = nullptr;
    // Empty for an empty text: GDAL's transformer then reprojects nothing.
    explicit SpatialReference(const std::string& wkt)
    {
        handle = OSRNewSpatialReference(wkt.empty() ? nullptr : wkt.c_str());
        if (handle) OSRSetAxisMappingStrategy(handle, OAMS_TRADITIONAL_GIS_ORDER);
    }
    ~SpatialReference()
    {
        if (handle) OSRDestroySpatialReference(handle);
    }
    SpatialReference(const SpatialReference&) = delete;
    SpatialReference& operator=(const SpatialReference&) = delete;
};

// The bands that make the colours, as read from `dataset` (the image, or a virtual
// raster that expands its palette).
struct ColourSource {
    GDALDatasetH dataset = nullptr;
    std::vector<int> bands;  // one (grey) or three
    int alphaBand = 0;       // 0: none
    std::vector<bool> asIs;  // per band: bytes that are colours already
    std::vector<double> low, high;  // per band: the samples that become 0 and 255
};

// Where the image lies over the terrain: a transform from the image's pixels to
// georeferenced coordinates and one from samples of the terrain to them, both in the
// terrain's coordinate system or in the image's own, which the warper reprojects.
struct Placement {
    Transform image;
    Transform ground;
    std::string imageWkt;  // empty: none, no reprojection
    std::string groundWkt;
};

// One tile's block of cells and its texels.
struct TileLayout {
    DrapeTile block;
    int width = 0;
    int height = 0;
};

std::string decimal(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double fileBytes(GDALDatasetH dataset)
{
    double bytes = 0;
    char** files = GDALGetFileList(dataset);
    for (char** f = files; f && *f; ++f) {
        VSIStatBufL status;
        if (VSIStatL(*f, &status) == 0) bytes += double(status.st_size);
    }
    CSLDestroy(files);
    return bytes;
}

bool checkDeclaredSize(GDALDatasetH dataset, std::string& error)
{
    const int width = GDALGetRasterXSize(dataset), height = GDALGetRasterYSize(dataset);
    const int bands = GDALGetRasterCount(dataset);
    const double bytes = fileBytes(dataset);
    if (double(width) * height * bands <= MostSamplesPerFileByte * std::max(bytes, 1.0)) return true;
    error = "declares " + std::to_string(width) + " x " + std::to_string(height) + " pixels in " +
            std::to_string(bands) + (bands > 1 ? " bands" : " band") + ", more than its " +
            std::to_string(static_cast<long long>(bytes)) + " bytes can hold: a damaged file";
    return false;
}

GDALColorInterp interpretation(GDALDatasetH dataset, int band)
{
    return GDALGetRasterColorInterpretation(GDALGetRasterBand(dataset, band));
}

int bandTagged(GDALDatasetH dataset, GDALColorInterp tag)
{
    for (int b = 1; b <= GDALGetRasterCount(dataset); ++b)
        if (interpretation(dataset, b) == tag) return b;
    return 0;
}

// The bands asked for; else red, green and blue by their tags, else the first three,
// else the first as grey. An alpha band by its tag that is not a colour masks them.
bool chooseBands(GDALDatasetH dataset, const std::vector<int>& asked, ColourSource& source, std::string& error)
{
    const int count = GDALGetRasterCount(dataset);
    source.dataset = dataset;
    source.bands = asked;
    if (asked.empty()) {
        const int red = bandTagged(dataset, GCI_RedBand), green = bandTagged(dataset, GCI_GreenBand),
                  blue = bandTagged(dataset, GCI_BlueBand);
        if (red && green && blue)
            source.bands = {red, green, blue};
        else if (count >= 3 && interpretation(dataset, 1) != GCI_GrayIndex)
            source.bands = {1, 2, 3};
        else
            source.bands = {1};
    }
    for (int b : source.bands) {
        if (b < 1 || b > count) {
            error = "band " + std::to_string(b) + " asked for by --drape-bands, but the image has " +
                    std::to_string(count) + (count > 1 ? " bands" : " band");
            return false;
        }
    }
    const int alpha = bandTagged(dataset, GCI_AlphaBand);
    if (std::find(source.bands.begin(), source.bands.end(), alpha) == source.bands.end()) source.alphaBand = alpha;
    static const GDALColorInterp colours[3] = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand};
    for (size_t k = 0; k < source.bands.size(); ++k) {
        GDALRasterBandH band = GDALGetRasterBand(dataset, source.bands[k]);
        source.asIs.push_back(source.bands.size() == 3 && GDALGetRasterDataType(band) == GDT_Byte &&
                              GDALGetRasterColorInterpretation(band) == colours[k]);
    }
    return true;
}

// A one-band image with a palette, as red, green, blue and alpha bands of bytes.
GDALDatasetH paletteExpanded(GDALDatasetH dataset, std::string& error)
{
    const char* arguments[] = {"-of", "VRT", "-expand", "rgba", nullptr};
    GDALTranslateOptions* options = GDALTranslateOptionsNew(const_cast<char**>(arguments), nullptr);
    GDALDatasetH expanded = GDALTranslate("", dataset, options, nullptr);
    GDALTranslateOptionsFree(options);
    if (!expanded) error = "cannot expand the palette: " + lastGdalMessage();
    return expanded;
}

bool hasPalette(GDALDatasetH dataset, const std::vector<int>& asked)
{
    const int band = asked.size() == 1 ? asked[0] : asked.empty() && GDALGetRasterCount(dataset) <= 2 ? 1 : 0;
    return band >= 1 && band <= GDALGetRasterCount(dataset) &&
           GDALGetRasterColorTable(GDALGetRasterBand(dataset, band)) != nullptr;
}

// The warper counts a point on the image's outer edge as outside it; an image that ends
// on the terrain's edge, as one cut to the same extent does, would lose its outer
// texels. Its pixels are moved towards its centre by a thousandth of a pixel at the
// edges, which no texel shows.
Transform pulledInside(const Transform& t, double width, double height)
{
    const double sx = 1 - 2e-3 / width, sy = 1 - 2e-3 / height;
    const double cx = width / 2, cy = height / 2;
    return {t[0] + t[1] * (cx - cx / sx) + t[2] * (cy - cy / sy), t[1] / sx, t[2] / sy,
            t[3] + t[4] * (cx - cx / sx) + t[5] * (cy - cy / sy), t[4] / sx, t[5] / sy};
}

// Both georeferenced: each in its own coordinate system, or the terrain's for an image
// that names none (a world file). Otherwise the image stretched over the terrain.
Placement placementOf(GDALDatasetH image, const DrapeGround& ground, std::vector<std::string>& notes)
{
    Placement p;
    Transform t;
    const bool transformed = GDALGetGeoTransform(image, t.data()) == CE_None;
    OGRSpatialReferenceH system = GDALGetSpatialRef(image);
    if (ground.georeferenced && transformed) {
        p.image = pulledInside(t, GDALGetRasterXSize(image), GDALGetRasterYSize(image));
        p.ground = ground.sampleTransform;
        p.groundWkt = ground.coordinateSystemWkt;
        p.imageWkt = system ? wktOf(system) : p.groundWkt;
        if (!system) notes.push_back("the drape names no coordinate system: taken to be the terrain's");
        return p;
    }
    // The centres of the image's outer pixels on the terrain's edges, where its outer
    // texels stand.
    const double width = GDALGetRasterXSize(image), height = GDALGetRasterYSize(image);
    const double stepX = ground.cellsX / std::max(width - 1, 1.0), stepZ = ground.cellsZ / std::max(height - 1, 1.0);
    p.image = {-stepX / 2, stepX, 0, -stepZ / 2, 0, stepZ};
    p.ground = {0, 1, 0, 0, 0, 1};
    notes.push_back(std::string(ground.georeferenced ? "the drape" : "the terrain") +
                    " has no georeferencing: the drape is stretched over the whole terrain");
    return p;
}

// The destination geotransform of a W x H tile over a block: the centre of texel i lies
// on the sample column x = column + i * cellsX / (W - 1), so on both edges of the block.
Transform tileTransform(const Transform& ground, double column, double row, double stepX, double stepZ)
{
    const double x = column - stepX / 2, z = row - stepZ / 2;
    return {ground[0] + ground[1] * x + ground[2] * z, ground[1] * stepX, ground[2] * stepZ,
            ground[3] + ground[4] * x + ground[5] * z, ground[4] * stepX, ground[5] * stepZ};
}

class Transformer {
public:
    Transformer(const Placement& p, const Transform& destination)
    {
        SpatialReference source(p.imageWkt), target(p.groundWkt);
        Transform image = p.image, tile = destination;
        handle_ = GDALCreateGenImgProjTransformer4(source.handle, image.data(), target.handle, tile.data(), nullptr);
    }
    ~Transformer()
    {
        if (handle_) GDALDestroyGenImgProjTransformer(handle_);
    }
    Transformer(const Transformer&) = delete;
    Transformer& operator=(const Transformer&) = delete;
    void* get() const { return handle_; }

    // Moves points between the image's pixels and the destination's, in place; false
    // for the points that do not transform.
    std::vector<int> transform(bool toImage, std::vector<double>& x, std::vector<double>& y) const
    {
        std::vector<double> z(x.size(), 0);
        std::vector<int> ok(x.size(), 0);
        GDALGenImgProjTransform(handle_, toImage, int(x.size()), x.data(), y.data(), z.data(), ok.data());
        return ok;
    }

private:
    void* handle_ = nullptr;
};

const int ProbeSide = 17;

bool inside(double x, double y, double width, double height)
{
    return x >= 0 && y >= 0 && x <= width && y <= height;
}

// A grid of points over [0, width] x [0, height], each followed by its neighbours one
// unit along x and along y.
void probePoints(double width, double height, std::vector<double>& x, std::vector<double>& y)
{
    for (int j = 0; j < ProbeSide; ++j) {
        for (int i = 0; i < ProbeSide; ++i) {
            const double px = width * (i + 0.5) / ProbeSide, py = height * (j + 0.5) / ProbeSide;
            const double dx[3] = {0, 1, 0}, dy[3] = {0, 0, 1};
            for (int k = 0; k < 3; ++k) {
                x.push_back(px + dx[k]);
                y.push_back(py + dy[k]);
            }
        }
    }
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Image pixels along a cell side where the image lies over the terrain, of the finer of
// the two directions; 0 when the two do not meet at any probe. Probes go both ways, so
// that an image much smaller than the terrain is found too.
double pixelsPerCell(const Placement& p, GDALDatasetH image, const DrapeGround& ground)
{
    // The destination's pixel edges are the samples' positions less half a sample.
    const Transformer transformer(p, tileTransform(p.ground, 0, 0, 1, 1));
    if (!transformer.get()) return 0;
    const double width = GDALGetRasterXSize(image), height = GDALGetRasterYSize(image);
    std::vector<double> perCell;
    std::vector<double> x, y;
    probePoints(ground.cellsX, ground.cellsZ, x, y);
    for (double& v : x) v += 0.5;
    for (double& v : y) v += 0.5;
    std::vector<int> ok = transformer.transform(true, x, y);
    for (size_t k = 0; k < x.size(); k += 3) {
        if (!ok[k] || !ok[k + 1] || !ok[k + 2] || !inside(x[k], y[k], width, height)) continue;
        perCell.push_back(std::max(std::hypot(x[k + 1] - x[k], y[k + 1] - y[k]),
                                   std::hypot(x[k + 2] - x[k], y[k + 2] - y[k])));
    }
    if (!perCell.empty()) return median(perCell);
    x.clear();
    y.clear();
    probePoints(width, height, x, y);
    ok = transformer.transform(false, x, y);
    for (size_t k = 0; k < x.size(); k += 3) {
        if (!ok[k] || !ok[k + 1] || !ok[k + 2] || !inside(x[k] - 0.5, y[k] - 0.5, ground.cellsX, ground.cellsZ))
            continue;
        const double shorter = std::min(std::hypot(x[k + 1] - x[k], y[k + 1] - y[k]),
                                        std::hypot(x[k + 2] - x[k], y[k + 2] - y[k]));
        if (shorter > 0) perCell.push_back(1 / shorter);
    }
    return perCell.empty() ? 0 : median(perCell);
}

// The smallest power of two from 2 to LargestDrapeTile for `needed` texels over
// `cells`, or the one below where that is denser than `densest` texels a cell.
int texelsFor(double needed, int cells, double densest)
{
    int texels = 2;
    while (texels < needed && texels < LargestDrapeTile) texels *= 2;
    if (texels > 2 && texels - 1 > densest * cells) texels /= 2;
    return texels;
}

// The blocks along one side of n cells for `density` texels a cell: one block while
// it fits a tile, else blocks of the cells that a full tile spans at that density and
// the remainder. Returns (first cell, cells, texels) per block.
std::vector<std::array<int, 3>> blocksAlong(int n, double density, double densest)
{
    if (n * density + 1 <= LargestDrapeTile) return {{0, n, texelsFor(n * density + 1, n, densest)}};
    const int full = std::max(1, static_cast<int>(std::ceil((LargestDrapeTile - 1) / density)));
    std::vector<std::array<int, 3>> blocks;
    for (int first = 0; first < n; first += full) {
        const int cells = std::min(full, n - first);
        const double needed = cells * double(LargestDrapeTile - 1) / full + 1;
        blocks.push_back({first, cells, cells == full ? LargestDrapeTile : texelsFor(needed, cells, densest)});
    }
    return blocks;
}

// Tiles row by row from the north-west, at the density asked for as long as all their
// texels together stay within LargestDrapeTexels.
std::vector<TileLayout> layTiles(const DrapeGround& ground, double density, double densest)
{
    for (;;) {
        const auto alongX = blocksAlong(ground.cellsX, density, densest);
        const auto alongZ = blocksAlong(ground.cellsZ, density, densest);
        double texelsX = 0, texelsZ = 0;
        for (const auto& b : alongX) texelsX += b[2];
        for (const auto& b : alongZ) texelsZ += b[2];
        if (texelsX * texelsZ > LargestDrapeTexels) {
            density *= 0.98;
            continue;
        }
        std::vector<TileLayout> tiles;
        for (size_t j = 0; j < alongZ.size(); ++j)
            for (size_t i = 0; i < alongX.size(); ++i)
                tiles.push_back({{drapeTileName(i, j), alongX[i][0], alongZ[j][0], alongX[i][1], alongZ[j][1]},
                                 alongX[i][2],
                                 alongZ[j][2]});
        return tiles;
    }
}

// A block's colour bands and alpha warped into floats: band k's texels at
// values[k * width * height], the alpha (0 ... 255) after the last colour band.
struct WarpedBlock {
    int width = 0;
    int height = 0;
    int colours = 0;
    std::vector<float> values;
    float alpha(size_t texel) const { return values[size_t(colours) * width * height + texel]; }
};

bool warpBlock(const ColourSource& source, const Placement& placement, const DrapeTile& block, int width, int height,
               GDALResampleAlg resampling, WarpedBlock& warped, std::string& error)
{
    const int colours = int(source.bands.size());
    Dataset target(GDALCreate(GDALGetDriverByName("MEM"), "", width, height, colours + 1, GDT_Float32, nullptr));
    if (!target.get()) {
        error = "cannot make a tile of " + std::to_string(width) + " x " + std::to_string(height) + " texels";
        return false;
    }
    const Transform destination = tileTransform(placement.ground, block.column, block.row,
                                                double(block.cellsX) / (width - 1), double(block.cellsZ) / (height - 1));
    Transform tile = destination;
    GDALSetGeoTransform(target.get(), tile.data());
    Transformer transformer(placement, destination);
    if (!transformer.get()) {
        error = "cannot relate the drape's coordinate system to the terrain's: " + lastGdalMessage();
        return false;
    }
    GDALWarpOptions* options = GDALCreateWarpOptions();
    options->hSrcDS = source.dataset;
    options->hDstDS = target.get();
    options->nBandCount = colours;
    options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int) * colours));
    options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int) * colours));
    bool anyNoData = false;
    std::vector<double> noData;
    for (int k = 0; k < colours; ++k) {
        options->panSrcBands[k] = source.bands[k];
        options->panDstBands[k] = k + 1;
        int has = 0;
        noData.push_back(GDALGetRasterNoDataValue(GDALGetRasterBand(source.dataset, source.bands[k]), &has));
        if (!has) noData.back() = std::numeric_limits<double>::quiet_NaN();
        anyNoData = anyNoData || has;
    }
    if (anyNoData) {
        options->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double) * colours));
        std::copy(noData.begin(), noData.end(), options->padfSrcNoDataReal);
    }
    options->nSrcAlphaBand = source.alphaBand;
    options->nDstAlphaBand = colours + 1;
    options->eResampleAlg = resampling;
    options->eWorkingDataType = GDT_Float32;
    options->dfWarpMemoryLimit = 128e6;
    options->pfnTransformer = GDALGenImgProjTransform;
    options->pTransformerArg = transformer.get();
    options->papszWarpOptions = CSLSetNameValue(options->papszWarpOptions, "INIT_DEST", "0");
    options->papszWarpOptions = CSLSetNameValue(options->papszWarpOptions, "DST_ALPHA_MAX", "255");
    options->papszWarpOptions =
        CSLSetNameValue(options->papszWarpOptions, "NUM_THREADS", std::to_string(WorkerThreads).c_str());
    CPLErrorReset();
    GDALWarpOperationH operation = GDALCreateWarpOperation(options);
    CPLErr result = operation ? GDALChunkAndWarpImage(operation, 0, 0, width, height) : CE_Failure;
    if (operation) GDALDestroyWarpOperation(operation);
    options->pTransformerArg = nullptr;  // the transformer's owner frees it
    GDALDestroyWarpOptions(options);
    if (result != CE_None || CPLGetLastErrorType() == CE_Failure) {
        const std::string reason = lastGdalMessage();
        error = "cannot read the image" + (reason.empty() ? std::string() : ": " + reason);
        return false;
    }
    warped.width = width;
    warped.height = height;
    warped.colours = colours;
    warped.values.resize(size_t(width) * height * (colours + 1));
    if (GDALDatasetRasterIO(target.get(), GF_Read, 0, 0, width, height, warped.values.data(), width, height,
                            GDT_Float32, colours + 1, nullptr, 0, 0, 0) != CE_None) {
        error = "cannot read a warped tile: " + lastGdalMessage();
        return false;
    }
    return true;
}

// The 2nd and 98th percentiles of every band that is not colours already, over the
// samples of the image that lie on the terrain.
bool measureStretch(ColourSource& source, const Placement& placement, const DrapeGround& ground, std::string& error)
{
    const double longer = std::max(ground.cellsX, ground.cellsZ);
    const int width = std::max(2, static_cast<int>(std::lround(StretchSampleSide * ground.cellsX / longer)));
    const int height = std::max(2, static_cast<int>(std::lround(StretchSampleSide * ground.cellsZ / longer)));
    WarpedBlock warped;
    const DrapeTile whole = {"", 0, 0, ground.cellsX, ground.cellsZ};
    if (!warpBlock(source, placement, whole, width, height, GRA_NearestNeighbour, warped, error)) return false;
    const size_t texels = size_t(width) * height;
    for (size_t k = 0; k < source.bands.size(); ++k) {
        std::vector<float> samples;
        for (size_t i = 0; i < texels; ++i)
            if (warped.alpha(i) > 0) samples.push_back(warped.values[k * texels + i]);
        if (samples.empty()) return true;  // left to the tiles to find no coverage
        const auto at = [&](double share) {
            const size_t n = std::min(samples.size() - 1, static_cast<size_t>(share * samples.size()));
            std::nth_element(samples.begin(), samples.begin() + n, samples.end());
            return double(samples[n]);
        };
        source.low[k] = at(StretchLowShare);
        source.high[k] = at(StretchHighShare);
    }
    return true;
}

uint8_t colourByte(double value)
{
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// RGB bytes, top (northern) row first, grey where no pixel of the image reaches; counts
// those texels. The warper gives a texel that some valid pixels reach the mean of
// those alone, so an image that ends on the terrain's edge keeps its colour up to it.
std::vector<uint8_t> tileColours(const WarpedBlock& warped, const ColourSource& source, double& uncovered)
{
    const size_t texels = size_t(warped.width) * warped.height;
    const size_t colours = source.bands.size();
    std::vector<uint8_t> rgb(texels * 3, static_cast<uint8_t>(UncoveredGrey));
    for (size_t i = 0; i < texels; ++i) {
        if (warped.alpha(i) <= 0) {
            uncovered += 1;
            continue;
        }
        for (size_t c = 0; c < 3; ++c) {
            const size_t k = colours == 1 ? 0 : c;
            const double v = warped.values[k * texels + i];
            const double level =
                source.asIs[k] ? v : (v - source.low[k]) * 255 / std::max(source.high[k] - source.low[k], 1e-12);
            rgb[i * 3 + c] = colourByte(level);
        }
    }
    return rgb;
}

double halfTheMemory()
{
    const double memory = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGE_SIZE));
    return memory > 0 ? memory / 2 : std::numeric_limits<double>::infinity();
}

bool drapeTiles(const ColourSource& source, const Placement& placement, const std::vector<TileLayout>& tiles,
                GDALResampleAlg resampling, DrapedImage& drape, ProgressLine& progress, std::string& error)
{
    const double memoryLimit = halfTheMemory();
    double held = 0, uncovered = 0, texels = 0;
    for (size_t k = 0; k < tiles.size(); ++k) {
        progress.show("draping", double(k) / tiles.size());
        const TileLayout& t = tiles[k];
        WarpedBlock warped;
        if (!warpBlock(source, placement, t.block, t.width, t.height, resampling, warped, error)) return false;
        const std::vector<uint8_t> rgb = tileColours(warped, source, uncovered);
        texels += double(t.width) * t.height;
        drape.tileFiles.push_back(encodeJpeg(t.width, t.height, rgb.data(), JpegQuality));
        held += drape.tileFiles.back().size();
        if (held > memoryLimit) {
            error = "the drape's tiles need more than half of this machine's memory; use --drape-texels";
            return false;
        }
        drape.tiles.push_back(t.block);
        drape.texelsPerCell = std::max({drape.texelsPerCell, double(t.width - 1) / t.block.cellsX,
                                        double(t.height - 1) / t.block.cellsZ});
        if (t.block.row == 0) drape.texelsX += t.width;
        if (t.block.column == 0) drape.texelsZ += t.height;
    }
    drape.uncoveredShare = uncovered / texels;
    if (drape.uncoveredShare > 1 - 1e-6) {
        error = "the drape does not cover the terrain anywhere";
        return false;
    }
    return true;
}

bool drapeOpenImage(const DrapeRequest& request, const DrapeGround& ground, GDALDatasetH image, DrapedImage& drape,
                    ProgressLine& progress, std::string& error)
{
    if (GDALGetRasterCount(image) < 1) {
        error = "the image holds no bands";
        return false;
    }
    if (!checkDeclaredSize(image, error)) return false;
    ColourSource source;
    std::unique_ptr<Dataset> expanded;
    if (hasPalette(image, request.bands)) {
        expanded = std::make_unique<Dataset>(paletteExpanded(image, error));
        if (!expanded->get() || !chooseBands(expanded->get(), {}, source, error)) return false;
    } else if (!chooseBands(image, request.bands, source, error)) {
        return false;
    }
    const Placement placement = placementOf(image, ground, drape.notes);
    const double pixels = pixelsPerCell(placement, image, ground);
    if (pixels <= 0) {
        error = "the drape does not cover the terrain anywhere";
        return false;
    }
    source.low.assign(source.bands.size(), request.scaleLow);
    source.high.assign(source.bands.size(), request.scaleHigh);
    if (request.scaleGiven) {
        source.asIs.assign(source.bands.size(), false);
    } else if (std::count(source.asIs.begin(), source.asIs.end(), false) > 0) {
        progress.show("measuring the drape's samples");
        if (!measureStretch(source, placement, ground, error)) return false;
    }
    const double allowed = std::sqrt(LargestDrapeTexels / (double(ground.cellsX) * ground.cellsZ));
    const double densest = request.texelsPerCell > 0 ? std::min(request.texelsPerCell, allowed) : allowed;
    const std::vector<TileLayout> tiles = layTiles(ground, std::min(pixels, densest), densest);
    // Bilinear between pixels that are about as fine as the texels; where several
    // pixels fall on one texel, their mean, so that fine detail does not alias.
    const GDALResampleAlg resampling = pixels > 1.5 * densest ? GRA_Average : GRA_Bilinear;
    return drapeTiles(source, placement, tiles, resampling, drape, progress, error);
}

}  // namespace

std::string drapeTileName(size_t column, size_t row)
{
    char name[64];
    std::snprintf(name, sizeof name, "drape_%02zu_%02zu.jpg", column, row);
    return name;
}

bool drapeImage(const DrapeRequest& request, const DrapeGround& ground, DrapedImage& drape, ProgressLine& progress,
                std::string& error)
{
    QuietGdal quiet;
    Dataset image(GDALOpenEx(request.image.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!image.get()) return openFailure(request.image, error);
    return drapeOpenImage(request, ground, image.get(), drape, progress, error);
}

std::string drapeSummary(const DrapedImage& drape)
{
    return "drape: " + std::to_string(drape.texelsX) + " x " + std::to_string(drape.texelsZ) + " texels in " +
           std::to_string(drape.tiles.size()) + (drape.tiles.size() == 1 ? " tile" : " tiles") + ", up to " +
           decimal(drape.texelsPerCell, 2) + " a cell side, " + decimal(100 * drape.uncoveredShare, 1) +
           " % of the terrain not covered (grey)";
}
