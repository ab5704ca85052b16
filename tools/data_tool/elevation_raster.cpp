#include "elevation_raster.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include <unistd.h>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include "gdal_support.h"
#include "progress_line.h"

namespace {

std::string unitOf(GDALRasterBandH band)
{
    std::string unit = GDALGetRasterUnitType(band);
    for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return unit;
}

bool namesFeet(const std::string& unit)
{
    return unit.find("ft") != std::string::npos || unit.find("foot") != std::string::npos ||
           unit.find("feet") != std::string::npos;
}

bool namesMetres(const std::string& unit)
{
    return unit == "m" || unit.find("metre") != std::string::npos || unit.find("meter") != std::string::npos;
}

// Metres per unit of the band's values: feet are converted, anything else counts as metres.
double metresPerValue(GDALRasterBandH band)
{
    return namesFeet(unitOf(band)) ? 0.3048 : 1.0;
}

// Ground distance in metres between neighbouring pixels along a row (x) and a column (z),
// from the geotransform and a projected or geographic coordinate system. For a
// geographic one the ellipsoid's radii of curvature at the centre latitude of the
// window turn angles into distances. False when the raster has neither, or another kind.
bool pixelSpacing(GDALDatasetH dataset, const RasterRequest& window, double& x, double& z, std::string& name)
{
    double t[6];
    OGRSpatialReferenceH system = GDALGetSpatialRef(dataset);
    if (GDALGetGeoTransform(dataset, t) != CE_None || !system) return false;
    const char* systemName = OSRGetName(system);
    name = systemName ? systemName : "";
    if (OSRIsProjected(system)) {
        const double metres = OSRGetLinearUnits(system, nullptr);
        x = std::hypot(t[1], t[4]) * metres;
        z = std::hypot(t[2], t[5]) * metres;
    } else if (OSRIsGeographic(system)) {
        // The geotransform's x is the longitude and its y the latitude.
        const double radians = OSRGetAngularUnits(system, nullptr);
        const double a = OSRGetSemiMajor(system, nullptr);
        const double inverseFlattening = OSRGetInvFlattening(system, nullptr);
        const double f = inverseFlattening > 0 ? 1 / inverseFlattening : 0;
        const double e2 = f * (2 - f);
        const double column = window.windowX + window.windowWidth / 2.0;
        const double row = window.windowY + window.windowHeight / 2.0;
        const double latitude = (t[3] + t[4] * column + t[5] * row) * radians;
        const double w = 1 - e2 * std::sin(latitude) * std::sin(latitude);
        const double alongMeridian = a * (1 - e2) / std::pow(w, 1.5);        // metres per radian of latitude
        const double alongParallel = a / std::sqrt(w) * std::cos(latitude);  // metres per radian of longitude
        x = std::hypot(t[1] * radians * alongParallel, t[4] * radians * alongMeridian);
        z = std::hypot(t[2] * radians * alongParallel, t[5] * radians * alongMeridian);
    } else {
        return false;
    }
    return std::isfinite(x) && std::isfinite(z) && x > 0 && z > 0;
}

bool hasCoordinateSystem(GDALDatasetH dataset)
{
    double t[6];
    OGRSpatialReferenceH system = GDALGetSpatialRef(dataset);
    return GDALGetGeoTransform(dataset, t) == CE_None && system &&
           (OSRIsProjected(system) || OSRIsGeographic(system));
}

std::string megabytes(double bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
    return text;
}

// What GDAL would need before a single sample arrives: a block of band 1 holds, in a
// pixel-interleaved file, the samples of every band, so a damaged band count in a
// small header asks for gigabytes; it must fit the block cache. A band that GDAL knows
// to be empty (a virtual raster without sources, a sparse file) holds no elevations.
bool checkBand(GDALDatasetH dataset, GDALRasterBandH band, std::string& error)
{
    int blockX = 0, blockY = 0;
    GDALGetBlockSize(band, &blockX, &blockY);
    const char* interleave = GDALGetMetadataItem(dataset, "INTERLEAVE", "IMAGE_STRUCTURE");
    const int bands = GDALGetRasterCount(dataset);
    const bool interleaved = interleave && EQUAL(interleave, "PIXEL") && bands > 1;
    const double blockBytes = double(blockX) * blockY * GDALGetDataTypeSizeBytes(GDALGetRasterDataType(band)) *
                              (interleaved ? bands : 1);
    if (blockBytes > RasterCacheBytes) {
        error = "a block of " + std::to_string(blockX) + " x " + std::to_string(blockY) + " pixels" +
                (interleaved ? " with its " + std::to_string(bands) + " interleaved bands" : std::string()) +
                " needs " + megabytes(blockBytes) + " to read, more than the block cache of " +
                megabytes(RasterCacheBytes);
        return false;
    }
    double percent = 0;
    const int status = GDALGetDataCoverageStatus(band, 0, 0, GDALGetRasterXSize(dataset), GDALGetRasterYSize(dataset),
                                                 0, &percent);
    if (status & GDAL_DATA_COVERAGE_STATUS_EMPTY && !(status & GDAL_DATA_COVERAGE_STATUS_DATA)) {
        error = "band 1 holds no data at all";
        return false;
    }
    return true;
}

bool checkWindow(int width, int height, RasterRequest& request, std::string& error)
{
    if (width < 2 || height < 2) {
        error = "the raster is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels; at least 2 x 2 are needed";
        return false;
    }
    if (request.windowWidth == 0) {
        request.windowX = request.windowY = 0;
        request.windowWidth = width;
        request.windowHeight = height;
    }
    if (request.windowX < 0 || request.windowY < 0 || request.windowWidth < 2 || request.windowHeight < 2 ||
        request.windowX > width - request.windowWidth || request.windowY > height - request.windowHeight) {
        error = "the window " + std::to_string(request.windowX) + " " + std::to_string(request.windowY) + " " +
                std::to_string(request.windowWidth) + " " + std::to_string(request.windowHeight) +
                " does not lie inside the raster's " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels (and needs at least 2 x 2)";
        return false;
    }
    return true;
}

// While reading, the import holds each sample as a float and a sum and count of the
// pixels it gathers (more than the 16-bit height, file bytes and fill mark later), and
// a strip of rows as floats: a size beyond half this machine's memory, like that of a
// damaged header, is refused before anything is allocated. The window before the crop
// is an upper bound of the crop, so the check holds before the first read.
bool checkSamples(const RasterRequest& request, int stripRows, std::string& error)
{
    const int samplesX = request.samplesX ? request.samplesX : request.windowWidth;
    const int samplesZ = request.samplesZ ? request.samplesZ : request.windowHeight;
    if (samplesX > LargestRasterSide || samplesZ > LargestRasterSide) {
        error = std::to_string(samplesX) + " x " + std::to_string(samplesZ) +
                " samples are more than the grid's 65536 a side; use --cells or --window";
        return false;
    }
    const double bytesPerSample = sizeof(float) + sizeof(double) + sizeof(uint32_t);
    const double needed =
        double(samplesX) * samplesZ * bytesPerSample + double(request.windowWidth) * stripRows * sizeof(float);
    const double memory = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGE_SIZE));
    if (memory <= 0 || needed <= memory / 2) return true;
    char text[200];
    std::snprintf(text, sizeof text,
                  "%d x %d samples need about %.1f GB of memory, more than half of this machine's %.1f GB; "
                  "use --cells or --window",
                  samplesX, samplesZ, needed / 1e9, memory / 1e9);
    error = text;
    return false;
}

