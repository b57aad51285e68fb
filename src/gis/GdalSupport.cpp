#include "gis/GdalSupport.h"

#include <mutex>

namespace ostrel::gdal {

void ensureRegistered() {
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

SpatialReference SpatialReference::fromEpsg(int code) {
    SpatialReference srs(OSRNewSpatialReference(nullptr));
    OSRImportFromEPSG(srs.get(), code);
    OSRSetAxisMappingStrategy(srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

QuietErrors::QuietErrors() {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
}

QuietErrors::~QuietErrors() { CPLPopErrorHandler(); }

std::string QuietErrors::lastMessage(const std::string& otherwise) const {
    const char* message = CPLGetLastErrorMsg();
    return message && *message ? std::string(message) : otherwise;
}

}  // namespace ostrel::gdal
