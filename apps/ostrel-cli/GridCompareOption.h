#pragma once
// --grid-compare: the grid of --grid-nn and --grid-dw computed both ways and by the Delaunay
// triangles of the stations, compared cell by cell (document/GridComparison.h).

#include <optional>
#include <string>

#include "document/GridComparison.h"
#include "document/Parameters.h"

namespace ostrel {
class MyDocument;
}

namespace ostrel::cli {

// What is wrong with --grid-compare beside these options, or "": it needs --grid-nn and --grid-dw
// of one spacing, and triangulates the stations itself (no --delaunay).
std::string gridCompareProblem(bool delaunay, const std::optional<ParamNearestNeighbor>& nearest,
                               const std::optional<ParamDistWeighted>& weighted);

// Sets the document's grid and triangle parameters, runs the comparison and says on standard
// error which estimates of each method have no result. Returns kExitSuccess, kExitUsage (the
// strain is not 2D) or kExitInputOutput (too few stations, no cell, or no method gives any cell a
// value), having said why.
int runGridCompare(MyDocument& doc, const ParamNearestNeighbor& nearest, const ParamDistWeighted& weighted,
                   std::optional<double> minAngle, bool outline, GridComparison& comparison);

}  // namespace ostrel::cli
