/*
 * Builds the comma-separated tidy table of a set of strain estimates. TidyTableColumns works out
 * the columns once in its constructor: position in the data's own coordinates, longitude and
 * latitude, then every estimate field. It records for each column whether it holds whole numbers.
 * tidyTableText writes the header from those names and one row per estimate from
 * TidyTableColumns::row, whose values line up with the names column by column. An absent value
 * becomes an empty field.
 */
#include "gis/TidyTable.h"

#include "engine/TheOperator.h"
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
    // Integer columns print without decimals (a count of 12 gives "12"); other values keep ten
    // significant digits, and an absent value gives an empty field.
    return integer ? cformat("%.0f", *v) : cformat("%.10g", *v);
}

std::optional<double> longitude(std::optional<double> v) {
    // An absent value stays absent; a present one is put into the range files show through
    // TheOperator::printedLongitude.
    return v ? std::optional<double>(TheOperator::printedLongitude(*v)) : v;
}

}  // namespace

TidyTableColumns::TidyTableColumns(const StrainEstimates& set)
    : fields_(estimateFields(set)), ll_(set.coordinatesFormat == "LL"), threeD_(set.dimension == 3) {
    // LL data give x_deg and y_deg, UTM data give x_m and y_m, and any other format gives bare x
    // and y.
    const std::string unit = ll_ ? "_deg" : set.coordinatesFormat == "UTM" ? "_m" : "";
    names_ = {"x" + unit, "y" + unit};
    if (threeD_) names_.push_back("z");
    names_.push_back("lon_deg");
    names_.push_back("lat_deg");
    // Position, longitude and latitude columns are never integer; integer_ then grows in step with
    // names_, so index c describes column c.
    integer_.assign(names_.size(), false);
    for (const EstimateField& f : fields_) {
        names_.push_back(f.name);
        integer_.push_back(f.integer);
    }
}

void TidyTableColumns::row(const StrainEstimate& e, std::vector<std::optional<double>>& out) const {
    out.clear();
    // Only for LL data is x a longitude that needs wrapping; a UTM x is an easting and is kept as
    // is.
    out.push_back(ll_ ? longitude(e.position[0]) : e.position[0]);
    out.push_back(e.position[1]);
    if (threeD_) out.push_back(e.position[2]);
    out.push_back(longitude(e.lon));
    out.push_back(e.lat);
    for (const EstimateField& f : fields_) out.push_back(f.value(e));
}

std::string TidyTableColumns::rowName(const StrainEstimate& e) { return plainName(e.name); }

std::string tidyTableText(const StrainEstimates& set) {
    const TidyTableColumns columns(set);
    std::string text = "kind,name";
    for (const std::string& name : columns.names()) text += "," + name;
    text += "\n";
    std::vector<std::optional<double>> values;
    for (const StrainEstimate& e : set.estimates) {
        text += std::string(estimateKindName(e.kind)) + "," + TidyTableColumns::rowName(e);
        columns.row(e, values);
        // row pushes values in the constructor's column order, so values and names have the same
        // count.
        for (std::size_t c = 0; c < values.size(); ++c) text += "," + number(values[c], columns.integer(c));
        text += "\n";
    }
    return text;
}

}  // namespace ostrel
