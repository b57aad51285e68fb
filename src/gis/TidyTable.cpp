#include "gis/TidyTable.h"

#include "engine/TheOperator.h"
#include "gis/EstimateFields.h"
#include "records/NumberText.h"

namespace ostrel {
namespace {

// Names never hold a comma, a quote or a line end, so no field needs quoting; numpy's reader
// does not understand quotes.
std::string plainName(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c == ',' || c == '"' || c == '\n' || c == '\r') c = '_';
    return out;
}

std::string number(std::optional<double> v, bool integer = false) {
    if (!v) return {};
    return integer ? cformat("%.0f", *v) : cformat("%.10g", *v);
}

}  // namespace

std::string tidyTableText(const StrainEstimates& set) {
    const std::vector<EstimateField> fields = estimateFields(set);
    const std::string unit = set.coordinatesFormat == "LL" ? "_deg" : set.coordinatesFormat == "UTM" ? "_m" : "";
    const bool threeD = set.dimension == 3;
    std::string text = "kind,name,x" + unit + ",y" + unit + (threeD ? ",z" : "") + ",lon_deg,lat_deg";
    for (const EstimateField& f : fields) text += "," + f.name;
    text += "\n";
    // Longitudes as files show them, in (-180, 180], also for a network across the antimeridian.
    auto longitude = [](std::optional<double> v) {
        return v ? std::optional<double>(TheOperator::printedLongitude(*v)) : v;
    };
    const bool ll = set.coordinatesFormat == "LL";
    for (const StrainEstimate& e : set.estimates) {
        text += std::string(estimateKindName(e.kind)) + "," + plainName(e.name) + "," +
                number(ll ? longitude(e.position[0]) : e.position[0]) + "," + number(e.position[1]);
        if (threeD) text += "," + number(e.position[2]);
        text += "," + number(longitude(e.lon)) + "," + number(e.lat);
        for (const EstimateField& f : fields) text += "," + number(f.value(e), f.integer);
        text += "\n";
    }
    return text;
}

}  // namespace ostrel
