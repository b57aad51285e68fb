// Feeds arbitrary bytes to the velocity-table readers with a column mapping and a unit chosen by
// the input itself: its first line is the mapping as a user types it ("name=site,lon=Lon,..."),
// its second line the unit, and the rest the table. The mapping's parser and the readers must end
// without a crash, a hang or undefined behaviour; a refused mapping or table has a reason, and an
// accepted table gives named stations on the globe with finite velocities.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "VelocityChecks.h"
#include "gis/StationInput.h"

namespace {

std::string_view takeLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view mapping = takeLine(rest);
    const std::string_view unit = takeLine(rest);

    ostrel::StationInputOptions options;
    std::string problem;
    const auto columns = ostrel::parseColumnChoice(mapping, &problem);
    if (!columns) {
        if (problem.empty()) std::abort();
        return 0;
    }
    options.columns = *columns;
    options.unitsPerMetre = ostrel::unitsPerMetreForName(unit);
    for (ostrel::StationLayout layout : {ostrel::StationLayout::Csv, ostrel::StationLayout::Table})
        ostrel::fuzz::checkVelocityRead(ostrel::velocityStationsFromText("fuzz.csv", rest, layout, options));
    return 0;
}
