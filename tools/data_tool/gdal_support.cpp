/*
 * Keeps GDAL's error messages for the caller's own reasons and turns its coordinate systems into
 * strings. A QuietGdal has to exist before a file is opened, since it registers the drivers and
 * clears the last message, which openFailure later picks up through lastGdalMessage.
 */
#include "gdal_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <cpl_conv.h>
#include <cpl_error.h>

QuietGdal::QuietGdal()
{
    GDALAllRegister();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
}

QuietGdal::~QuietGdal()
{
    CPLPopErrorHandler();
}

std::string lastGdalMessage()
{
    std::string message = CPLGetLastErrorMsg();
    std::replace(message.begin(), message.end(), '\n', ' ');
    return message;
}

bool openFailure(const std::string& path, std::string& error)
{
    // A plain open first tells a missing or unreadable file, explained by errno, from one GDAL
    // cannot interpret.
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

std::string wktOf(OGRSpatialReferenceH system)
{
    char* text = nullptr;
    OSRExportToWkt(system, &text);
    std::string wkt = text ? text : "";
    // GDAL allocated the text, so it is freed with CPLFree, after the copy.
    CPLFree(text);
    return wkt;
}

std::string coordinateSystemId(OGRSpatialReferenceH system)
{
    const char* authority = OSRGetAuthorityName(system, nullptr);
    const char* code = OSRGetAuthorityCode(system, nullptr);
    // Codes of other authorities fall through to the name.
    if (authority && code && EQUAL(authority, "EPSG")) return std::string("EPSG:") + code;
    const char* name = OSRGetName(system);
    std::string id = name ? name : "";
    std::replace(id.begin(), id.end(), ' ', '_');
    return id;
}
