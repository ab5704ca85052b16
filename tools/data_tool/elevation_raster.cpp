#include "elevation_raster.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include <unistd.h>

#include <cpl_error.h>
#include <gdal.h>
#include <gdal_vrt.h>
#include <ogr_srs_api.h>

#include "progress_line.h"

namespace {

// GDAL's own messages would reach standard error as lines of their own; the last one
// becomes part of ours instead.
class QuietGdal {
public:
    QuietGdal()
    {
        GDALAllRegister();
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;
};

class Dataset {
public:
    explicit Dataset(GDALDatasetH handle) : handle_(handle) {}
    ~Dataset()
    {
        if (handle_) GDALClose(handle_);
    }
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;
    GDALDatasetH get() const { return handle_; }

private:
    GDALDatasetH handle_;
};

std::string lastGdalMessage()
{
    std::string message = CPLGetLastErrorMsg();
    std::replace(message.begin(), message.end(), '\n', ' ');
    return message;
}

bool openFailure(const std::string& path, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    std::fclose(file);
    const std::string reason = lastGdalMessage();
    error = "not a raster that GDAL reads";
    if (!reason.empty() && reason.find("not recognized") == std::string::npos) error += " (" + reason + ")";
    return false;
}

// Metres per unit of the band's values: feet are converted, anything else counts as metres.
double metresPerValue(GDALRasterBandH band)
{
    std::string unit = GDALGetRasterUnitType(band);
    for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool feet = unit.find("ft") != std::string::npos || unit.find("foot") != std::string::npos ||
                unit.find("feet") != std::string::npos;
    return feet ? 0.3048 : 1.0;
}

// Ground distance in metres between neighbouring pixels along a row (x) and a column (z),
// from the geotransform and a projected or geographic coordinate system. For a
// geographic one the ellipsoid's radii of curvature at the raster's centre latitude
// turn angles into distances. False when the raster has neither, or another kind.
bool pixelSpacing(GDALDatasetH dataset, double& x, double& z, std::string& name)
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
        const int width = GDALGetRasterXSize(dataset), height = GDALGetRasterYSize(dataset);
        const double latitude = (t[3] + t[4] * width / 2 + t[5] * height / 2) * radians;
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

bool checkRequest(int width, int height, RasterRequest& request, std::string& error)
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
    if (request.samplesX == 0) {
        request.samplesX = request.windowWidth;
        request.samplesZ = request.windowHeight;
    }
    if (request.samplesX > LargestRasterSide || request.samplesZ > LargestRasterSide) {
        error = std::to_string(request.samplesX) + " x " + std::to_string(request.samplesZ) +
                " samples are more than the grid's 65536 a side; use --cells or --window";
        return false;
    }
    return true;
}

// The import holds each sample as a float, as a 16-bit height, as its bytes in the
// file to write and as a mark of the no-data fill: a size beyond half this machine's
// memory, like that of a damaged header, is refused before anything is allocated.
bool checkMemory(const RasterRequest& request, std::string& error)
{
    const double bytesPerSample = 9;
    const double needed = double(request.samplesX) * request.samplesZ * bytesPerSample;
    const double memory = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGE_SIZE));
    if (memory <= 0 || needed <= memory / 2) return true;
    char text[200];
    std::snprintf(text, sizeof text,
                  "%d x %d samples need about %.1f GB of memory, more than half of this machine's %.1f GB; "
                  "use --cells or --window",
                  request.samplesX, request.samplesZ, needed / 1e9, memory / 1e9);
    error = text;
    return false;
}

