#pragma once
// The interface between the GIS layer and its GDAL half. Everything that opens or writes a file
// through GDAL/OGR is built into a module, ostrel-gis.so, that the programs load the first time a
// GIS file is read or written, so that jobs with text files alone never map GDAL and the many
// libraries it brings (start-up then takes a fraction of the time). The module knows nothing of
// Ostrel beyond the records passed here: what needs the rest of the layer (choosing columns,
// making stations, the quantities of an estimate) is handed to it by the caller.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gis/EstimateFields.h"
#include "gis/OverlayLines.h"
#include "gis/StrainEstimates.h"
#include "gis/VectorLayers.h"
#include "gis/VelocityColumns.h"
#include "stationfiles/StationFileReader.h"

namespace ostrel {

// What reading a point layer into stations needs of the caller.
struct PointLayerReading {
    // The column of each quantity among the layer's field names; positions are needed when the
    // layer has no point geometry. Nothing, and the reason in `problem`, when the fields lack one.
    std::function<std::optional<VelocityColumnIndexes>(const std::vector<std::string>& names, bool needPosition,
                                                       std::string* problem)>
        columns;
    // The station of one feature (`rowNumber` counts from 1), or nothing and the reason.
    std::function<std::optional<Station>(const VelocityRow& row, std::size_t rowNumber, std::string* problem)> station;
    // Positions come from the lon and lat fields even where the features have point geometries.
    bool positionsFromFields = false;
};

// The operations of the module. Errors come back in the results, in the form "<path>: reason".
class GisModule {
public:
    virtual ~GisModule() = default;
    // The field names of the first layer of a vector data set and whether it has a geometry; false
    // when GDAL cannot open it or it has no layer.
    virtual bool layerFields(const std::string& path, std::vector<std::string>& names, bool& hasGeometry) const = 0;
    // The stations of the first layer of a vector data set (longitude and latitude on WGS 84).
    virtual StationsReadResult readPointLayer(const std::string& path, const PointLayerReading& reading) const = 0;
    virtual OverlayReadResult readOverlayLines(const std::string& path, bool toLonLat) const = 0;
    // The estimates of `set` with the quantities `fields` (estimateFields(set)).
    virtual VectorExportResult writeVectorLayers(const StrainEstimates& set, const std::vector<EstimateField>& fields,
                                                 const std::string& path) const = 0;
    virtual std::string writeStrainRaster(const StrainEstimates& set, const std::vector<EstimateField>& fields,
                                          const std::string& path) const = 0;
};

// The module's file name and the C function it exports, which returns its operations when the
// caller was built against the same interface (`interfaceKey`), else nullptr.
inline constexpr const char* kGisModuleFile = "ostrel-gis.so";
inline constexpr const char* kGisModuleEntry = "ostrelGisModule";
using GisModuleEntry = const GisModule* (*)(const char* interfaceKey);

// Tells a module built from other sources from ours: the interface's revision and the sizes of
// the records that cross it, which change with their fields. Inline, so that the module and its
// caller each compute it from the headers they were built with.
inline std::string gisModuleInterfaceKey() {
    return "1:" + std::to_string(sizeof(StationsReadResult)) + ":" + std::to_string(sizeof(Station)) + ":" +
           std::to_string(sizeof(VelocityRow)) + ":" + std::to_string(sizeof(PointLayerReading)) + ":" +
           std::to_string(sizeof(OverlayReadResult)) + ":" + std::to_string(sizeof(VectorExportResult)) + ":" +
           std::to_string(sizeof(StrainEstimates)) + ":" + std::to_string(sizeof(StrainEstimate)) + ":" +
           std::to_string(sizeof(EstimateStation)) + ":" + std::to_string(sizeof(EstimateField));
}

// The module's operations, loading it on the first call: from $OSTREL_GIS_MODULE when set, else
// beside the executable, in the install tree's library folder (lib/ostrel beside bin), or, for
// programs run from the build tree, where the build put it. Nothing, and in `error` a message
// naming the module's path and why it could not be loaded, when none loads. Thread-safe; a module
// that failed to load is not tried again.
const GisModule* gisModule(std::string* error);

// For a caller that is no program of Ostrel's own (the Python module, loaded by the interpreter):
// the places to look for the module instead of those beside the executable, in order. Takes effect
// when called before the module is first needed; $OSTREL_GIS_MODULE still comes first.
void setGisModuleSearchPaths(std::vector<std::string> paths);

}  // namespace ostrel
