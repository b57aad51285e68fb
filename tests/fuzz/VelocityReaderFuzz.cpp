// Feeds arbitrary bytes to the velocity-table readers in every text layout: they must end without a
// crash, a hang or undefined behaviour; a refusal has a reason and no stations, and an accepted
// table gives stations on the globe that the station writer writes and the station reader reads.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VelocityChecks.h"
#include "gis/StationInput.h"
#include "stationfiles/StationFileWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ostrel::recogniseStationLayout("fuzz.txt", bytes);
    ostrel::StationInputOptions options;
    options.unitsPerMetre = 1000;
    for (ostrel::StationLayout layout :
         {ostrel::StationLayout::Psvelo, ostrel::StationLayout::Csv, ostrel::StationLayout::Table}) {
        const ostrel::StationsReadResult read = ostrel::velocityStationsFromText("fuzz.txt", bytes, layout, options);
        if (!ostrel::fuzz::checkVelocityRead(read)) continue;
        const ostrel::StationsText text =
            ostrel::stationsToText(read.readStations, read.stationsFormat, "LL", read.newUtmZone, "i", "LL");
        if (!text.ok) std::abort();
        const ostrel::StationsReadResult again = ostrel::stationsFromText(text.text);
        if (!again.okayToRead || again.readStations.size() != read.readStations.size()) std::abort();
    }
    return 0;
}
