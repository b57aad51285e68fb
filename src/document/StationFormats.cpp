// Changing the station format, the coordinates format and the UTM zone of a document.

#include "document/MyDocument.h"

namespace ostrel {

bool MyDocument::setStationsFormat(int format) {
    if (format < 0 || format > 9) return false;
    const int newDimension = format % 2 == 0 ? 2 : 3;
    // Stations keep their dimension: with stations only formats of the same dimension are offered.
    if (!stations_.empty() && newDimension != dimension_) return false;
    if (format == stationsFormat_) return true;
    stationsFormat_ = format;
    dimension_ = newDimension;
    stationsFormatChanged();
    settingChanged();
    return true;
}

void MyDocument::stationsFormatChanged() {
    if (dimension_ == 2) {
        slice3D_ = "XY";
        datum3D_ = 0.0;
        width3D_ = 1.0;
        altSlice_ = false;
        xSlice_ = ySlice_ = zSlice_ = 0.0;
        strikeSlice_ = 90.0;
        dipSlice_ = 0.0;
        widthAltSlice_ = 1.0;
    } else if (slice3D_ == "avgZ") {
        datum3D_ = 0.0;
        width3D_ = 1.0;
    }
    if (stations_.empty()) emit scaleDisplChanged();
}

bool MyDocument::setCoordinatesFormat(const std::string& format) {
    if (format != "LL" && format != "UTM" && !format.empty()) return false;
    // The coordinates of present stations cannot be reinterpreted.
    if (!stations_.empty()) return false;
    if (format == coordinatesFormat_) return true;
    coordinatesFormat_ = format;
    settingChanged();
    return true;
}

int MyDocument::setUtmZone(int zone) {
    if (!stations_.empty()) return utmZone_;
    if (zone > -1 && zone < 1) zone = 30;
    if (zone < -60 || zone > 60) return utmZone_;
    if (zone != utmZone_) {
        utmZone_ = zone;
        settingChanged();
    }
    return utmZone_;
}

}  // namespace ostrel
