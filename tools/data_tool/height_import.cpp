#include "height_import.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "data_set.h"
#include "format/raw_height_map.h"
#include "nodata_fill.h"
#include "progress_line.h"

namespace fs = std::filesystem;

const int ShippedBandPermille[4] = {221, 554, 825, 962};

namespace {

struct Relief {
    double lowest = 0;
    double highest = 0;
    bool wholeNumbers = true;
};

// Over the cells that hold data (NaN marks the others).
Relief measureRelief(const std::vector<float>& values)
{
    Relief relief;
    relief.lowest = INFINITY;
    relief.highest = -INFINITY;
    for (float v : values) {
        if (std::isnan(v)) continue;
        relief.lowest = std::min(relief.lowest, double(v));
        relief.highest = std::max(relief.highest, double(v));
        relief.wholeNumbers = relief.wholeNumbers && v == std::floor(v);
    }
    return relief;
}

// Whole elevations over at most 256 levels fit bytes; anything finer takes 16 bits.
int chooseBits(const Relief& relief)
{
    return relief.wholeNumbers && relief.highest - relief.lowest <= 255 ? 8 : 16;
}

// The relief spans the whole range of the samples, lowest elevation 0, highest 255 or
// 65535, as on the shipped landscape: its bands, fog slabs and octree fit every import.
class Quantiser {
public:
    Quantiser(const Relief& relief, int top)
        : lowest_(relief.lowest),
          perMetre_(relief.highest > relief.lowest ? top / (relief.highest - relief.lowest) : 0),
          top_(top)
    {
    }
    uint16_t operator()(float v) const
    {
        const long s = std::lround((v - lowest_) * perMetre_);
        return static_cast<uint16_t>(s < 0 ? 0 : (s > top_ ? top_ : s));
    }

private:
    double lowest_;
    double perMetre_;
    long top_;
};

std::vector<uint16_t> quantisedSamples(const std::vector<float>& values, const Quantiser& quantise)
{
    std::vector<uint16_t> samples;
    samples.reserve(values.size());
    for (float v : values) samples.push_back(quantise(v));
    return samples;
}

// The highest sample of sand, grass, earth and rock: at the shipped landscape's shares of
// the cells that hold data (before the no-data fill), or at the elevations asked for
// (-1: the band lies below the whole relief).
std::vector<int> bandTops(const std::vector<float>& values, const Relief& relief, const Quantiser& quantise, int top,
                          const std::vector<double>& elevations)
{
    std::vector<int> tops;
    if (!elevations.empty()) {
        const double range = relief.highest - relief.lowest;
        for (double e : elevations) {
            const double s = e < relief.lowest ? -1 : range > 0 ? std::floor((e - relief.lowest) / range * top) : 0;
            tops.push_back(static_cast<int>(std::min(s, double(top))));
        }
        return tops;
    }
    std::vector<size_t> count(top + 1, 0);
    size_t valid = 0;
    for (float v : values) {
        if (std::isnan(v)) continue;
        ++count[quantise(v)];
        ++valid;
    }
    size_t below = 0;
    int s = -1;
    for (int share : ShippedBandPermille) {
        while (s < top && below * 1000 < share * valid) below += count[++s];
        tops.push_back(std::max(s, 0));
    }
    return tops;
}

// Bounds in 8-bit levels; a 16-bit top q is written half a sample above it, so that the
// viewer's SixteenBitStepsPerLevel x bound lands between q and q + 1 whatever the decimal rounding. A band
// that covers no sample is left out: the next one then starts where it would have.
std::vector<TextureBand> intervalsFor(const std::vector<int>& tops, int bits)
{
    const int top = bits == 8 ? 255 : 65535;
    std::vector<TextureBand> intervals;
    int previous = -1;
    for (size_t k = 0; k <= tops.size(); ++k) {
        const int upper = k < tops.size() ? tops[k] : top;
        if (upper <= previous) continue;
        const double bound = upper == top ? 255 : bits == 8 ? upper : (upper + 0.5) / SixteenBitStepsPerLevel;
        intervals.push_back({bound, static_cast<int>(k)});
        previous = upper;
    }
    return intervals;
}

// One world unit is the geometric mean of a cell's two sides, so square cells are one
// unit wide; heights take the unit the world ends up with, so slopes stay true. Without
// georeferencing the relief becomes a quarter of the terrain's width.
void setProportions(WrittenDescription& d, const ElevationRaster& raster, const Relief& relief, int top,
                    const ImportOptions& options)
{
    const double spanX = d.cellsX * raster.spacingX, spanZ = d.cellsZ * raster.spacingZ;
    const double unit = std::sqrt(raster.spacingX * raster.spacingZ);
    d.worldSizeX = options.worldSizeX > 0 ? options.worldSizeX : spanX / unit;
    d.worldSizeZ = options.worldSizeZ > 0 ? options.worldSizeZ : spanZ / unit;
    const double heightUnit = std::sqrt(spanX / d.worldSizeX * (spanZ / d.worldSizeZ));
    const double range = relief.highest - relief.lowest;
    const double metresPerStep = (range > 0 ? range : 1) / top;
    d.heightScale = raster.georeferenced ? metresPerStep / heightUnit : d.worldSizeX / 4 / top;
    if (options.heightScale > 0) d.heightScale = options.heightScale;
    d.heightScale *= options.exaggerate;
}

// The camera starts south of the terrain and above its highest point, looking north 45
// degrees down. Its height puts the near edge, at the top of the relief, on the bottom of
// the viewer's 45 degrees of vertical field of view; the far edge is then in view, and the
// whole terrain while it is at most about 1.7 times as wide as deep. It moves across the
// terrain's diagonal in 100 seconds; the clipping distance reaches an eighth of it, and
// the far terrain shows the rest.
ViewSetting overviewFromSouth(const WrittenDescription& d, double relief)
{
    const double pitch = M_PI / 4, halfField = M_PI / 8;
    const double height = d.worldSizeZ / 2 / (1 / std::tan(pitch) - 1 / std::tan(pitch + halfField));
    const double diagonal = std::hypot(d.worldSizeX, d.worldSizeZ);
    ViewSetting view;
    view.positionX = 0;
    view.positionY = relief + height;
    view.positionZ = height / std::tan(pitch);
    view.directionX = 0;
    view.directionY = -std::sin(pitch);
    view.directionZ = -std::cos(pitch);
    view.speed = diagonal / 100;
    view.clipDistance = std::max(100.0, diagonal / 8);
    view.clipDistanceRate = diagonal / 20;
    view.farTerrain = true;
    view.farErrorPixels = 1;
    return view;
}

// World (x, z) to the sample transform's column and row, which the vertices take from
// the terrain's north-west corner at (-worldSizeX / 2, -worldSizeZ / 2); world heights
// back to the metres they were quantised from.
Georeference georeferenceOf(const WrittenDescription& d, const ElevationRaster& raster, const Relief& relief, int top)
{
    const std::array<double, 6>& s = raster.sampleTransform;
    const double columnsPerUnit = d.cellsX / d.worldSizeX, rowsPerUnit = d.cellsZ / d.worldSizeZ;
    const double centreColumn = d.cellsX / 2.0, centreRow = d.cellsZ / 2.0;
    const double range = relief.highest - relief.lowest;
    Georeference g;
    g.mapTransform = {s[0] + s[1] * centreColumn + s[2] * centreRow, s[1] * columnsPerUnit, s[2] * rowsPerUnit,
                      s[3] + s[4] * centreColumn + s[5] * centreRow, s[4] * columnsPerUnit, s[5] * rowsPerUnit};
    g.metresPerHeightUnit = (range > 0 ? range : 1) / top / d.heightScale;
    g.elevationAtZero = relief.lowest;
    g.coordinateSystem = raster.coordinateSystemId;
    return g;
}

// The camera starts over the world point (0, 8), eight units south of the terrain's
// centre. A crop may leave no data there (an island in one corner of its box, a ring):
// no-data rows and columns are then added on one side of the grid, to be filled, until
// the sample nearest to that point is the nearest one with data.
const double StartPointZ = 8;

void putStartOverData(ElevationRaster& r, const ImportOptions& options, std::vector<std::string>& notes)
{
    const double startCells = options.worldSizeZ > 0 ? StartPointZ * (r.height - 1) / options.worldSizeZ
                                                     : StartPointZ * std::sqrt(r.spacingX * r.spacingZ) / r.spacingZ;
    const double startX = (r.width - 1) / 2.0, startZ = (r.height - 1) / 2.0 + startCells;
    const long column = std::lround(startX), row = std::lround(startZ);
    // A terrain shorter than the offset starts off its edge, with or without data.
    if (row >= r.height || !std::isnan(r.values[size_t(row) * r.width + column])) return;
    double nearest = INFINITY;
    int dataX = 0, dataZ = 0;
    for (int z = 0; z < r.height; ++z) {
        for (int x = 0; x < r.width; ++x) {
            if (std::isnan(r.values[size_t(z) * r.width + x])) continue;
            const double d = std::hypot((x - startX) * r.spacingX, (z - startZ) * r.spacingZ);
            if (d < nearest) nearest = d, dataX = x, dataZ = z;
        }
    }
    // With p columns more on the west, the centre column (width + p - 1) / 2 is p + dataX.
    const long padX = r.width - 1 - 2L * dataX;
    const long padZ = std::lround(r.height - 1 + 2 * startCells - 2.0 * dataZ);
    const int width = r.width + static_cast<int>(std::labs(padX));
    const int height = r.height + static_cast<int>(std::labs(padZ));
    const int left = padX > 0 ? static_cast<int>(padX) : 0, top = padZ > 0 ? static_cast<int>(padZ) : 0;
    std::vector<float> padded(size_t(width) * height, NAN);
    for (int z = 0; z < r.height; ++z)
        std::copy_n(r.values.begin() + ptrdiff_t(z) * r.width, r.width,
                    padded.begin() + ptrdiff_t(z + top) * width + left);
    r.values = std::move(padded);
    moveSampleOrigin(r, -left, -top);
    notes.push_back("no data under the start view: " + std::to_string(width - r.width) + " columns and " +
                    std::to_string(height - r.height) + " rows without data added, so that it starts over data");
    r.width = width;
    r.height = height;
}

// The file name of a raw map: the raster's stem, reduced to characters that a
// description-file path may hold, and the suffix.
std::string rawMapName(const std::string& path, const char* suffix)
{
    std::string name = rasterStem(path);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return (name.empty() ? "imported" : name) + suffix;
}

bool placesGroundByMetres(const ImportOptions& options, const ElevationRaster& raster)
{
    if (options.ground != GroundPlacement::ByUnits) return options.ground == GroundPlacement::ByMetres;
    if (!options.bands.empty()) return false;
    return options.groundRulesGiven || raster.metres;
}

std::vector<bool> noDataSamples(const std::vector<float>& values)
{
    std::vector<bool> noData(values.size());
    for (size_t k = 0; k < values.size(); ++k) noData[k] = std::isnan(values[k]);
    return noData;
}

// The texture map of the cells, one byte a cell beside the height map, and the textures
// it indexes. Slopes need the ground distance between samples in metres.
void placeGroundByMetres(const ElevationRaster& raster, const std::vector<bool>& noData, const ImportOptions& options,
                         ImportedTerrain& terrain)
{
    if (!raster.metres)
        terrain.notes.push_back("heights of no known unit taken as metres for --ground auto");
    if (!raster.georeferenced)
        terrain.notes.push_back("no georeferencing: the ground follows the elevations without the slope rules");
    const double spacingX = raster.georeferenced ? raster.spacingX : 0;
    const double spacingZ = raster.georeferenced ? raster.spacingZ : 0;
    const GroundTextureMap map = groundTextureMap(
        chooseGround(raster.values, noData, raster.width, raster.height, spacingX, spacingZ, options.groundRules));
    WrittenDescription& d = terrain.description;
    d.textures = map.textures;
    d.intervals.clear();
    d.textureMapPath = "data/" + terrain.textureMap.name;
    d.textureMapSizeX = raster.width - 1;
    d.textureMapSizeZ = raster.height - 1;
    terrain.textureMap.bytes = rawTextureMapBytes(map.indices);
    terrain.textureMap.water = map.water;
    terrain.groundByMetres = true;
}

std::vector<DataFile> drapeFiles(const DrapedImage& drape)
{
    std::vector<DataFile> files;
    for (size_t k = 0; k < drape.tiles.size(); ++k) files.push_back({drape.tiles[k].name, drape.tileFiles[k]});
    return files;
}

std::string decimal(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

std::string rasterStem(const std::string& path)
{
    return fs::path(path).stem().string();
}

bool convertRaster(const std::string& path, const ImportOptions& options, ImportedTerrain& terrain,
                   ProgressLine& progress, std::string& error)
{
    ElevationRaster raster;
    if (!readElevationRaster(path, options.raster, raster, progress, error)) return false;
    terrain.notes = raster.notes;
    if (options.raster.crop) putStartOverData(raster, options, terrain.notes);
    const Relief relief = measureRelief(raster.values);
    const int bits = options.bits != 0 ? options.bits : chooseBits(relief);
    const int top = bits == 8 ? 255 : 65535;
    const Quantiser quantise(relief, top);
    WrittenDescription& d = terrain.description;
    const bool byMetres = placesGroundByMetres(options, raster);
    if (!byMetres) d.intervals = intervalsFor(bandTops(raster.values, relief, quantise, top, options.bands), bits);
    const std::vector<bool> noData = byMetres ? noDataSamples(raster.values) : std::vector<bool>();

    progress.show("filling no-data cells");
    terrain.filledCells = fillNoData(raster.values, raster.width, raster.height);
    terrain.samples = raster.values.size();
    terrain.textureMap.name = rawMapName(path, "_ground.raw");
    if (byMetres) {
        progress.show("placing the ground");
        placeGroundByMetres(raster, noData, options, terrain);
    }
    progress.show("quantising");
    terrain.heightMap = rawSampleBytes(quantisedSamples(raster.values, quantise), bits);
    raster.values = std::vector<float>();

    d.cellsX = raster.width - 1;
    d.cellsZ = raster.height - 1;
    setProportions(d, raster, relief, top, options);
    // Beyond a billion units a float vertex is coarser than a metre and a viewer's
    // clipping distances no longer hold the terrain.
    const double sizes[3] = {d.worldSizeX, d.worldSizeZ, top * d.heightScale};
    if (!std::all_of(sizes, sizes + 3, [](double s) { return std::isfinite(s) && s <= LargestWorldSize; })) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "a terrain of %g x %g units with a relief of %g units is more than a viewer draws (1e9 units)",
                      sizes[0], sizes[1], sizes[2]);
        error = text;
        return false;
    }
    terrain.heightMapName = rawMapName(path, ".raw");
    d.heightMapPath = "data/" + terrain.heightMapName;
    d.heightMapBits = bits;
    d.heightMapSizeX = raster.width;
    d.heightMapSizeZ = raster.height;

