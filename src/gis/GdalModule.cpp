// The entry point of the GIS module (ostrel-gis.so): its operations over GDAL/OGR, handed to a
// caller built against the same interface.

#include "gis/GdalSupport.h"

namespace ostrel {
namespace {

class GdalOperations final : public GisModule {
public:
    bool layerFields(const std::string& path, std::vector<std::string>& names, bool& hasGeometry) const override {
        return gdal::layerFields(path, names, hasGeometry);
    }
    StationsReadResult readPointLayer(const std::string& path, const PointLayerReading& reading) const override {
        return gdal::readPointLayer(path, reading);
    }
    OverlayReadResult readOverlayLines(const std::string& path, bool toLonLat) const override {
        return gdal::readOverlayLines(path, toLonLat);
    }
    VectorExportResult writeVectorLayers(const StrainEstimates& set, const std::vector<EstimateField>& fields,
                                         const std::string& path) const override {
        return gdal::writeVectorLayers(set, fields, path);
    }
    std::string writeStrainRaster(const StrainEstimates& set, const std::vector<EstimateField>& fields,
                                  const std::string& path) const override {
        return gdal::writeStrainRaster(set, fields, path);
    }
};

}  // namespace
}  // namespace ostrel

// The one symbol the module exports (the rest is built with hidden visibility).
extern "C" __attribute__((visibility("default"))) const ostrel::GisModule* ostrelGisModule(const char* interfaceKey) {
    static const ostrel::GdalOperations operations;
    if (!interfaceKey || ostrel::gisModuleInterfaceKey() != interfaceKey) return nullptr;
    return &operations;
}