// GDAL averages in the band's own type, so the means of a whole-number band would be
// rounded. A virtual Float32 copy of the band averages in floating point; it names NaN
// its no-data value and maps the band's own no-data value to NaN, so that cells
// without data, NaN ones included, stay out of the means.
GDALDatasetH floatingCopy(GDALRasterBandH band, int width, int height)
{
    VRTDatasetH copy = VRTCreate(width, height);
    if (!copy) return nullptr;
    if (GDALAddBand(copy, GDT_Float32, nullptr) != CE_None) {
        GDALClose(copy);
        return nullptr;
    }
    VRTSourcedRasterBandH target = GDALGetRasterBand(copy, 1);
    GDALSetRasterNoDataValue(target, std::numeric_limits<double>::quiet_NaN());
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    if (VRTAddComplexSource(target, band, 0, 0, width, height, 0, 0, width, height, 0, 1,
                            hasNoData ? noData : VRT_NODATA_UNSET) != CE_None) {
        GDALClose(copy);
        return nullptr;
    }
    return copy;
}

// No-data cells (by the no-data value of the band read) and values that are no finite
// numbers become NaN; the rest are turned into metres by the raster band's scale,
// offset and unit.
void markAndScale(std::vector<float>& values, GDALRasterBandH readBand, GDALRasterBandH band)
{
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(readBand, &hasNoData);
    // The read converts values to float as GDAL does, clamping to the float range.
    const float noDataAsRead = static_cast<float>(std::max(-double(FLT_MAX), std::min(double(FLT_MAX), noData)));
    int hasScale = 0, hasOffset = 0;
    const double scale = GDALGetRasterScale(band, &hasScale);
    const double offset = GDALGetRasterOffset(band, &hasOffset);
    const double metres = metresPerValue(band);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float& v : values) {
        if (!std::isfinite(v) || (hasNoData && !std::isnan(noData) && v == noDataAsRead))
            v = nan;
        else
            v = static_cast<float>((v * (hasScale ? scale : 1.0) + (hasOffset ? offset : 0.0)) * metres);
    }
}

}  // namespace

bool readElevationRaster(const std::string& path, const RasterRequest& asked, ElevationRaster& raster,
                         ProgressLine& progress, std::string& error)
{
    QuietGdal quiet;
    Dataset dataset(GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!dataset.get() || GDALGetRasterCount(dataset.get()) < 1) return openFailure(path, error);

    RasterRequest request = asked;
    if (!checkRequest(GDALGetRasterXSize(dataset.get()), GDALGetRasterYSize(dataset.get()), request, error) ||
        !checkMemory(request, error))
        return false;

    double pixelX = 1, pixelZ = 1;
    raster.georeferenced = pixelSpacing(dataset.get(), pixelX, pixelZ, raster.coordinateSystem);
    if (!raster.georeferenced) pixelX = pixelZ = 1;
    raster.spacingX = pixelX * request.windowWidth / request.samplesX;
    raster.spacingZ = pixelZ * request.windowHeight / request.samplesZ;

    GDALRasterBandH band = GDALGetRasterBand(dataset.get(), 1);
    const bool averaging = request.samplesX != request.windowWidth || request.samplesZ != request.windowHeight;
    Dataset floating(
        averaging ? floatingCopy(band, GDALGetRasterXSize(dataset.get()), GDALGetRasterYSize(dataset.get())) : nullptr);
    if (averaging && !floating.get()) {
        error = "cannot average the raster: " + lastGdalMessage();
        return false;
    }
    GDALRasterBandH source = averaging ? GDALGetRasterBand(floating.get(), 1) : band;

    raster.width = request.samplesX;
    raster.height = request.samplesZ;
    try {
        raster.values.assign(static_cast<size_t>(raster.width) * raster.height, 0.0f);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for " + std::to_string(raster.width) + " x " + std::to_string(raster.height) +
                " samples; use --cells or --window";
        return false;
    }
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = GRIORA_Average;
    extra.pfnProgress = ProgressLine::gdalProgress;
    extra.pProgressData = &progress;
    if (GDALRasterIOEx(source, GF_Read, request.windowX, request.windowY, request.windowWidth, request.windowHeight,
                       raster.values.data(), raster.width, raster.height, GDT_Float32, 0, 0, &extra) != CE_None) {
        const std::string reason = lastGdalMessage();
        error = "cannot read the raster" + (reason.empty() ? std::string() : ": " + reason);
        return false;
    }
    markAndScale(raster.values, source, band);
    return true;
}
