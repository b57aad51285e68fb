// Feeds arbitrary bytes, as a file, to the overlay reader (through the GIS module, as the programs
// read an overlay): it must end without a crash, a hang or undefined behaviour; a refusal names the
// file, and accepted lines hold finite coordinates, longitudes and latitudes on the globe when
// asked for them, and no more vertices than the reader's limit.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gis/OverlayLines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/ostrel-fuzz-overlay-" + std::to_string(::getpid()) + ".geojson";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    for (bool toLonLat : {true, false}) {
        const ostrel::OverlayReadResult r = ostrel::readOverlayLines(path, toLonLat);
        if (!r.ok) {
            if (r.error.rfind(path, 0) != 0) std::abort();
            continue;
        }
        std::size_t vertices = 0;
        for (const ostrel::OverlayPart& part : r.parts)
            for (const auto& line : part.lines)
                for (const auto& [x, y] : line) {
                    ++vertices;
                    if (!std::isfinite(x) || !std::isfinite(y)) std::abort();
                    if (part.lonLat && (std::fabs(x) > 540 || std::fabs(y) > 90.000001)) std::abort();
                }
        if (vertices > ostrel::kMaxOverlayVertices) std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