// Turns the values read from band 1 into metres, NaN for the cells without data: the
// band's no-data value, values that are no finite numbers, and, counted, elevations
// outside the valid range and the usual void marker -9999 of a band that names no
// no-data value.
class ValueMeaning {
public:
    ValueMeaning(GDALRasterBandH band, double lowest, double highest, bool voidMarker)
        : lowest_(lowest), highest_(highest)
    {
        int has = 0;
        const double noData = GDALGetRasterNoDataValue(band, &has);
        hasNoData_ = has && !std::isnan(noData);
        voidMarker_ = voidMarker && !has;
        // The read converts values to float as GDAL does, clamping to the float range.
        noData_ = static_cast<float>(std::max(-double(FLT_MAX), std::min(double(FLT_MAX), noData)));
        int hasScale = 0, hasOffset = 0;
        scale_ = GDALGetRasterScale(band, &hasScale);
        offset_ = GDALGetRasterOffset(band, &hasOffset);
        if (!hasScale) scale_ = 1;
        if (!hasOffset) offset_ = 0;
        metres_ = metresPerValue(band);
    }
    float operator()(float v)
    {
        if (!std::isfinite(v) || (hasNoData_ && v == noData_)) return NAN;
        const double m = (v * scale_ + offset_) * metres_;
        if (m < lowest_ || m > highest_ || (voidMarker_ && v == VoidMarker)) {
            ++outOfRange;
            return NAN;
        }
        return static_cast<float>(m);
    }
    size_t outOfRange = 0;
    bool voidMarker() const { return voidMarker_; }

private:
    static constexpr float VoidMarker = -9999;
    double lowest_, highest_;
    bool hasNoData_, voidMarker_;
    float noData_;
    double scale_ = 1, offset_ = 0, metres_ = 1;
};

