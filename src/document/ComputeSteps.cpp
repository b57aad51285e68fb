/*
 * Parses the colon-separated method words of a batch run into parameter structs, checks them,
 * writes them into the document's settings and runs each computation. It then turns what the
 * document reports into ComputeNotes lines. Every parser reads its numbers through `numbers` and
 * ends in the matching `...Problem` check, so a refusal is worded the same whether the method came
 * as text or as numbers. Each step reads the document's current parameters, overrides only the
 * fields the run supplies, sets them back and computes, so the other settings survive. The helpers
 * `estimates`, `cells` and `tooFew` set `failed` when a product that was asked for comes out
 * empty.
 */
#include "document/ComputeSteps.h"

#include <algorithm>
#include <cmath>

#include "document/MyDocument.h"
#include "records/NumberText.h"

namespace ostrel {
namespace {

// Numbers separated by ':' that must all be present and complete.
std::optional<std::vector<double>> numbers(const std::vector<std::string_view>& items) {
    std::vector<double> out;
    for (std::string_view item : items) {
        // An item counts only if its leading number covers all of it, so "8x" and the empty last
        // item of "nn:8:" both reject the whole list.
        if (item.empty() || leadingNumberLength(item) != item.size()) return std::nullopt;
        const std::optional<double> x = leadingNumber(item);  // nothing beyond the range of double
        if (!x) return std::nullopt;
        out.push_back(*x);
    }
    return out;
}

// A whole count from 1 to 1e9, so that the later int conversion stays in range; 8 passes, while
// 8.5 and 0 fail.
bool wholeCount(double v) { return v >= 1 && v == std::floor(v) && v <= 1e9; }

void addFaults(const std::string& what, const EstimateFaults& faults, ComputeNotes& notes) {
    // No-result text is reported as it stands, while ill-conditioned text is marked as a warning;
    // empty texts add no line.
    if (const std::string text = faults.noResultText(); !text.empty()) notes.messages.push_back(what + ": " + text);
    if (const std::string text = faults.illConditionedText(); !text.empty())
        notes.messages.push_back(what + ": warning: " + text);
}

void tooFew(const MyDocument& doc, const std::string& what, ComputeNotes& notes) {
    notes.messages.push_back(what + ": too few adequate stations (" + std::to_string(doc.adeqStationsForPlot().size()) +
                             ", at least " + (doc.computationDimension() == 3 ? "4" : "3") + " needed)");
    notes.failed = true;
}

// The faults of a computation; a product without any result is a failure of the run.
void estimates(const MyDocument& doc, const std::string& what, MyDocument::Estimates which, std::size_t results,
               ComputeNotes& notes) {
    const EstimateFaults& f = doc.estimateFaults(which);
    addFaults(what, f, notes);
    // The run fails only when there is no result and at least one estimate failed; an empty
    // product without failed estimates is left for the caller to explain.
    if (results == 0 && f.failed.count() > 0) notes.failed = true;
}

void cells(const MyDocument& doc, KindOfCells kind, const std::string& what, bool outline, ComputeNotes& notes) {
    // A kind other than the one asked for means the driver made no cells of this kind, which is
    // reported as too few stations.
    if (doc.kindOfCells() != kind) return tooFew(doc, what, notes);
    std::size_t withStrain = 0;
    // Cells without a strain value count as cells but not as results.
    for (const Cell& cell : doc.cells()) withStrain += cell.strain.has_value();
    estimates(doc, what, MyDocument::Estimates::cells, withStrain, notes);
    if (doc.cells().empty()) {
        notes.messages.push_back(what + (outline ? ": no cell lies inside the outline" : ": no cell"));
        notes.failed = true;
    } else if (withStrain == 0) {
        notes.messages.push_back(what + ": no cell has a result");
        notes.failed = true;
    }
}

}  // namespace

std::string strainAtStationsProblem(const ParamStrainAtPoint& p) {
    const bool nn = p.method == ParamStrainAtPoint::kNearestNeighbours && p.neighbours >= 1 && p.distance > 0;
    const bool dw = p.method == ParamStrainAtPoint::kDistanceWeighted && p.distance > 0;
    // A method is usable when nn has at least one neighbour and a positive distance, or dw has a
    // positive alpha.
    return nn || dw ? std::string() : "--at-stations takes nn:COUNT:MAXDIST or dw:ALPHA";
}

std::optional<ParamStrainAtPoint> strainAtStationsMethod(std::string_view text, std::string* problem) {
    const std::vector<std::string_view> items = splitAll(text, ':');
    // The first item is the method word and the rest are numbers: "nn:8:60" gives {"nn","8","60"}
    // and the numbers {8, 60}.
    const auto v = numbers(std::vector<std::string_view>(items.begin() + 1, items.end()));
    ParamStrainAtPoint p;
    if (items[0] == "nn" && v && v->size() == 2 && (*v)[0] >= 1 && (*v)[0] == std::floor((*v)[0]) && (*v)[1] > 0 &&
        (*v)[0] <= 1e9) {
        p.method = ParamStrainAtPoint::kNearestNeighbours;
        p.neighbours = int((*v)[0]);
        p.distance = (*v)[1];
    } else if (items[0] == "dw" && v && v->size() == 1 && (*v)[0] > 0) {
        p.method = ParamStrainAtPoint::kDistanceWeighted;
        p.distance = (*v)[0];
    } else {
        // Method -1 matches neither method, so the check below returns the usage message.
        p.method = -1;
    }
    if (std::string why = strainAtStationsProblem(p); !why.empty()) {
        *problem = std::move(why);
        return std::nullopt;
    }
    return p;
}

std::string gridNearestNeighborProblem(const ParamNearestNeighbor& p) {
    return p.spacing > 0 && p.neighbours >= 1 && p.maxDistance > 0
               ? std::string()
               : "--grid-nn takes SPACING:COUNT:MAXDIST (positive, COUNT a whole number)";
}

std::optional<ParamNearestNeighbor> gridNearestNeighborMethod(std::string_view text, std::string* problem) {
    const auto v = numbers(splitAll(text, ':'));
    // "25:8:60" gives spacing 25, count 8 and maximum distance 60; a count that is not whole is
    // refused before the int conversion.
    if (!v || v->size() != 3 || !wholeCount((*v)[1])) {
        *problem = gridNearestNeighborProblem(ParamNearestNeighbor{.neighbours = 0});
        return std::nullopt;
    }
    ParamNearestNeighbor p;
    p.spacing = (*v)[0];
    p.neighbours = int((*v)[1]);
    p.maxDistance = (*v)[2];
    if (std::string why = gridNearestNeighborProblem(p); !why.empty()) {
        *problem = std::move(why);
        return std::nullopt;
    }
    return p;
}

std::string gridDistWeightedProblem(const ParamDistWeighted& p) {
    return p.spacing > 0 && p.alpha > 0 ? std::string() : "--grid-dw takes SPACING:ALPHA (both positive)";
}

std::optional<ParamDistWeighted> gridDistWeightedMethod(std::string_view text, std::string* problem) {
    const auto v = numbers(splitAll(text, ':'));
    ParamDistWeighted p;
    if (v && v->size() == 2) {
        p.spacing = (*v)[0];
        p.alpha = (*v)[1];
    } else {
        // A spacing of -1 makes the check below fail, so that any malformed text gets the usage
        // message.
        p.spacing = -1;
    }
    if (std::string why = gridDistWeightedProblem(p); !why.empty()) {
        *problem = std::move(why);
        return std::nullopt;
    }
    return p;
}

std::string minAngleProblem(double degrees) {
    return degrees >= 0 && degrees <= 60 ? std::string() : "--min-angle takes degrees from 0 to 60";
}

std::string neighbourCountProblem(const MyDocument& doc, const std::optional<ParamStrainAtPoint>& atStations,
                                  const std::optional<ParamNearestNeighbor>& gridNN) {
    const int dimension = doc.computationDimension();
    // A fit needs 4 stations in 3D and 3 in 2D: in 2D, "nn:2:60" gives "--at-stations nn: COUNT
    // must be at least 3 for 2D strain".
    const int fitMinimum = dimension == 3 ? 4 : 3;
    const std::string forStrain = " for " + std::to_string(dimension) + "D strain";
    if (atStations && atStations->method == ParamStrainAtPoint::kNearestNeighbours &&
        atStations->neighbours < fitMinimum)
        return "--at-stations nn: COUNT must be at least " + std::to_string(fitMinimum) + forStrain;
    // The grid count is checked only when the at-stations count passed, so just the first problem
    // is returned.
    if (gridNN && gridNN->neighbours < fitMinimum)
        return "--grid-nn: COUNT must be at least " + std::to_string(fitMinimum) + forStrain;
    return {};
}

void computeBestFitStep(MyDocument& doc, bool selected, ComputeNotes& notes) {
    const std::string what = selected ? "best fit for the selected stations" : "best fit";
    const auto which = selected ? MyDocument::Estimates::bestFitForSelected : MyDocument::Estimates::bestFitForAll;
    if (selected)
        doc.computeBestFitForSelected();
    else
        doc.computeBestFitForAll();
    const std::vector<Strain>& fits = selected ? doc.bestFitForSelected() : doc.bestFitForAll();
    estimates(doc, what, which, fits.size(), notes);
    // An empty result with no failed estimate is taken as too few adequate stations, counted from
    // the selected or from all stations.
    if (fits.empty() && doc.estimateFaults(which).failed.count() == 0) {
        const std::size_t adequate = selected ? doc.adeqSelStationsForPlot().size() : doc.adeqStationsForPlot().size();
        notes.messages.push_back(what + ": too few adequate stations (" + std::to_string(adequate) + ", at least " +
                                 (doc.computationDimension() == 3 ? "4" : "3") + " needed)");
        notes.failed = true;
    }
}

void computeStrainAtStationsStep(MyDocument& doc, const ParamStrainAtPoint& method, ComputeNotes& notes) {
    // The document's current parameters are the base, so only the method, count and distance
    // change.
    ParamStrainAtPoint p = doc.paramStrainAtPoint();
    p.method = method.method;
    // A dw method carries no neighbour count, so the document's previous count is kept.
    p.neighbours = method.method == ParamStrainAtPoint::kNearestNeighbours ? method.neighbours : p.neighbours;
    p.distance = method.distance;
    doc.setParamStrainAtPoint(p);
    doc.computeStrainAtStations();
    estimates(doc, "strain at stations", MyDocument::Estimates::strainAtStations, doc.strainAtStations().size(), notes);
    if (doc.strainAtStations().empty() &&
        doc.estimateFaults(MyDocument::Estimates::strainAtStations).failed.count() == 0)
        tooFew(doc, "strain at stations", notes);
}

void computeDelaunayStep(MyDocument& doc, std::optional<double> minAngle, bool outline, ComputeNotes& notes) {
    ParamDelaunay p = doc.paramDelaunay();
    // Distorted triangles are excluded only when a minimum angle is given; otherwise the stored
    // angle is left as it was.
    p.excludeDistorted = minAngle.has_value();
    if (minAngle) p.minAngle = *minAngle;
    doc.setParamDelaunay(p);
    doc.computeDelaunay();
    cells(doc, KindOfCells::Delaunay, "triangles", outline, notes);
}

void computeGridNearestNeighborStep(MyDocument& doc, const ParamNearestNeighbor& method, bool outline,
                                    ComputeNotes& notes) {
    // Only spacing, count and maximum distance are overridden; the rest of the document's grid
    // settings stay.
    ParamNearestNeighbor p = doc.paramNearestNeighbor();
    p.spacing = method.spacing;
    p.neighbours = method.neighbours;
    p.maxDistance = method.maxDistance;
    doc.setParamNearestNeighbor(p);
    doc.computeGridNearestNeighbor();
    cells(doc, KindOfCells::GridNearestNeighbor, "grid", outline, notes);
}

void computeGridDistWeightedStep(MyDocument& doc, const ParamDistWeighted& method, bool outline, ComputeNotes& notes) {
    ParamDistWeighted p = doc.paramDistWeighted();
    p.spacing = method.spacing;
    p.alpha = method.alpha;
    doc.setParamDistWeighted(p);
    doc.computeGridDistanceWeighted();
    cells(doc, KindOfCells::GridDistanceWeighted, "grid", outline, notes);
}

void computeStrainAtPointsStep(MyDocument& doc, const std::vector<std::pair<double, double>>& points,
                               EstimateRequests& requests, ComputeNotes& notes) {
    // With no points, the document's point settings are not touched.
    if (points.empty()) return;
    ParamStrainAtPoint p = doc.paramStrainAtPoint();
    // The flags are set once for all the points; success at each point is judged afterwards by
    // strainAtPoints() growing.
    p.keepPoint = true;
    p.replacePoints = false;
    p.writeReport = true;
    doc.setParamStrainAtPoint(p);
    for (const auto& [x, y] : points) {
        double east = x, north = y;
        // "LL" points are converted to UTM in the document's average zone before computing.
        if (doc.coordinatesFormat() == "LL") {
            const ZoneTriple z = doc.avUtmZone();
            const Pair en = TheOperator::utmForLongitude(x, y, z.zoneLong, z.zoneLat, z.lambda0);
            east = en.first;
            north = en.second;
        }
        const std::size_t before = doc.strainAtPoints().size();
        // A press and then a release at the same position, the two phases of a pick.
        doc.computeStrainAtPoint(east, north, PickPhase::Press);
        doc.computeStrainAtPoint(east, north, PickPhase::Release);
        // Each request records the computed position and whether a result was added; the original
        // longitude and latitude are kept only in "LL" format.
        requests.points.push_back({east, north, doc.strainAtPoints().size() > before,
                                   doc.coordinatesFormat() == "LL" ? std::optional(Pair{x, y}) : std::nullopt});
        if (doc.strainAtPoints().size() == before) {
            const EstimateTally& failed = doc.estimateFaults(MyDocument::Estimates::strainAtPoints).failed;
            // With no failed estimate recorded, the line reads, for example, "no result at point
            // 12.5:45 (too few stations within reach)".
            notes.messages.push_back(
                "no result at point " + cformat("%g:%g", x, y) + " (" +
                (failed.count() > 0 ? failed.reasons() : std::string("too few stations within reach")) + ")");
            notes.failed = true;
        } else {
            // A point with a result can still report estimates without result or ill-conditioned
            // warnings.
            addFaults("strain at point", doc.estimateFaults(MyDocument::Estimates::strainAtPoints), notes);
        }
    }
}

std::string gridCompareProblem(bool delaunay, const std::optional<ParamNearestNeighbor>& nearest,
                               const std::optional<ParamDistWeighted>& weighted) {
    if (!nearest || !weighted)
        return "--grid-compare needs --grid-nn SPACING:COUNT:MAXDIST and --grid-dw SPACING:ALPHA with the "
               "same "
               "SPACING";
    // Spacings are compared exactly: 25 and 25.0 pass, while 25 and 25.0001 are refused.
    if (nearest->spacing != weighted->spacing)
        return "--grid-compare needs one grid: --grid-nn and --grid-dw have different spacings (" +
               cformat("%g", nearest->spacing) + " and " + cformat("%g", weighted->spacing) + ")";
    if (delaunay) return "--grid-compare triangulates the stations itself; leave out --delaunay";
    return {};
}

std::string computeGridComparisonStep(MyDocument& doc, const ParamNearestNeighbor& nearest,
                                      const ParamDistWeighted& weighted, std::optional<double> minAngle, bool outline,
                                      GridComparison& comparison, ComputeNotes& notes) {
    // Brought up to date before the dimension and horizontality are tested.
    doc.bringUpToDate(false);
    // This usage problem returns before anything is set or computed, and the notes are left
    // untouched.
    if (doc.computationDimension() != 2 || !doc.isHorizontal())
        return "--grid-compare needs 2D strain (2D data, or 3D data with --as-2d)";
    // compareGridMethods takes only the document, so all three parameter sets must be in place
    // before it runs.
    ParamNearestNeighbor nn = doc.paramNearestNeighbor();
    nn.spacing = nearest.spacing;
    nn.neighbours = nearest.neighbours;
    nn.maxDistance = nearest.maxDistance;
    doc.setParamNearestNeighbor(nn);
    ParamDistWeighted dw = doc.paramDistWeighted();
    dw.spacing = weighted.spacing;
    dw.alpha = weighted.alpha;
    doc.setParamDistWeighted(dw);
    ParamDelaunay tri = doc.paramDelaunay();
    tri.excludeDistorted = minAngle.has_value();
    if (minAngle) tri.minAngle = *minAngle;
    doc.setParamDelaunay(tri);

    comparison = compareGridMethods(doc);
    if (!comparison.enoughStations) {
        // The message names 3 because only 2D strain reaches this point.
        notes.messages.push_back("grid comparison: too few adequate stations (" +
                                 std::to_string(doc.adeqStationsForPlot().size()) + ", at least 3 needed)");
        notes.failed = true;
        return {};
    }
    // Labels are indexed like comparison.faults and each cell's array of methods, so their orders
    // must stay the same.
    static constexpr const char* kWhat[GridComparison::kMethods] = {"grid (nearest neighbours)",
                                                                    "grid (distance weighting)", "triangles"};
    const bool anyValue = comparison.anyValue();
    for (std::size_t m = 0; m < GridComparison::kMethods; ++m) {
        addFaults(kWhat[m], comparison.faults[m], notes);
        const bool valued = std::any_of(comparison.strains.begin(), comparison.strains.end(),
                                        [m](const auto& methods) { return methods[m].has_value(); });
        // A method with no value is warned about only when another method gave some value; a total
        // failure is reported once below.
        if (!valued && anyValue)
            notes.messages.push_back(std::string("grid comparison: warning: no cell has a value from the ") + kWhat[m]);
    }
    // No cells at all is reported before the case of cells that have no value.
    if (comparison.strains.empty()) {
        notes.messages.push_back(std::string("grid comparison") +
                                 (outline ? ": no cell lies inside the outline" : ": no cell"));
        notes.failed = true;
    } else if (!anyValue) {
        notes.messages.push_back("grid comparison: no cell has a result");
        notes.failed = true;
    }
    // Run problems go into the notes; the returned string is kept for usage problems only.
    return {};
}

}  // namespace ostrel
