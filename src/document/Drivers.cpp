// Best fits, strain at picked points and at stations, recomputation and the clearing actions.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "document/MyDocument.h"
#include "document/StrainJob.h"
#include "engine/NearestStations.h"
#include "records/FrameAxes.h"

namespace ostrel {

// Empties the failed and ill-conditioned tallies of one kind of estimate and sizes them for
// `total` items.
void MyDocument::resetEstimateFaults(Estimates which, std::size_t total) {
    EstimateFaults& f = results_.estimateFaults[std::size_t(which)];
    f.failed.reset(total);
    f.illConditioned.reset(total);
}

std::string MyDocument::placeLabel(const char* what, double p1, double p2) const {
    // Places are labelled in longitude and latitude only when the document is in "LL" and the
    // slice is horizontal; otherwise they are given in plot coordinates.
    return ostrel::placeLabel(what, p1, p2, data_.coordinatesFormat == "LL" && isHorizontal(), derived_.avUtmZone);
}

bool MyDocument::noteFit(Estimates which, std::size_t index, const FitStatus& status,
                         const std::function<std::string()>& label) {
    // Returns whether the fit is accepted; callers drop the result when it is not.
    return ostrel::noteFit(results_.estimateFaults[std::size_t(which)], index, status, label);
}

double MyDocument::minError() const {
    // One thousandth of the largest station magnitude: a largest magnitude of 20 gives 0.02.
    // Stations without a magnitude are skipped, and with none at all the result is 0.
    double largest = 0;
    for (const Station& s : data_.stations)
        if (s.magnitude() && *s.magnitude() > largest) largest = *s.magnitude();
    return 0.001 * largest;
}

Strain MyDocument::locate(Strain s, double p1, double p2, double z) const {
    // Returns a copy of the strain with its place set.
    s.x1 = p1;
    s.x2 = p2;
    s.x3 = z;
    return s;
}

void MyDocument::appendReport() {
    // Appends the pending report to the history. The report is not cleared, so a second call
    // appends it again.
    results_.strainHistory += results_.toStrainReport;
    emit historyChanged();
}

void MyDocument::computeBestFitForAll() { runDriver(StrainJobKind::BestFitForAll); }

void MyDocument::computeBestFitForSelected() { runDriver(StrainJobKind::BestFitForSelected); }

StrainJob MyDocument::strainJob(StrainJobKind kind) {
    // Derived state is brought up to date first, so the job takes the current adequate lists and
    // extent.
    bringUpToDate(false);
    StrainJob job;
    job.kind = kind;
    job.engine = theOperator_;
    // The selected best fit takes the selected stations; every other kind takes all adequate
    // stations.
    job.stations = kind == StrainJobKind::BestFitForSelected ? derived_.adeqSelStations : derived_.adeqStations;
    job.parameters = parMD();
    job.dimension = computationDimension();
    job.datum = derived_.extent.datum;
    job.minError = minError();
    job.distanceFactor = distanceFactor();
    job.slice3D = settings_.slice3D;
    job.strainAtPoint = settings_.paramStrainAtPoint;
    job.delaunay = settings_.paramDelaunay;
    job.nearestNeighbor = settings_.paramNearestNeighbor;
    job.distWeighted = settings_.paramDistWeighted;
    job.outline = view_.cellsOutline;  // in the computation frame: the identity scale and origin
    job.scaleAndOrigin = ScaleAndOrigin{};
    job.threads = settings_.cellThreads;
    job.gridScale = gridScaleSource();
    job.dwSupportRule = settings_.dwSupportRule;
    job.keepTensors = settings_.fitTensorsKept;
    // The same rule that placeLabel uses, so labels built inside the job match those built here.
    job.placesInLL = data_.coordinatesFormat == "LL" && isHorizontal();
    job.zone = derived_.avUtmZone;
    return job;
}

void MyDocument::runDriver(StrainJobKind kind) {
    const StrainJob job = strainJob(kind);
    const bool bestFit = kind == StrainJobKind::BestFitForAll || kind == StrainJobKind::BestFitForSelected;
    // Delaunay cells and 2D work need at least 3 stations, other 3D work at least 4. Progress is
    // shown only for kinds other than best fits with enough stations; for example a 3D grid with 3
    // stations runs without it.
    const std::size_t minimum = kind == StrainJobKind::Delaunay || job.dimension == 2 ? 3 : 4;
    const bool progress = !bestFit && job.stations->size() >= minimum;
    if (progress) emit progressStarted(QStringLiteral("Computing strain. PLEASE WAIT"), false);
    // cancelFlag_ lets the computation stop early, and each progress increment is passed on as a
    // signal.
    StrainJobResult result = runStrainJob(job, cancelFlag_, [this](double by) { emit progressAdvanced(by); });
    installStrainJob(std::move(result));
    if (progress) {
        // What follows is the drawing of the results when the plot is shown.
        if (view_.currentTab == PlotTab) emit progressTextChanged(QString::fromLatin1(kPlottingText));
        emit progressFinished();
    }
}

void MyDocument::installStrainJob(StrainJobResult r) {
    // A cancelled computation leaves the document as it was.
    results_.cellsCancelled = !r.completed;
    if (!r.completed) return;
    results_.lastPick.reset();  // the status now describes this computation, not the last pick
    // Best fits and strain at stations each have their own fault tally; the three kinds of cells
    // share one.
    const Estimates which = r.kind == StrainJobKind::BestFitForAll        ? Estimates::bestFitForAll
                            : r.kind == StrainJobKind::BestFitForSelected ? Estimates::bestFitForSelected
                            : r.kind == StrainJobKind::StrainAtStations   ? Estimates::strainAtStations
                                                                          : Estimates::cells;
    // The new tally replaces the old one wholesale.
    results_.estimateFaults[std::size_t(which)] = std::move(r.faults);
    switch (r.kind) {
        case StrainJobKind::BestFitForAll:
        case StrainJobKind::BestFitForSelected: {
            const bool all = r.kind == StrainJobKind::BestFitForAll;
            // Checked before the strains are moved out of the result.
            const bool fitted = !r.strains.empty();
            (all ? results_.bestFitForAll : results_.bestFitForSelected) = std::move(r.strains);
            // Without enough stations the new, possibly empty, strains still replace the old fit,
            // but the report and the computed flags are left alone. The report is appended in
            // either case.
            if (r.enoughStations) {
                results_.toStrainReport = QString::fromStdString(r.report);
                // A fit without a result is no best fit: nothing shown, nothing recomputed.
                if (fitted) {
                    results_.strainComputed = true;
                    (all ? results_.bestFitForAllComputed : results_.bestFitForSelectedComputed) = true;
                }
            }
            appendReport();
            break;
        }
        case StrainJobKind::StrainAtStations:
            results_.strainAtStations = std::move(r.strains);
            if (r.enoughStations) {
                results_.strainComputed = true;
                // The flag falls back to false when no result of any kind stands.
                if (!results_.any()) results_.strainComputed = false;
            }
            break;
        case StrainJobKind::Delaunay:
        case StrainJobKind::GridNearestNeighbor:
        case StrainJobKind::GridDistanceWeighted: {
            results_.cells = std::move(r.cells);
            // Without enough stations the cells are replaced, but the kind of cells and the
            // computed flag keep their old values.
            if (!r.enoughStations) break;
            const KindOfCells kind = r.kind == StrainJobKind::Delaunay              ? KindOfCells::Delaunay
                                     : r.kind == StrainJobKind::GridNearestNeighbor ? KindOfCells::GridNearestNeighbor
                                                                                    : KindOfCells::GridDistanceWeighted;
            results_.strainComputed = true;
            results_.kindOfCells = kind;
            // Only the grid kinds update the strain-at-point parameters; Delaunay cells do not.
            if (kind != KindOfCells::Delaunay) updateParamStrainAtPoint();
            break;
        }
    }
    // The colour limits span the cells, so only the kinds that produce cells reset them.
    if (r.kind != StrainJobKind::BestFitForAll && r.kind != StrainJobKind::BestFitForSelected &&
        r.kind != StrainJobKind::StrainAtStations)
        setLimitsScaleBar();
    emit resultsChanged();
    // Marks the document changed unless quietChanges_ holds it back, as computeStrain does.
    updateChangeCount();
}

std::optional<std::vector<AdequateStation>> MyDocument::nearest(int count, double maxDist, double p1, double p2,
                                                                const std::vector<AdequateStation>& list,
                                                                double datum) const {
    // A count of zero or less finds nothing.
    if (count <= 0) return std::nullopt;
    // In 2D or an "avgZ" slice the search ignores depth; otherwise the datum serves as the point's
    // third coordinate.
    const bool horizontal = computationDimension() == 2 || settings_.slice3D == "avgZ";
    const SearchPoint point{p1, p2, horizontal ? std::nullopt : std::optional<double>(datum)};
    const std::vector<Neighbour> found = nearestByScan(list, std::size_t(count), maxDist, point);
    // An empty search means fewer than `count` stations lie within maxDist.
    if (found.empty()) return std::nullopt;
    return stationsFound(list, found);
}

namespace {

// The calculation report of a strain-at-point estimate with its place on the line after the
// report's title, so that a history of picks says where each one was made.
std::string withPosition(const std::string& report, const std::string& position) {
    // The title ends at the first blank line; a report without one is returned unchanged. For
    // example "T\n\nB" becomes "T\n\nStrain at point: P\n\nB".
    const std::size_t title = report.find("\n\n");
    if (title == std::string::npos) return report;
    return report.substr(0, title + 2) + "Strain at point: " + position + "\n\n" + report.substr(title + 2);
}

// How many stations of `list` lie within `maxDist` of the point, when fewer than `count` do: the
// largest k below `count` for which the neighbour search finds k (it finds k exactly when at least k
// lie within reach, so a bisection needs few searches even for a large count).
std::size_t stationsWithinReach(const std::vector<AdequateStation>& list, int count, double maxDist,
                                const SearchPoint& point) {
    // Bisection keeps `found` reachable and `missing` not. With count 10 and 4 stations in reach:
    // 5 fails, 2, 3 and 4 succeed, and the loop stops at 4. A count of 0 or less is treated as 1,
    // which returns 0 without searching.
    std::size_t found = 0, missing = std::size_t(std::max(count, 1));  // found is reached, missing is not
    while (missing - found > 1) {
        const std::size_t k = found + (missing - found) / 2;
        (nearestByScan(list, k, maxDist, point).empty() ? missing : found) = k;
    }
    return found;
}

}  // namespace

void MyDocument::computeStrainAtPoint(double east, double north, PickPhase phase) {
    const ParamStrainAtPoint& par = settings_.paramStrainAtPoint;
    // The station list and the minimum error are taken once, at the press, so every drag of the
    // same pick uses the same snapshot. pointsAtPress records where this pick's point will go.
    if (phase == PickPhase::Press) {
        results_.pick.drawAlphaCircles = true;
        if (par.replacePoints) results_.strainAtPoints.clear();
        results_.pick.pointsAtPress = results_.strainAtPoints.size();
        bringUpToDate(false);
        results_.pick.stations = *derived_.adeqStations;
        results_.pick.minError = minError();
    }
    const int dim = computationDimension();
    // The fewest stations a fit needs: 4 in 3D, 3 in 2D.
    const std::size_t fewest = dim == 3 ? 4 : 3;
    PickOutcome outcome;
    outcome.weighted = par.method != ParamStrainAtPoint::kNearestNeighbours;
    outcome.distance = par.distance;
    outcome.kilometres = distanceFactor() != 1.0;
    // With too few stations a release after an earlier outcome only marks that outcome released;
    // otherwise a TooFewUsable outcome is recorded. Returning here skips the computed flag and the
    // resultsChanged signal.
    if (results_.pick.stations.size() < fewest) {
        if (phase == PickPhase::Release && results_.lastPick) {
            results_.lastPick->released = true;
        } else {
            outcome.kind = PickOutcome::Kind::TooFewUsable;
            outcome.stations = results_.pick.stations.size();
            outcome.needed = fewest;
            outcome.released = phase == PickPhase::Release;
            results_.lastPick = outcome;
        }
        return;
    }
    // Press and drag both estimate at the pointer; a drag replaces the point that the press or the
    // last drag added.
    if (phase == PickPhase::Press || phase == PickPhase::Drag) {
        const FramePoint at = framePointOf(east, north);
        const double p1 = at.x1, p2 = at.x2;
        const std::size_t index = results_.pick.pointsAtPress;
        auto label = [&] { return placeLabel("point", p1, p2); };
        resetEstimateFaults(Estimates::strainAtPoints, 1);  // the tally follows the point being placed
        // The distance in computation units serves both as the neighbour search radius and as the
        // weighting alpha.
        const double d = par.distance * distanceFactor();
        // The depth starts at the slice's datum. The fit captures it by reference, so an "avgZ"
        // average set later is the one used.
        double z = derived_.extent.datum;
        std::optional<Strain> result;
        std::string report;
        FitStatus status;
        auto fit = [&](const std::vector<AdequateStation>& stations, bool weighted) {
            outcome.stations = stations.size();
            return bridge::strainForStations(theOperator_, stations, parMD(),
                                             bridge::FitRequest{.point1 = p1,
                                                                .point2 = p2,
                                                                .datum = z,
                                                                .dimension = dim,
                                                                .weighted = weighted,
                                                                .alpha = weighted ? d : 0,
                                                                .minError = results_.pick.minError,
                                                                .writeReport = par.writeReport,
                                                                .report = &report,
                                                                .grid = gridScaleAt(p1, p2, z),
                                                                .status = &status});
        };
        if (par.method == ParamStrainAtPoint::kNearestNeighbours) {
            // The nearest stations within the distance, taken from the pick's snapshot.
            const auto neighbours = nearest(par.neighbours, d, p1, p2, results_.pick.stations, z);
            // When too few stations are near, the highlighted neighbours and the pending report
            // are cleared, and the outcome gives how many stations do lie within reach.
            if (!neighbours) {
                results_.pick.nearestStations.clear();
                results_.toStrainReport.clear();
                const bool horizontal = dim == 2 || settings_.slice3D == "avgZ";
                outcome.kind = PickOutcome::Kind::TooFewNearby;
                outcome.stations =
                    stationsWithinReach(results_.pick.stations, par.neighbours, d,
                                        SearchPoint{p1, p2, horizontal ? std::nullopt : std::optional<double>(z)});
                outcome.needed = std::size_t(std::max(par.neighbours, 0));
            } else {
                results_.pick.nearestStations = *neighbours;
                // In a 3D "avgZ" slice the depth is the mean x3 of the neighbours, with a missing
                // x3 counted as 0; depths 1, 2 and 6 give 3.
                if (dim == 3 && settings_.slice3D == "avgZ" && !neighbours->empty()) {
                    double sum = 0;
                    for (const AdequateStation& s : *neighbours) sum += s.x3fp().value_or(0);
                    z = sum / double(neighbours->size());
                }
                result = fit(*neighbours, false);
                // A fit that noteFit rejects yields no point.
                if (!noteFit(Estimates::strainAtPoints, index, status, label)) result.reset();
            }
        } else {
            // Under the support rule a point that the data do not support is recorded as failed
            // with kBeyondTheData, and no fit is made.
            if (settings_.dwSupportRule && !pointSupported(results_.pick.stations, p1, p2, d, dim)) {
                results_.estimateFaults[std::size_t(Estimates::strainAtPoints)].failed.add(index, label(),
                                                                                           kBeyondTheData);
                outcome.kind = PickOutcome::Kind::BeyondTheData;
            } else {
                result = fit(results_.pick.stations, true);
                if (!noteFit(Estimates::strainAtPoints, index, status, label)) result.reset();
            }
        }
        outcome.position = positionText(p1, p2, z);
        // An outcome still marked Estimated but without a result becomes FitFailed, carrying the
        // fit's failure and the number of stations needed.
        if (outcome.kind == PickOutcome::Kind::Estimated && !result) {
            outcome.kind = PickOutcome::Kind::FitFailed;
            outcome.failure = status.failure;
            outcome.needed = fewest;
        }
        // A point counts as ill-conditioned only when a result exists and its condition number
        // exceeds kIllConditioned.
        outcome.illConditioned = result && status.conditionNumber > kIllConditioned;
        results_.lastPick = outcome;
        // The pending report is replaced only by a successful fit, with the pick's position
        // inserted after its title.
        if (result && par.writeReport)
            results_.toStrainReport = QString::fromStdString(withPosition(report, outcome.position));
        results_.strainComputed = true;
        // Removing the last drag's point before adding the new one leaves at most one point per
        // pick after pointsAtPress; a failed drag removes the old point and adds none.
        if (phase == PickPhase::Drag && results_.strainAtPoints.size() > results_.pick.pointsAtPress)
            results_.strainAtPoints.pop_back();
        if (result) results_.strainAtPoints.push_back(locate(*result, p1, p2, z));
    } else if (phase == PickPhase::Release) {
        // A point stands for this pick when the list grew past pointsAtPress. Without keepPoint it
        // is removed. With keepPoint the document is marked changed even when no point was
        // estimated.
        const bool estimated = results_.strainAtPoints.size() > results_.pick.pointsAtPress;
        if (!par.keepPoint && estimated) results_.strainAtPoints.pop_back();
        if (par.keepPoint) updateChangeCount();
        results_.pick.nearestStations.clear();
        results_.pick.drawAlphaCircles = false;
        // The report is appended once per pick, on release, not on every drag.
        if (par.writeReport) appendReport();
        if (results_.lastPick) {
            results_.lastPick->released = true;
            results_.lastPick->kept = par.keepPoint && estimated;
        }
    }
    // Set above for each estimate, the flag is kept only while some result remains.
    if (!results_.any()) results_.strainComputed = false;
    emit resultsChanged();
}

void MyDocument::computeStrainAtStations() { runDriver(StrainJobKind::StrainAtStations); }

void MyDocument::computeStrain() {
    // Recomputing results for changed data or settings is no change of its own: the change that
    // made it necessary is marked (or undone) by whoever made it.
    ++quietChanges_;
    // Each kind that has a result is rerun in turn: best fits, strain at stations, then the one
    // kind of cells.
    bool ran = false;
    if (results_.bestFitForAllComputed) {
        computeBestFitForAll();
        ran = true;
    }
    if (results_.bestFitForSelectedComputed) {
        computeBestFitForSelected();
        ran = true;
    }
    if (!results_.strainAtStations.empty()) {
        computeStrainAtStations();
        ran = true;
    }
    switch (results_.kindOfCells) {
        case KindOfCells::Delaunay:
            computeDelaunay();
            ran = true;
            break;
        case KindOfCells::GridNearestNeighbor:
            computeGridNearestNeighbor();
            ran = true;
            break;
        case KindOfCells::GridDistanceWeighted:
            computeGridDistanceWeighted();
            ran = true;
            break;
        case KindOfCells::None:
            break;
    }
    // When nothing ran, derived state is still brought up to date, so the stale steps are cleared.
    if (!ran) bringUpToDate(false);
    // Cleared whether or not anything ran, so a recomputation is not asked for twice.
    derived_.shouldComputeStrain = false;
    --quietChanges_;
    emit strainRecomputed();
}

std::vector<StrainJobKind> MyDocument::recomputeKinds() const {
    // The same kinds, in the same order, that computeStrain reruns, so jobs can run elsewhere and
    // then be passed to installRecomputed.
    std::vector<StrainJobKind> kinds;
    if (results_.bestFitForAllComputed) kinds.push_back(StrainJobKind::BestFitForAll);
    if (results_.bestFitForSelectedComputed) kinds.push_back(StrainJobKind::BestFitForSelected);
    if (!results_.strainAtStations.empty()) kinds.push_back(StrainJobKind::StrainAtStations);
    switch (results_.kindOfCells) {
        case KindOfCells::Delaunay:
            kinds.push_back(StrainJobKind::Delaunay);
            break;
        case KindOfCells::GridNearestNeighbor:
            kinds.push_back(StrainJobKind::GridNearestNeighbor);
            break;
        case KindOfCells::GridDistanceWeighted:
            kinds.push_back(StrainJobKind::GridDistanceWeighted);
            break;
        case KindOfCells::None:
            break;
    }
    return kinds;
}

void MyDocument::installRecomputed(std::vector<StrainJobResult> results) {
    ++quietChanges_;
    // Results are installed in the order given, with change marking held back by quietChanges_; an
    // empty list still brings derived state up to date.
    for (StrainJobResult& r : results) installStrainJob(std::move(r));
    if (results.empty()) bringUpToDate(false);
    derived_.shouldComputeStrain = false;
    --quietChanges_;
    emit strainRecomputed();
}

// Each clearing action drops the computed flag only when no result of any other kind remains.
void MyDocument::clearBestFit() {
    results_.bestFitForAll.clear();
    results_.bestFitForSelected.clear();
    results_.bestFitForAllComputed = results_.bestFitForSelectedComputed = false;
    if (results_.strainAtPoints.empty() && results_.strainAtStations.empty() &&
        results_.kindOfCells == KindOfCells::None)
        results_.strainComputed = false;
    emit plotNeedsRedraw();
    emit resultsChanged();
    updateChangeCount();
}

void MyDocument::clearStrainAtPoints() {
    results_.strainAtPoints.clear();
    results_.lastPick.reset();
    if (!results_.bestFitForAllComputed && !results_.bestFitForSelectedComputed && results_.strainAtStations.empty() &&
        results_.kindOfCells == KindOfCells::None)
        results_.strainComputed = false;
    emit plotNeedsRedraw();
    emit resultsChanged();
    updateChangeCount();
}

void MyDocument::clearStrainAtStations() {
    results_.strainAtStations.clear();
    if (!results_.bestFitForAllComputed && !results_.bestFitForSelectedComputed && results_.strainAtPoints.empty() &&
        results_.kindOfCells == KindOfCells::None)
        results_.strainComputed = false;
    emit plotNeedsRedraw();
    emit resultsChanged();
    updateChangeCount();
}

void MyDocument::clearCells() {
    results_.cells.clear();
    results_.kindOfCells = KindOfCells::None;
    if (!results_.bestFitForAllComputed && !results_.bestFitForSelectedComputed && results_.strainAtPoints.empty() &&
        results_.strainAtStations.empty())
        results_.strainComputed = false;
    // The colour limits span the cells, so they are reset once the cells are gone.
    setLimitsScaleBar();
    emit plotNeedsRedraw();
    emit resultsChanged();
    updateChangeCount();
}

void MyDocument::clearStrain() {
    // Every result and the last pick are cleared; the history stays.
    results_.bestFitForAll.clear();
    results_.bestFitForSelected.clear();
    results_.strainAtPoints.clear();
    results_.strainAtStations.clear();
    results_.cells.clear();
    results_.lastPick.reset();
    results_.bestFitForAllComputed = results_.bestFitForSelectedComputed = false;
    results_.kindOfCells = KindOfCells::None;
    results_.strainComputed = false;
    setLimitsScaleBar();
    emit plotNeedsRedraw();
    emit resultsChanged();
    updateChangeCount();
}

void MyDocument::clearStrainHistory() {
    // Clears the history and the pending report. This does not mark the document changed.
    results_.strainHistory.clear();
    results_.toStrainReport.clear();
    emit historyChanged();
}

}  // namespace ostrel
