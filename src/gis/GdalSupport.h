#pragma once
// Owning handles for GDAL/OGR's C objects and a scope that keeps GDAL's messages off standard
// error while remembering the last one, so that a failure reaches the user in our own words.

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <memory>
#include <string>

namespace ostrel::gdal {

// The extension of a path's file name in lower case, without the dot ("" when it has none).
std::string lowerExtension(const std::string& path);

// Registers every driver once.
void ensureRegistered();

struct CloseDataSet {
    void operator()(GDALDatasetH h) const { GDALClose(h); }
};
struct DestroyFeature {
    void operator()(OGRFeatureH h) const { OGR_F_Destroy(h); }
};
struct DestroyTransformation {
    void operator()(OGRCoordinateTransformationH h) const { OCTDestroyCoordinateTransformation(h); }
};
struct ReleaseReference {
    void operator()(OGRSpatialReferenceH h) const { OSRRelease(h); }
};
struct DestroyGeometry {
    void operator()(OGRGeometryH h) const { OGR_G_DestroyGeometry(h); }
};

using DataSet = std::unique_ptr<std::remove_pointer_t<GDALDatasetH>, CloseDataSet>;
using Feature = std::unique_ptr<std::remove_pointer_t<OGRFeatureH>, DestroyFeature>;
using CoordinateTransformation =
    std::unique_ptr<std::remove_pointer_t<OGRCoordinateTransformationH>, DestroyTransformation>;
using Geometry = std::unique_ptr<std::remove_pointer_t<OGRGeometryH>, DestroyGeometry>;

class SpatialReference : public std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, ReleaseReference> {
public:
    using unique_ptr::unique_ptr;
    // The system of an EPSG code with longitude (easting) first.
    static SpatialReference fromEpsg(int code);
};

// While alive, GDAL's errors and warnings are collected instead of printed.
class QuietErrors {
public:
    QuietErrors();
    ~QuietErrors();
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
    // GDAL's last error message, or `otherwise` when it said nothing.
    std::string lastMessage(const std::string& otherwise) const;
};

}  // namespace ostrel::gdal
