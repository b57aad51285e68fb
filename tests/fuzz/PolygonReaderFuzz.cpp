// Feeds arbitrary bytes to the polygon reader for documents of each coordinates format: it must
// end without a crash, a hang or undefined behaviour, and never return an empty polygon.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "stationfiles/PolygonFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* format : {"LL", "UTM", ""}) {
        const ostrel::PolygonsReadResult r = ostrel::polygonsFromText(bytes, format, -33);
        if (!r.okayToRead && r.reason.empty()) std::abort();
        for (const ostrel::Polygon& p : r.readPolygons) {
            if (p.empty()) std::abort();
        }
    }
    return 0;
}
