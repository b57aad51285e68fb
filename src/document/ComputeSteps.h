#pragma once
// The computations of a batch run, as the command line and scripts ask for them: the methods read
// from their words ("nn:8:60", "25:8:60", "25:40") and checked, the method set as the document's
// and computed, and what each computation tells its caller (estimates without a result,
// ill-conditioned fits, a product that came out empty) as message lines. Every caller words and
// judges a run alike because they all come from here.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/GisExport.h"
#include "document/GridComparison.h"
#include "document/Parameters.h"

namespace ostrel {

class MyDocument;

// What the computations of a run tell: one line each, "WHAT: what happened" (the caller puts its
// own name before them), and whether a product asked for came out empty.
struct ComputeNotes {
    std::vector<std::string> messages;
    bool failed = false;
};

// The method of strain at stations (and at points): "nn:COUNT:MAXDIST" or "dw:ALPHA". Nothing, and
// why in `problem`, for anything else.
std::optional<ParamStrainAtPoint> strainAtStationsMethod(std::string_view text, std::string* problem);
// The nearest-neighbour grid: "SPACING:COUNT:MAXDIST", all positive, COUNT a whole number.
std::optional<ParamNearestNeighbor> gridNearestNeighborMethod(std::string_view text, std::string* problem);
// The distance-weighted grid: "SPACING:ALPHA", both positive.
std::optional<ParamDistWeighted> gridDistWeightedMethod(std::string_view text, std::string* problem);
// The same checks for methods given as numbers; empty when the method can be used.
std::string strainAtStationsProblem(const ParamStrainAtPoint& method);
std::string gridNearestNeighborProblem(const ParamNearestNeighbor& method);
std::string gridDistWeightedProblem(const ParamDistWeighted& method);
// The smallest angle of the triangles kept, 0 to 60 degrees.
std::string minAngleProblem(double degrees);
// A fit needs at least 3 (2D) or 4 (3D) stations: fewer neighbours can give no estimate. Empty when
// the counts of the nearest-neighbour methods given are enough for the document's dimension.
std::string neighbourCountProblem(const MyDocument& doc, const std::optional<ParamStrainAtPoint>& atStations,
                                  const std::optional<ParamNearestNeighbor>& gridNN);

// The best fit for all adequate stations, or for the selected ones.
void computeBestFitStep(MyDocument& doc, bool selected, ComputeNotes& notes);
// `method` becomes the document's method of strain at a point (the points of the run use it too),
// and strain is computed at every station.
void computeStrainAtStationsStep(MyDocument& doc, const ParamStrainAtPoint& method, ComputeNotes& notes);
// The Delaunay triangles; without `minAngle` no triangle is left out for its shape. `outline`: the
// cells are limited by the document's outline (said when none lies inside).
void computeDelaunayStep(MyDocument& doc, std::optional<double> minAngle, bool outline, ComputeNotes& notes);
void computeGridNearestNeighborStep(MyDocument& doc, const ParamNearestNeighbor& method, bool outline,
                                    ComputeNotes& notes);
void computeGridDistWeightedStep(MyDocument& doc, const ParamDistWeighted& method, bool outline, ComputeNotes& notes);
// What is wrong with a comparison of grid methods (--grid-compare) beside these options, or "": it
// needs a nearest-neighbour and a distance-weighted grid of one spacing, and triangulates the
// stations itself (no --delaunay).
std::string gridCompareProblem(bool delaunay, const std::optional<ParamNearestNeighbor>& nearest,
                               const std::optional<ParamDistWeighted>& weighted);
// Sets the document's grid and triangle parameters (without `minAngle` no triangle is left out for
// its shape) and compares the grid computed by the three methods into `comparison`; the notes say
// which estimates of each method have no result, and a failure when there are too few stations, no
// cell, or no method gives any cell a value. Returns a usage problem, with nothing computed, when
// the strain is not 2D; else "".
std::string computeGridComparisonStep(MyDocument& doc, const ParamNearestNeighbor& nearest,
                                      const ParamDistWeighted& weighted, std::optional<double> minAngle, bool outline,
                                      GridComparison& comparison, ComputeNotes& notes);
// Strain at each point (x east or longitude, y north or latitude, in the data's own coordinates)
// with the document's method, kept with the document's points; each point joins `requests`, with
// or without a result.
void computeStrainAtPointsStep(MyDocument& doc, const std::vector<std::pair<double, double>>& points,
                               EstimateRequests& requests, ComputeNotes& notes);

}  // namespace ostrel
