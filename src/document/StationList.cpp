/*
 * Guards changes to a station list's format, coordinates format and UTM zone. Each setter first
 * clears the optional refusal flag and returns whether the stored value changed.
 */
#include "document/StationList.h"

#include "records/UtmZone.h"

namespace ostrel {

namespace {
bool refuse(bool* refused) {
    if (refused) *refused = true;
    return false;
}
}  // namespace

bool StationList::setFormat(int newFormat, bool* refused) {
    if (refused) *refused = false;
    if (newFormat < 0 || newFormat > 9) return refuse(refused);
    // Even formats are 2D and odd ones 3D; for example, format 6 gives 2 and format 7 gives 3.
    const int newDimension = newFormat % 2 == 0 ? 2 : 3;
    // Stations keep their dimension: with stations only formats of the same dimension are offered.
    if (!stations.empty() && newDimension != dimension) return refuse(refused);
    if (newFormat == format) return false;
    format = newFormat;
    dimension = newDimension;
    return true;
}

bool StationList::setCoordinatesFormat(const std::string& newFormat, bool* refused) {
    if (refused) *refused = false;
    if (newFormat != "LL" && newFormat != "UTM" && !newFormat.empty()) return refuse(refused);
    // Even a valid format is refused while stations exist.
    if (!stations.empty()) return refuse(refused);
    if (newFormat == coordinatesFormat) return false;
    coordinatesFormat = newFormat;
    return true;
}

bool StationList::setUtmZone(int zone, bool* refused) {
    if (refused) *refused = false;
    if (!stations.empty()) return refuse(refused);
    if (zone == 0) zone = 30;
    // The zone is checked after 0 is mapped to 30, so 0 is always accepted when there are no
    // stations.
    if (!isSignedUtmZone(zone)) return refuse(refused);
    if (zone == utmZone) return false;
    utmZone = zone;
    return true;
}

}  // namespace ostrel