    terrain.lowest = relief.lowest;
    terrain.highest = relief.highest;
    terrain.georeferenced = raster.georeferenced;
    terrain.spacingX = raster.spacingX;
    terrain.spacingZ = raster.spacingZ;
    terrain.coordinateSystem = raster.coordinateSystem;
    terrain.ground = {d.cellsX, d.cellsZ, raster.georeferenced, raster.sampleTransform, raster.coordinateSystemWkt};
    d.view = overviewFromSouth(d, top * d.heightScale);
    if (raster.georeferenced) d.georeference = georeferenceOf(d, raster, relief, top);
    if (!raster.georeferenced)
        terrain.notes.push_back("no georeferencing: one world unit per pixel, and a relief of a quarter of the width");
    return true;
}

bool importTerrain(const std::string& path, const std::string& directory, const ImportOptions& options,
                   ImportedTerrain& terrain, std::string& error)
{
    const std::string data = directory + "/data";
    if (fs::exists(data) && !fs::exists(data + "/kvarel.txt")) {
        error = data + " exists and holds no kvarel.txt: it is no data directory to replace";
        return false;
    }
    ProgressLine progress(path);
    if (!convertRaster(path, options, terrain, progress, error)) {
        error = path + ": " + error;
        return false;
    }
    if (!options.drape.image.empty()) {
        if (!drapeImage(options.drape, terrain.ground, terrain.drape, progress, error)) {
            error = options.drape.image + ": " + error;
            return false;
        }
        terrain.description.drape = terrain.drape.tiles;
        terrain.notes.insert(terrain.notes.end(), terrain.drape.notes.begin(), terrain.drape.notes.end());
    }
    progress.show("writing");
    const bool created = !fs::exists(directory);
    if (writeImportedDataSet(data, terrain.heightMapName, terrain.heightMap, terrain.textureMap,
                             descriptionFileText(terrain.description), drapeFiles(terrain.drape), error))
        return true;
    std::error_code ignored;
    if (created) fs::remove_all(directory, ignored);
    return false;
}

