// What every reader of rasters through GDAL shares: GDAL's messages kept off standard
// error, datasets closed with their owner, coordinate systems as WKT and in one word,
// and the one-line reasons of a failed open.
#pragma once

#include <string>

#include <gdal.h>
#include <ogr_srs_api.h>

// GDAL's own messages would reach standard error as lines of their own; the last one
// becomes part of ours instead.
class QuietGdal {
public:
    QuietGdal();
    ~QuietGdal();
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

// The coordinate system as WKT; empty when GDAL cannot write it.
std::string wktOf(OGRSpatialReferenceH system);

// The coordinate system in one word: "EPSG:32632" when GDAL knows its EPSG code, else
// its name with '_' for the blanks.
std::string coordinateSystemId(OGRSpatialReferenceH system);

// GDAL's last message on one line.
std::string lastGdalMessage();

// Always false; the reason why the file did not open as a raster: it cannot be opened
// at all, or GDAL reads no raster in it.
bool openFailure(const std::string& path, std::string& error);