// Reads the window's rows a strip at a time, in elevations, and hands each row to `use`.
template <typename Use>
bool readRows(GDALRasterBandH band, const RasterRequest& window, int stripRows, ValueMeaning& meaning,
              ProgressLine& progress, const char* step, std::string& error, Use use)
{
    std::vector<float> strip(static_cast<size_t>(window.windowWidth) * stripRows);
    for (int y = 0; y < window.windowHeight; y += stripRows) {
        progress.show(step, double(y) / window.windowHeight);
        const int rows = std::min(stripRows, window.windowHeight - y);
        if (GDALRasterIO(band, GF_Read, window.windowX, window.windowY + y, window.windowWidth, rows, strip.data(),
                         window.windowWidth, rows, GDT_Float32, 0, 0) != CE_None) {
            const std::string reason = lastGdalMessage();
            error = "cannot read the raster" + (reason.empty() ? std::string() : ": " + reason);
            return false;
        }
        for (int r = 0; r < rows; ++r) {
            float* row = strip.data() + static_cast<size_t>(r) * window.windowWidth;
            for (int x = 0; x < window.windowWidth; ++x) row[x] = meaning(row[x]);
            use(y + r, row);
        }
    }
    return true;
}

// Where a sample's values come from along one axis of n pixels resampled to m samples.
// Fewer samples average the pixels they cover, whole pixels as GDAL's area average
// takes them. More samples interpolate linearly between the two nearest pixels, the
// first and last sample on the first and last pixel: repeated pixels would show as
// steps in the lighting.
struct Taps {
    std::vector<int> first, last;  // averaging: the pixels first ... last - 1
    std::vector<double> weight;    // interpolating: pixel first, and first + 1 with this weight
    bool interpolating = false;
};

Taps tapsFor(int n, int m)
{
    Taps taps;
    taps.interpolating = m > n;
    for (int i = 0; i < m; ++i) {
        if (taps.interpolating) {
            const double u = double(i) * (n - 1) / (m - 1);
            const int k = std::min(static_cast<int>(u), n - 2);
            taps.first.push_back(k);
            taps.weight.push_back(u - k);
        } else {
            taps.first.push_back(static_cast<int>(int64_t(i) * n / m));
            taps.last.push_back(static_cast<int>(int64_t(i + 1) * n / m));
        }
    }
    return taps;
}

