// Feeds arbitrary bytes to the station reader: it must end without a crash, a hang or undefined
// behaviour; an accepted file must write back and read again, and deriving every station's
// quantities must be harmless in every coordinates format.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "stationfiles/DisplacementDerivations.h"
#include "stationfiles/StationFileReader.h"
#include "stationfiles/StationFileWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ostrel::StationsReadResult read = ostrel::stationsFromText(bytes);
    if (!read.okayToRead) {
        if (read.reason.empty() || !read.readStations.empty()) std::abort();
        return 0;
    }
    const std::string& coordinates = read.newCoordinatesFormat;
    const ostrel::StationsText text =
        ostrel::stationsToText(read.readStations, read.stationsFormat, coordinates, read.newUtmZone, "i", coordinates);
    if (!text.ok) std::abort();
    const ostrel::StationsReadResult again = ostrel::stationsFromText(text.text);
    if (!again.okayToRead || again.stationsFormat != read.stationsFormat ||
        again.readStations.size() > read.readStations.size()) {
        std::abort();
    }
    for (const char* format : {"LL", "UTM", ""}) {
        for (ostrel::Station s : read.readStations) {
            ostrel::operateInStation(s, read.stationsFormat, format);
            ostrel::operateInStation(s, "x1i", read.stationsFormat, format);
        }
    }
    return 0;
}
