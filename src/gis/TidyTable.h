#pragma once
// The tidy table of strain estimates: one header line, one comma-separated row per estimate, a
// column per quantity; an estimate without a result keeps its row with empty values. It reads
// as is with pandas.read_csv and numpy.genfromtxt(names=True, delimiter=",").

#include <optional>
#include <string>
#include <vector>

#include "gis/EstimateFields.h"
#include "gis/StrainEstimates.h"

namespace ostrel {

// The columns of the tidy table after the two text columns (kind, name): the position in the
// data's own coordinates (x, y and for 3D strain z, with the unit of LL or UTM data), longitude
// and latitude, then every quantity of the estimates. The text and the script's data frames are
// both made from it, so that their columns and numbers agree.
class TidyTableColumns {
public:
    explicit TidyTableColumns(const StrainEstimates& set);
    const std::vector<std::string>& names() const { return names_; }
    // Columns of whole numbers (station counts, flags), written without decimals.
    bool integer(std::size_t column) const { return integer_[column]; }
    // The numbers of the row of `e`, one per column, absent where the estimate has none. Longitudes
    // are in (-180, 180], as files show them, also for a network across the antimeridian.
    void row(const StrainEstimate& e, std::vector<std::optional<double>>& out) const;
    // The name of the row of `e`: its name with any comma, quote or line end made an underscore.
    static std::string rowName(const StrainEstimate& e);

private:
    std::vector<EstimateField> fields_;
    std::vector<std::string> names_;
    std::vector<bool> integer_;
    bool ll_ = false, threeD_ = false;
};

std::string tidyTableText(const StrainEstimates& set);

}  // namespace ostrel