// Adds the valid values of a line of pixels to sums and counts per sample; interpolated
// samples add one value, weighted over the neighbours that hold data.
void resampleLine(const Taps& taps, const std::function<float(int)>& pixel, std::vector<double>& sum,
                  std::vector<uint32_t>& count)
{
    for (size_t i = 0; i < sum.size(); ++i) {
        const int k = taps.first[i];
        if (taps.interpolating) {
            const float a = pixel(k), b = pixel(k + 1);
            const double wa = std::isnan(a) ? 0 : 1 - taps.weight[i], wb = std::isnan(b) ? 0 : taps.weight[i];
            if (wa + wb <= 0) continue;
            sum[i] += ((wa > 0 ? wa * a : 0) + (wb > 0 ? wb * b : 0)) / (wa + wb);
            count[i] += 1;
        } else {
            for (int p = k; p < taps.last[i]; ++p) {
                const float v = pixel(p);
                if (std::isnan(v)) continue;
                sum[i] += v;
                count[i] += 1;
            }
        }
    }
}

// The smallest rectangle of pixels that holds every valid one, and their number.
struct Coverage {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // inclusive
    size_t valid = 0;
};

// Widens [low, high] to at least two pixels inside [0, size).
void atLeastTwo(int& low, int& high, int size)
{
    if (high > low) return;
    if (high + 1 < size)
        ++high;
    else
        --low;
}

void mirror(std::vector<float>& values, int width, int height, bool columns, bool rows)
{
    const auto row = [&](int y) { return values.begin() + static_cast<ptrdiff_t>(y) * width; };
    if (columns)
        for (int y = 0; y < height; ++y) std::reverse(row(y), row(y) + width);
    if (rows)
        for (int y = 0; y < height / 2; ++y) std::swap_ranges(row(y), row(y) + width, row(height - 1 - y));
}

// Where samples 0 and 1 of an axis of n pixels resampled to m samples lie, in pixels
// from the window's edge: the centres of the pixels interpolated between, or of those
// averaged.
std::array<double, 2> samplePlacement(int n, int m)
{
    const double step = m > n ? double(n - 1) / (m - 1) : double(n) / m;
    return {m > n ? 0.5 : step / 2, step};
}

// Composes the raster's geotransform with the samples' placement in the window.
std::array<double, 6> sampleTransformOf(const double* t, const RasterRequest& r)
{
    const std::array<double, 2> x = samplePlacement(r.windowWidth, r.samplesX);
    const std::array<double, 2> z = samplePlacement(r.windowHeight, r.samplesZ);
    const double column = r.windowX + x[0], row = r.windowY + z[0];
    return {t[0] + t[1] * column + t[2] * row, t[1] * x[1], t[2] * z[1],
            t[3] + t[4] * column + t[5] * row, t[4] * x[1], t[5] * z[1]};
}

std::string decimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

void moveSampleOrigin(ElevationRaster& raster, double column, double row)
{
    std::array<double, 6>& t = raster.sampleTransform;
    t[0] += t[1] * column + t[2] * row;
    t[3] += t[4] * column + t[5] * row;
}

