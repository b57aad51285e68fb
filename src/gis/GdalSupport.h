#pragma once
// Owning handles for GDAL/OGR's C objects, a scope that keeps GDAL's messages off standard error
// while remembering the last one, so that a failure reaches the user in our own words, and the
// operations of the GIS module built on them. Included by the module's sources alone.

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <memory>
#include <string>
#include <vector>

#include "gis/GisModule.h"

namespace ostrel::gdal {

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

// Opens a vector data set for reading. GDAL holds a GeoJSON object (one feature, or a file that is
// one geometry) whole in memory, at about twenty times its text; the largest object it may take is
// set from the memory available so that a huge one is refused rather than exhausting it. When the
// data set does not open, `why` says why in our words where the reason is that limit, else is
// empty (and QuietErrors holds GDAL's message).
DataSet openVector(const std::string& path, std::string* why);

// A fresh folder in the system's temporary folder (TMPDIR or /tmp), removed with everything in it
// when the object goes. GDAL writes its files there, away from the user's folder, so that a
// process killed while GDAL writes leaves nothing where the user looks.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }  // why it could not be made

private:
    std::string path_, error_;
};

// "<path>: cannot create a file in <folder>: <reason>" when the folder of `path` is missing or is
// not a folder, so that nothing is computed for a file that cannot be written; empty otherwise.
std::string missingFolderOf(const std::string& path);

// Copies the finished file `written` to `target` whole or not at all (AtomicFileWriter): the
// target keeps its old contents until the copy is complete. An empty string, or
// "<target>: <reason>".
std::string copyIntoPlace(const std::string& written, const std::string& target);

// The module's operations (GisModule describes them).
bool layerFields(const std::string& path, std::vector<std::string>& names, bool& hasGeometry);
StationsReadResult readPointLayer(const std::string& path, const PointLayerReading& reading);
OverlayReadResult readOverlayLines(const std::string& path, bool toLonLat);
VectorExportResult writeVectorLayers(const StrainEstimates& set, const std::vector<EstimateField>& fields,
                                     const std::string& path);
std::string writeStrainRaster(const StrainEstimates& set, const std::vector<EstimateField>& fields,
                              const std::string& path);

}  // namespace ostrel::gdal
