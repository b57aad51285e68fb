/*
 * Checks and runs the --grid-compare option of ostrel-cli compute. gridCompareProblem vets the
 * combination of options before any computation. runGridCompare then writes the command line's
 * grid and triangle parameters into the document, calls compareGridMethods, and reports on
 * standard error, method by method, the estimates that failed. The result is handed back through
 * `comparison` even when the returned status is a failure, as long as the station check passed.
 * Failures are checked in order: too few stations, then no cell, then no value in any cell.
 */
#include "GridCompareOption.h"

#include <algorithm>

#include "CliSupport.h"
#include "document/MyDocument.h"
#include "records/NumberText.h"

namespace ostrel::cli {

std::string gridCompareProblem(bool delaunay, const std::optional<ParamNearestNeighbor>& nearest,
                               const std::optional<ParamDistWeighted>& weighted) {
    // Missing options are checked first, so the spacing comparison below only dereferences both
    // optionals when both are present.
    if (!nearest || !weighted)
        return "--grid-compare needs --grid-nn SPACING:COUNT:MAXDIST and --grid-dw SPACING:ALPHA with the "
               "same "
               "SPACING";
    // The spacings must be exactly equal, because both methods lay their estimates on one grid.
    // For example, "--grid-nn 10:..." with "--grid-dw 10.5:..." is rejected, and the message shows
    // both spacings with %g.
    if (nearest->spacing != weighted->spacing)
        return "--grid-compare needs one grid: --grid-nn and --grid-dw have different spacings (" +
               cformat("%g", nearest->spacing) + " and " + cformat("%g", weighted->spacing) + ")";
    if (delaunay) return "--grid-compare triangulates the stations itself; leave out --delaunay";
    // An empty string means the options go together.
    return {};
}

int runGridCompare(MyDocument& doc, const ParamNearestNeighbor& nearest, const ParamDistWeighted& weighted,
                   std::optional<double> minAngle, bool outline, GridComparison& comparison) {
    // The document is brought up to date first, so that the dimension and view checks below see
    // the current data.
    doc.bringUpToDate(false);
    if (doc.computationDimension() != 2 || !doc.isHorizontal())
        return usageError("compute", "--grid-compare needs 2D strain (2D data, or 3D data with --as-2d)");
    // Each parameter set is copied from the document and only the fields given on the command line
    // are overwritten, so the other fields keep the document's values.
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
    // Without --min-angle, distorted triangles are no longer excluded, and tri.minAngle keeps the
    // document's value.
    tri.excludeDistorted = minAngle.has_value();
    if (minAngle) tri.minAngle = *minAngle;
    doc.setParamDelaunay(tri);

    comparison = compareGridMethods(doc);
    // The message gives the count from adeqStationsForPlot and the minimum of 3 needed to make
    // triangles.
    if (!comparison.enoughStations) {
        printErr("ostrel-cli compute: grid comparison: too few adequate stations (" +
                 std::to_string(doc.adeqStationsForPlot().size()) + ", at least 3 needed)\n");
        return kExitInputOutput;
    }
    // The order must match the method index of comparison.faults and of each element of
    // comparison.strains.
    static constexpr const char* kWhat[GridComparison::kMethods] = {"grid (nearest neighbours)",
                                                                    "grid (distance weighting)", "triangles"};
    // A per-method warning is printed only when some method gave values. A run in which no method
    // gave anything gets the single error below instead of three warnings.
    const bool anyValue = comparison.anyValue();
    for (std::size_t m = 0; m < GridComparison::kMethods; ++m) {
        const EstimateFaults& f = comparison.faults[m];
        printEstimateFaults(kWhat[m], f);
        // True when method m gave at least one cell a value.
        const bool valued = std::any_of(comparison.strains.begin(), comparison.strains.end(),
                                        [m](const auto& methods) { return methods[m].has_value(); });
        if (!valued && anyValue)
            printErr(std::string("ostrel-cli compute: grid comparison: warning: no cell has a value from the ") +
                     kWhat[m] + "\n");
    }
    // With an outline, an empty result means that every cell fell outside it, and the message says
    // so.
    if (comparison.strains.empty()) {
        printErr(std::string("ostrel-cli compute: grid comparison") +
                 (outline ? ": no cell lies inside the outline\n" : ": no cell\n"));
        return kExitInputOutput;
    }
    if (!anyValue) {
        printErr("ostrel-cli compute: grid comparison: no cell has a result\n");
        return kExitInputOutput;
    }
    return kExitSuccess;
}

}  // namespace ostrel::cli
