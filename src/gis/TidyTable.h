#pragma once
// The tidy table of strain estimates: one header line, one comma-separated row per estimate, a
// column per quantity; an estimate without a result keeps its row with empty values. It reads
// as is with pandas.read_csv and numpy.genfromtxt(names=True, delimiter=",").

#include <string>

#include "gis/StrainEstimates.h"

namespace ostrel {

std::string tidyTableText(const StrainEstimates& set);

}  // namespace ostrel