bool readElevationRaster(const std::string& path, const RasterRequest& asked, ElevationRaster& raster,
                         ProgressLine& progress, std::string& error)
{
    QuietGdal quiet;
    GDALSetCacheMax64(static_cast<GIntBig>(RasterCacheBytes));
    Dataset dataset(GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!dataset.get() || GDALGetRasterCount(dataset.get()) < 1) return openFailure(path, error);
    GDALRasterBandH band = GDALGetRasterBand(dataset.get(), 1);

    RasterRequest request = asked;
    int blockX = 0, blockY = 0;
    GDALGetBlockSize(band, &blockX, &blockY);
    const int stripRows = std::clamp(blockY, 1, 1024);
    if (!checkWindow(GDALGetRasterXSize(dataset.get()), GDALGetRasterYSize(dataset.get()), request, error) ||
        !checkSamples(request, stripRows, error) || !checkBand(dataset.get(), band, error))
        return false;

    const bool georeferenced = hasCoordinateSystem(dataset.get());
    if (!request.validRangeGiven) {
        request.lowestValid = -12000;
        request.highestValid = georeferenced ? 9000 : 65535;
    }
    ValueMeaning meaning(band, request.lowestValid, request.highestValid, !request.validRangeGiven);
    Coverage c;
    const auto cover = [&](int y, const float* row) {
        for (int x = 0; x < request.windowWidth; ++x) {
            if (std::isnan(row[x])) continue;
            ++c.valid;
            c.left = std::min(c.left, x);
            c.right = std::max(c.right, x);
            c.top = std::min(c.top, y);
            c.bottom = y;
        }
    };
    if (!readRows(band, request, stripRows, meaning, progress, "looking for data", error, cover)) return false;
    const size_t outOfRange = meaning.outOfRange;
    if (outOfRange > 0)
        raster.notes.push_back(std::to_string(outOfRange) + " cells " + (meaning.voidMarker() ? "of -9999 or " : "") +
                               "outside " + decimal(request.lowestValid) +
                               " ... " + decimal(request.highestValid) +
                               (georeferenced ? " m" : "") + " taken as no data (--valid-range sets the range)");
    const double cells = double(request.windowWidth) * request.windowHeight;
    if (c.valid == 0) {
        error = "no cell of the raster holds data";
        return false;
    }
    if (c.valid * 100.0 < cells) {
        char text[160];
        std::snprintf(text, sizeof text, "only %.2f %% of the cells hold elevations; at least 1 %% are needed",
                      100 * c.valid / cells);
        error = text;
        return false;
    }
    if (request.crop && (c.right - c.left + 1 < request.windowWidth || c.bottom - c.top + 1 < request.windowHeight)) {
        atLeastTwo(c.left, c.right, request.windowWidth);
        atLeastTwo(c.top, c.bottom, request.windowHeight);
        request.windowX += c.left;
        request.windowY += c.top;
        request.windowWidth = c.right - c.left + 1;
        request.windowHeight = c.bottom - c.top + 1;
        raster.notes.push_back("cropped to the " + std::to_string(request.windowWidth) + " x " +
                               std::to_string(request.windowHeight) + " pixels at " +
                               std::to_string(request.windowX) + ", " + std::to_string(request.windowY) +
                               " that hold data (--no-crop keeps the whole extent)");
    }
    if (request.samplesX == 0) {
        request.samplesX = request.windowWidth;
        request.samplesZ = request.windowHeight;
    }

    double pixelX = 1, pixelZ = 1;
    raster.georeferenced = pixelSpacing(dataset.get(), request, pixelX, pixelZ, raster.coordinateSystem);
    if (!raster.georeferenced) pixelX = pixelZ = 1;
    const std::string unit = unitOf(band);
    raster.metres = raster.georeferenced || namesMetres(unit) || namesFeet(unit);
    const auto spacing = [](double pixel, int pixels, int samples) {
        return samples > pixels ? pixel * (pixels - 1) / (samples - 1) : pixel * pixels / samples;
    };
    raster.spacingX = spacing(pixelX, request.windowWidth, request.samplesX);
    raster.spacingZ = spacing(pixelZ, request.windowHeight, request.samplesZ);

    raster.width = request.samplesX;
    raster.height = request.samplesZ;
    const size_t samples = static_cast<size_t>(raster.width) * raster.height;
    const Taps alongX = tapsFor(request.windowWidth, raster.width);
    const Taps alongZ = tapsFor(request.windowHeight, raster.height);
    // Averaged rows gather sums and counts as the pixel rows pass; interpolated ones
    // need the pixel rows resampled along x first, which are fewer than the samples.
    // Without resampling the rows are the samples.
    const bool resampling = raster.width != request.windowWidth || raster.height != request.windowHeight;
    std::vector<double> sum;
    std::vector<uint32_t> count;
    try {
        raster.values.assign(samples, NAN);
        const size_t gathered = !resampling           ? 0
                                : alongZ.interpolating ? size_t(request.windowHeight) * raster.width
                                                       : samples;
        sum.assign(gathered, 0);
        count.assign(gathered, 0);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for " + std::to_string(raster.width) + " x " + std::to_string(raster.height) +
                " samples; use --cells or --window";
        return false;
    }
    std::vector<double> rowSum(raster.width);
    std::vector<uint32_t> rowCount(raster.width);
    size_t z = 0;  // averaging: the sample row of the pixel row
    const auto gather = [&](int y, const float* row) {
        if (!resampling) {
            std::copy_n(row, raster.width, raster.values.begin() + ptrdiff_t(y) * raster.width);
            return;
        }
        std::fill(rowSum.begin(), rowSum.end(), 0);
        std::fill(rowCount.begin(), rowCount.end(), 0);
        resampleLine(alongX, [&](int x) { return row[x]; }, rowSum, rowCount);
        while (!alongZ.interpolating && alongZ.last[z] <= y) ++z;
        const size_t j = alongZ.interpolating ? size_t(y) : z;
        for (int x = 0; x < raster.width; ++x) {
            sum[j * raster.width + x] += rowSum[x];
            count[j * raster.width + x] += rowCount[x];
        }
    };
    if (!readRows(band, request, stripRows, meaning, progress, "reading", error, gather)) return false;
    if (resampling && alongZ.interpolating) {
        // The rows resampled along x, as means, interpolated between rows.
        for (size_t k = 0; k < sum.size(); ++k) sum[k] = count[k] > 0 ? sum[k] / count[k] : NAN;
        for (int x = 0; x < raster.width; ++x) {
            std::vector<double> columnSum(raster.height, 0);
            std::vector<uint32_t> columnCount(raster.height, 0);
            resampleLine(alongZ, [&](int y) { return float(sum[size_t(y) * raster.width + x]); }, columnSum,
                         columnCount);
            for (int j = 0; j < raster.height; ++j)
                if (columnCount[j] > 0) raster.values[size_t(j) * raster.width + x] = float(columnSum[j]);
        }
    } else if (resampling) {
        for (size_t k = 0; k < samples; ++k)
            if (count[k] > 0) raster.values[k] = static_cast<float>(sum[k] / count[k]);
    }

    // Row 0 is to be the northern edge and column 0 the western one, whatever the
    // signs of the geotransform's steps.
    double t[6];
    const bool transformed = GDALGetGeoTransform(dataset.get(), t) == CE_None;
    if (raster.georeferenced) {
        raster.sampleTransform = sampleTransformOf(t, request);
        raster.coordinateSystemWkt = wktOf(GDALGetSpatialRef(dataset.get()));
        raster.coordinateSystemId = coordinateSystemId(GDALGetSpatialRef(dataset.get()));
    }
    if (transformed && (t[1] < 0 || t[5] > 0)) {
        mirror(raster.values, raster.width, raster.height, t[1] < 0, t[5] > 0);
        moveSampleOrigin(raster, t[1] < 0 ? raster.width - 1 : 0, t[5] > 0 ? raster.height - 1 : 0);
        std::array<double, 6>& s = raster.sampleTransform;
        if (t[1] < 0) {
            s[1] = -s[1];
            s[4] = -s[4];
        }
        if (t[5] > 0) {
            s[2] = -s[2];
            s[5] = -s[5];
        }
        raster.notes.push_back(std::string("its ") + (t[5] > 0 ? "rows run from south to north" : "") +
                               (t[1] < 0 && t[5] > 0 ? " and its " : "") +
                               (t[1] < 0 ? "columns from east to west" : "") + ": turned north up");
    }
    return true;
}