std::string importSummary(const std::string& path, const std::string& directory, const ImportedTerrain& t)
{
    const WrittenDescription& d = t.description;
    const char* unit = t.georeferenced ? " m" : "";
    std::string out = path + ": " + std::to_string(d.heightMapSizeX) + " x " + std::to_string(d.heightMapSizeZ) +
                      " samples from " + decimal(t.lowest, 1) + unit + " to " + decimal(t.highest, 1) + unit;
    if (t.filledCells > 0)
        out += ", " + std::to_string(t.filledCells) + " no-data cells filled from their neighbours (" +
               decimal(100.0 * t.filledCells / t.samples, 1) + " %)";
    out += "\n";
    if (t.georeferenced) {
        const double unitMetres =
            std::sqrt(d.cellsX * t.spacingX / d.worldSizeX * (d.cellsZ * t.spacingZ / d.worldSizeZ));
        out += "  cells of " + decimal(t.spacingX, 1) + " x " + decimal(t.spacingZ, 1) + " m (" + t.coordinateSystem +
               "); one world unit is " + decimal(unitMetres, 1) + " m\n";
    }
    const double top = d.heightMapBits == 8 ? 255 : 65535;
    out += "  " + directory + "/data: " + std::to_string(d.heightMapBits) + "-bit heights, " +
           std::to_string(d.cellsX) + " x " + std::to_string(d.cellsZ) + " cells over " + decimal(d.worldSizeX, 1) +
           " x " + decimal(d.worldSizeZ, 1) + " units, relief " + decimal(top * d.heightScale, 2) + " units\n";
    out += t.groundByMetres ? "  ground by elevation and slope in metres" +
                                  std::string(t.textureMap.water ? ", with sea" : "") + " (--ground auto)\n"
                            : std::string("  ground by the shares of the relief (--ground share)\n");
    if (!t.drape.tiles.empty()) out += "  " + drapeSummary(t.drape) + "\n";
    return out;
}
