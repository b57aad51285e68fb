// Best fits, strain at picked points and at stations, recomputation and the clearing actions.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "document/MyDocument.h"
#include "engine/NearestStations.h"
#include "document/StrainJob.h"

namespace ostrel {

void MyDocument::resetEstimateFaults(Estimates which, std::size_t total) {
    EstimateFaults& f = estimateFaults_[std::size_t(which)];
    f.failed.reset(total);
    f.illConditioned.reset(total);
}

std::string MyDocument::placeLabel(const char* what, double p1, double p2) const {
    return ostrel::placeLabel(what, p1, p2, coordinatesFormat_ == "LL" && isHorizontal(), avUtmZone_);
}

bool MyDocument::noteFit(Estimates which, std::size_t index, const FitStatus& status,
                         const std::function<std::string()>& label) {
    return ostrel::noteFit(estimateFaults_[std::size_t(which)], index, status, label);
}

double MyDocument::minError() const {
    double largest = 0;
    for (const Station& s : stations_)
        if (s.magnitude() && *s.magnitude() > largest) largest = *s.magnitude();
    return 0.001 * largest;
}

Strain MyDocument::locate(Strain s, double p1, double p2, double z) const {
    s.x1 = p1;
    s.x2 = p2;
    s.x3 = z;
    return s;
}

bool MyDocument::anyResult() const {
    return bestFitForAllComputed_ || bestFitForSelectedComputed_ || !strainAtPoints_.empty() ||
           !strainAtStations_.empty() || kindOfCells_ != 0;
}

void MyDocument::appendReport() {
    strainHistory_ += toStrainReport_;
    emit historyChanged();
}

void MyDocument::computeBestFitForAll() { runDriver(StrainJobKind::BestFitForAll); }

void MyDocument::computeBestFitForSelected() { runDriver(StrainJobKind::BestFitForSelected); }

StrainJob MyDocument::strainJob(StrainJobKind kind) {
    bringUpToDate(false);
    StrainJob job;
    job.kind = kind;
    job.engine = theOperator_;
    job.stations = kind == StrainJobKind::BestFitForSelected ? adeqSelStations_ : adeqStations_;
    job.parameters = parMD();
    job.dimension = computationDimension();
    job.datum = arrayLim_[11];
    job.minError = minError();
    job.distanceFactor = distanceFactor();
    job.slice3D = slice3D_;
    job.strainAtPoint = paramStrainAtPoint_;
    job.delaunay = paramDelaunay_;
    job.nearestNeighbor = paramNearestNeighbor_;
    job.distWeighted = paramDistWeighted_;
    job.outline = transformCellsPathToCurrentScaleAndOrigin();
    job.scaleAndOrigin = ScaleAndOrigin::fromArray(presentScaleAndOrigin());
    job.threads = cellThreads_;
    job.gridScale = gridScaleSource();
    job.dwSupportRule = dwSupportRule_;
    job.placesInLL = coordinatesFormat_ == "LL" && isHorizontal();
    job.zone = avUtmZone_;
    return job;
}

void MyDocument::runDriver(StrainJobKind kind) {
    const StrainJob job = strainJob(kind);
    const bool bestFit = kind == StrainJobKind::BestFitForAll || kind == StrainJobKind::BestFitForSelected;
    const std::size_t minimum = kind == StrainJobKind::Delaunay || job.dimension == 2 ? 3 : 4;
    const bool progress = !bestFit && job.stations.size() >= minimum;
    if (progress) emit progressStarted(QStringLiteral("Computing strain. PLEASE WAIT"), false);
    StrainJobResult result = runStrainJob(job, cancelFlag_, [this](double by) { emit progressAdvanced(by); });
    installStrainJob(std::move(result));
    if (progress) {
        // What follows is the drawing of the results when the plot is shown.
        if (currentTab_ == PlotTab) emit progressTextChanged(QString::fromLatin1(kPlottingText));
        emit progressFinished();
    }
}

void MyDocument::installStrainJob(StrainJobResult r) {
    // A cancelled computation leaves the document as it was.
    cellsCancelled_ = !r.completed;
    if (!r.completed) return;
    const Estimates which = r.kind == StrainJobKind::BestFitForAll        ? Estimates::bestFitForAll
                            : r.kind == StrainJobKind::BestFitForSelected ? Estimates::bestFitForSelected
                            : r.kind == StrainJobKind::StrainAtStations   ? Estimates::strainAtStations
                                                                          : Estimates::cells;
    estimateFaults_[std::size_t(which)] = std::move(r.faults);
    switch (r.kind) {
    case StrainJobKind::BestFitForAll:
    case StrainJobKind::BestFitForSelected: {
        const bool all = r.kind == StrainJobKind::BestFitForAll;
        const bool fitted = !r.strains.empty();
        (all ? bestFitForAll_ : bestFitForSelected_) = std::move(r.strains);
        if (r.enoughStations) {
            toStrainReport_ = QString::fromStdString(r.report);
            // A fit without a result is no best fit: nothing shown, nothing recomputed.
            if (fitted) {
                strainComputed_ = true;
                (all ? bestFitForAllComputed_ : bestFitForSelectedComputed_) = true;
            }
        }
        appendReport();
        break;
    }
    case StrainJobKind::StrainAtStations:
        strainAtStations_ = std::move(r.strains);
        if (r.enoughStations) {
            strainComputed_ = true;
            if (!anyResult()) strainComputed_ = false;
        }
        break;
    case StrainJobKind::Delaunay:
    case StrainJobKind::GridNearestNeighbor:
    case StrainJobKind::GridDistanceWeighted: {
        cells_ = std::move(r.cells);
        if (!r.enoughStations) break;
        const KindOfCells kind = r.kind == StrainJobKind::Delaunay ? KindOfCells::Delaunay
                                 : r.kind == StrainJobKind::GridNearestNeighbor ? KindOfCells::GridNearestNeighbor
                                                                                : KindOfCells::GridDistanceWeighted;
        strainComputed_ = true;
        kindOfCells_ = int(kind);
        if (kind != KindOfCells::Delaunay) updateParamStrainAtPoint();
        break;
    }
    }
    if (r.kind != StrainJobKind::BestFitForAll && r.kind != StrainJobKind::BestFitForSelected &&
        r.kind != StrainJobKind::StrainAtStations)
        setLimitsScaleBar();
    emit resultsChanged();
    updateChangeCount();
}

std::optional<std::vector<AdequateStation>> MyDocument::nearest(int count, double maxDist, double p1, double p2,
                                                                const std::vector<AdequateStation>& list,
                                                                double datum) const {
    if (count <= 0) return std::nullopt;
    const bool horizontal = computationDimension() == 2 || slice3D_ == "avgZ";
    const SearchPoint point{p1, p2, horizontal ? std::nullopt : std::optional<double>(datum)};
    const std::vector<Neighbour> found = nearestByScan(list, std::size_t(count), maxDist, point);
    if (found.empty()) return std::nullopt;
    return stationsFound(list, found);
}

void MyDocument::computeStrainAtPoint(double east, double north, int phase) {
    const ParamStrainAtPoint& par = paramStrainAtPoint_;
    if (phase == 1) {
        drawAlphaCircles_ = true;
        if (par.replacePoints) strainAtPoints_.clear();
        strainPointsAtMouseDown_ = strainAtPoints_.size();
        bringUpToDate(false);
        adeqStationsSAP_ = adeqStations_;
        minErrorSAP_ = minError();
    }
    const int dim = computationDimension();
    if (adeqStationsSAP_.size() < std::size_t(dim == 3 ? 4 : 3)) return;
    if (phase == 1 || phase == 2) {
        const double p1 = north, p2 = east;
        const std::size_t index = strainPointsAtMouseDown_;
        auto label = [&] { return placeLabel("point", p1, p2); };
        resetEstimateFaults(Estimates::strainAtPoints, 1);  // the tally follows the point being placed
        const double d = par.distance * distanceFactor();
        double z = arrayLim_[11];
        std::optional<Strain> result;
        std::string report;
        if (par.method == 0) {
            const auto neighbours = nearest(par.neighbours, d, p1, p2, adeqStationsSAP_, z);
            if (!neighbours) {
                nearestStationsPoint_.clear();
                toStrainReport_.clear();
            } else {
                nearestStationsPoint_ = *neighbours;
                if (dim == 3 && slice3D_ == "avgZ" && !neighbours->empty()) {
                    double sum = 0;
                    for (const AdequateStation& s : *neighbours) sum += s.x3fp().value_or(0);
                    z = sum / double(neighbours->size());
                }
                FitStatus status;
                result = bridge::strainForStations(theOperator_, *neighbours, parMD(), false, 0, p1, p2, dim, z,
                                                   minErrorSAP_, par.writeReport, &report, gridScaleAt(p1, p2, z), &status);
                if (!noteFit(Estimates::strainAtPoints, index, status, label)) result.reset();
            }
        } else {
            FitStatus status;
            if (dwSupportRule_ && !pointSupported(adeqStationsSAP_, p1, p2, d, dim)) {
                estimateFaults_[std::size_t(Estimates::strainAtPoints)].failed.add(index, label(), kBeyondTheData);
            } else {
                result = bridge::strainForStations(theOperator_, adeqStationsSAP_, parMD(), true, d, p1, p2, dim, z,
                                                   minErrorSAP_, par.writeReport, &report, gridScaleAt(p1, p2, z), &status);
                if (!noteFit(Estimates::strainAtPoints, index, status, label)) result.reset();
            }
        }
        if (result && par.writeReport) toStrainReport_ = QString::fromStdString(report);
        strainComputed_ = true;
        if (phase == 2 && strainAtPoints_.size() > strainPointsAtMouseDown_) strainAtPoints_.pop_back();
        if (result) strainAtPoints_.push_back(locate(*result, p1, p2, z));
    } else if (phase == 3) {
        if (!par.keepPoint && strainAtPoints_.size() > strainPointsAtMouseDown_) strainAtPoints_.pop_back();
        if (par.keepPoint) updateChangeCount();
        nearestStationsPoint_.clear();
        drawAlphaCircles_ = false;
        if (par.writeReport) appendReport();
    }
    if (!anyResult()) strainComputed_ = false;
    emit resultsChanged();
}

void MyDocument::computeStrainAtStations() { runDriver(StrainJobKind::StrainAtStations); }

void MyDocument::computeStrain() {
    // Recomputing results for changed data or settings is no change of its own: the change that
    // made it necessary is marked (or undone) by whoever made it.
    ++quietChanges_;
    bool ran = false;
    if (bestFitForAllComputed_) {
        computeBestFitForAll();
        ran = true;
    }
    if (bestFitForSelectedComputed_) {
        computeBestFitForSelected();
        ran = true;
    }
    if (!strainAtStations_.empty()) {
        computeStrainAtStations();
        ran = true;
    }
    switch (kindOfCells_) {
    case 1: computeDelaunay(); ran = true; break;
    case 2: computeGridNearestNeighbor(); ran = true; break;
    case 3: computeGridDistanceWeighted(); ran = true; break;
    default: break;
    }
    if (!ran) bringUpToDate(false);
    shouldComputeStrain_ = false;
    --quietChanges_;
    emit strainRecomputed();
}

std::vector<StrainJobKind> MyDocument::recomputeKinds() const {
    std::vector<StrainJobKind> kinds;
    if (bestFitForAllComputed_) kinds.push_back(StrainJobKind::BestFitForAll);
    if (bestFitForSelectedComputed_) kinds.push_back(StrainJobKind::BestFitForSelected);
    if (!strainAtStations_.empty()) kinds.push_back(StrainJobKind::StrainAtStations);
    switch (kindOfCells_) {
    case 1: kinds.push_back(StrainJobKind::Delaunay); break;
    case 2: kinds.push_back(StrainJobKind::GridNearestNeighbor); break;
    case 3: kinds.push_back(StrainJobKind::GridDistanceWeighted); break;
    default: break;
    }
    return kinds;
}

void MyDocument::installRecomputed(std::vector<StrainJobResult> results) {
    ++quietChanges_;
    for (StrainJobResult& r : results) installStrainJob(std::move(r));
    if (results.empty()) bringUpToDate(false);
    shouldComputeStrain_ = false;
    --quietChanges_;
    emit strainRecomputed();
}

void MyDocument::clearBestFit() {
    bestFitForAll_.clear();
    bestFitForSelected_.clear();
    bestFitForAllComputed_ = bestFitForSelectedComputed_ = false;
    if (strainAtPoints_.empty() && strainAtStations_.empty() && kindOfCells_ == 0) strainComputed_ = false;
    emit plotNeedsRedraw();
    emit resultsChanged();
    updateChangeCount();
}

void MyDocument::clearStrainAtPoints() {
    strainAtPoints_.clear();
    if (!bestFitForAllComputed_ && !bestFitForSelectedComputed_ && strainAtStations_.empty() &&
        kindOfCells_ == 0)
        strainComputed_ = false;
    emit plotNeedsRedraw();
    emit resultsChanged();
    updateChangeCount();
}

void MyDocument::clearStrainAtStations() {
    strainAtStations_.clear();
    if (!bestFitForAllComputed_ && !bestFitForSelectedComputed_ && strainAtPoints_.empty() &&
        kindOfCells_ == 0)
        strainComputed_ = false;
    emit plotNeedsRedraw();
    emit resultsChanged();
    updateChangeCount();
}

void MyDocument::clearCells() {
    cells_.clear();
    kindOfCells_ = 0;
    if (!bestFitForAllComputed_ && !bestFitForSelectedComputed_ && strainAtPoints_.empty() &&
        strainAtStations_.empty())
        strainComputed_ = false;
    setLimitsScaleBar();
    emit plotNeedsRedraw();
    emit resultsChanged();
    updateChangeCount();
}

void MyDocument::clearStrain() {
    bestFitForAll_.clear();
    bestFitForSelected_.clear();
    strainAtPoints_.clear();
    strainAtStations_.clear();
    cells_.clear();
    bestFitForAllComputed_ = bestFitForSelectedComputed_ = false;
    kindOfCells_ = 0;
    strainComputed_ = false;
    setLimitsScaleBar();
    emit plotNeedsRedraw();
    emit resultsChanged();
    updateChangeCount();
}

void MyDocument::clearStrainHistory() {
    strainHistory_.clear();
    toStrainReport_.clear();
    emit historyChanged();
}

}  // namespace ostrel
