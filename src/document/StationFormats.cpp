// Changing the station format, the coordinates format and the UTM zone of a document.

#include "document/MyDocument.h"

namespace ostrel {

bool MyDocument::setStationsFormat(int format) {
    bool refused = false;
    if (data_.setFormat(format, &refused)) {
        stationsFormatChanged();
        settingChanged();
    }
    return !refused;
}

void MyDocument::stationsFormatChanged() {
    settings_.resetSliceFor(data_.dimension);
    if (data_.stations.empty()) emit scaleDisplChanged();
}

bool MyDocument::setCoordinatesFormat(const std::string& format) {
    bool refused = false;
    if (data_.setCoordinatesFormat(format, &refused)) settingChanged();
    return !refused;
}

int MyDocument::setUtmZone(int zone) {
    if (data_.setUtmZone(zone)) settingChanged();
    return data_.utmZone;
}

}  // namespace ostrel
