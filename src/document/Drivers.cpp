// Best fits, strain at picked points and at stations, recomputation and the clearing actions.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "document/MyDocument.h"
#include "engine/NearestStations.h"
#include "records/NumberText.h"

namespace ostrel {

namespace {
struct Box {
    double p1, p2;
};

Box centreOfBox(const std::vector<AdequateStation>& a) {
    double lo1 = *a.front().x1fp(), hi1 = lo1, lo2 = *a.front().x2fp(), hi2 = lo2;
    for (const AdequateStation& s : a) {
        lo1 = std::min(lo1, *s.x1fp());
        hi1 = std::max(hi1, *s.x1fp());
        lo2 = std::min(lo2, *s.x2fp());
        hi2 = std::max(hi2, *s.x2fp());
    }
    return {(lo1 + hi1) / 2, (lo2 + hi2) / 2};
}
}  // namespace

void MyDocument::resetEstimateFaults(Estimates which, std::size_t total) {
    EstimateFaults& f = estimateFaults_[std::size_t(which)];
    f.failed.reset(total);
    f.illConditioned.reset(total);
}

std::string MyDocument::placeLabel(const char* what, double p1, double p2) const {
    if (coordinatesFormat_ == "LL" && isHorizontal()) {
        const Pair ll = TheOperator::llForEasting(p2, p1, avUtmZone_.zoneLong, avUtmZone_.zoneLat, avUtmZone_.lambda0);
        return cformat("%s at %.4f %.4f", what, ll.first, ll.second);
    }
    return cformat("%s at %.6g %.6g", what, p2, p1);
}

bool MyDocument::noteFit(Estimates which, std::size_t index, const FitStatus& status,
                         const std::function<std::string()>& label) {
    EstimateFaults& f = estimateFaults_[std::size_t(which)];
    if (!status.ok()) {
        f.failed.add(index, label(), fitFailureText(status.failure));
        return false;
    }
    if (status.conditionNumber > kIllConditioned)
        f.illConditioned.add(index, label(), "condition number above " + std::to_string(int(kIllConditioned)));
    return true;
}

std::vector<AdequateStation> MyDocument::dwGroup(const NearestStations& tree, const std::vector<AdequateStation>& a,
                                                 double p1, double p2, double alpha) {
    const SearchPoint point{p1, p2, std::nullopt};
    // A fit needs three stations whose weight is not negligible against the heaviest (the
    // nearest): one that only stations of negligible weight could determine (a lone station with
    // far ones about it) rests on digits double precision does not hold, and has no result. The
    // stations left out are those negligible against the sixth nearest, so that they are also
    // negligible against the lighter stations that determine the gradient.
    const std::vector<Neighbour> closest =
        tree.nearest(std::min<std::size_t>(6, tree.size()), std::numeric_limits<double>::infinity(), point);
    std::vector<AdequateStation> group;
    const double reach = kNegligibleWeightRadius * alpha;
    std::size_t weighty = 0;
    for (const Neighbour& n : closest) weighty += n.distance <= closest.front().distance + reach * reach;
    if (weighty < 3) return group;
    double reference = 0;  // squared distances
    for (const Neighbour& n : closest) reference = std::max(reference, n.distance);
    const double radius = std::min(std::sqrt(reference + reach * reach), kZeroWeightRadius * alpha);
    for (std::size_t i : tree.withinRadius(radius, point)) group.push_back(a[i]);
    return group;
}

bool MyDocument::surroundedByStations(const std::vector<AdequateStation>& stations,
                                      const std::vector<std::size_t>& near, double p1, double p2,
                                      std::size_t minimum) {
    std::vector<double> angles;
    angles.reserve(near.size());
    for (std::size_t i : near) {
        const double d1 = stations[i].x1fp().value_or(0) - p1, d2 = stations[i].x2fp().value_or(0) - p2;
        if (d1 == 0 && d2 == 0) continue;  // a station at the point itself says nothing of around it
        angles.push_back(std::atan2(d2, d1));
    }
    if (near.size() < minimum || angles.size() < 2) return false;
    std::sort(angles.begin(), angles.end());
    double largestGap = angles.front() + 2 * std::numbers::pi - angles.back();
    for (std::size_t k = 1; k < angles.size(); ++k) largestGap = std::max(largestGap, angles[k] - angles[k - 1]);
    return largestGap < std::numbers::pi;
}

bool MyDocument::pointSupported(const std::vector<AdequateStation>& stations, double p1, double p2, double alpha,
                                int dimension) {
    const double r = kSupportRadius * alpha;
    std::vector<std::size_t> near;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const double d1 = stations[i].x1fp().value_or(0) - p1, d2 = stations[i].x2fp().value_or(0) - p2;
        if (d1 * d1 + d2 * d2 <= r * r) near.push_back(i);
    }
    return surroundedByStations(stations, near, p1, p2, dimension == 3 ? 4 : 3);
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

void MyDocument::appendReport() { strainHistory_ += toStrainReport_; }

void MyDocument::computeBestFit(const std::vector<AdequateStation>& a, std::vector<Strain>& result, bool& computed) {
    const double z = arrayLim_[11];
    const int dim = computationDimension();
    const Estimates which = &result == &bestFitForAll_ ? Estimates::bestFitForAll : Estimates::bestFitForSelected;
    resetEstimateFaults(which, 1);
    if (a.size() >= std::size_t(dim == 3 ? 4 : 3)) {
        const Box c = centreOfBox(a);
        std::string report;
        FitStatus status;
        const Strain s = bridge::strainForStations(theOperator_, a, parMD(), false, 0, c.p1, c.p2, dim, z, minError(),
                                                   true, &report, gridScaleAt(c.p1, c.p2, z), &status);
        toStrainReport_ = QString::fromStdString(report);
        if (noteFit(which, 0, status, [] { return std::string("best fit"); })) {
            result.push_back(locate(s, c.p1, c.p2, z));
            strainComputed_ = true;
            computed = true;
        }
    }
    appendReport();
    updateChangeCount();
}

void MyDocument::computeBestFitForAll() {
    bestFitForAll_.clear();
    bringUpToDate(false);
    computeBestFit(adeqStations_, bestFitForAll_, bestFitForAllComputed_);
}

void MyDocument::computeBestFitForSelected() {
    bestFitForSelected_.clear();
    bringUpToDate(false);
    computeBestFit(adeqSelStations_, bestFitForSelected_, bestFitForSelectedComputed_);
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
}

void MyDocument::computeStrainAtStations() {
    strainAtStations_.clear();
    bringUpToDate(false);
    const std::vector<AdequateStation>& a = adeqStations_;
    const int dim = computationDimension();
    if (a.size() >= std::size_t(dim == 3 ? 4 : 3)) {
        emit progressStarted(QStringLiteral("Computing strain. PLEASE WAIT"), false);
        const ParamStrainAtPoint& par = paramStrainAtPoint_;
        const double d = par.distance * distanceFactor();
        const double me = minError();
        const ParMD parameters = parMD();
        // The tree returns what a scan of the whole list returns; for distance weighting it only
        // leaves out stations whose weight is exactly zero, so the fits are the same.
        const bool withHeight = dim == 3 && slice3D_ != "avgZ";
        const NearestStations tree(a, par.method == 0 ? withHeight : false);
        strainAtStations_.reserve(a.size());
        resetEstimateFaults(Estimates::strainAtStations, a.size());
        for (std::size_t index = 0; index < a.size(); ++index) {
            const AdequateStation& s = a[index];
            const double p1 = *s.x1fp(), p2 = *s.x2fp();
            const double z = dim == 3 ? s.x3fp().value_or(0) : arrayLim_[11];
            std::optional<Strain> result;
            std::vector<AdequateStation> group;
            FitStatus status{FitFailure::tooFewStations, 0};
            if (par.method == 0) {
                const SearchPoint point{p1, p2, withHeight ? std::optional<double>(z) : std::nullopt};
                group = stationsFound(a, tree.nearest(std::size_t(std::max(par.neighbours, 0)), d, point));
                if (par.neighbours > 0 && !group.empty())
                    result = bridge::strainForStations(theOperator_, group, parameters, false, 0, p1, p2, dim, z, me, false,
                                                       nullptr, gridScaleAt(p1, p2, z), &status);
            } else if (dim == 2 && d > 0 && std::isfinite(d)) {
                group = dwGroup(tree, a, p1, p2, d);
                result = bridge::strainForStations(theOperator_, group, parameters, true, d, p1, p2, dim, z, me, false,
                                                   nullptr, gridScaleAt(p1, p2, z), &status);
            } else {
                result = bridge::strainForStations(theOperator_, a, parameters, true, d, p1, p2, dim, z, me, false, nullptr,
                                                   gridScaleAt(p1, p2, z), &status);
            }
            if (noteFit(Estimates::strainAtStations, index, status, [&] { return s.stationName(); }))
                strainAtStations_.push_back(locate(*result, p1, p2, z));
            emit progressAdvanced(95.0 / double(a.size()));
        }
        strainComputed_ = true;
        emit progressFinished();
        if (!anyResult()) strainComputed_ = false;
    }
    updateChangeCount();
}

void MyDocument::computeStrain() {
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
    emit strainRecomputed();
}

void MyDocument::clearBestFit() {
    bestFitForAll_.clear();
    bestFitForSelected_.clear();
    bestFitForAllComputed_ = bestFitForSelectedComputed_ = false;
    if (strainAtPoints_.empty() && strainAtStations_.empty() && kindOfCells_ == 0) strainComputed_ = false;
    emit plotNeedsRedraw();
    updateChangeCount();
}

void MyDocument::clearStrainAtPoints() {
    strainAtPoints_.clear();
    if (!bestFitForAllComputed_ && !bestFitForSelectedComputed_ && strainAtStations_.empty() &&
        kindOfCells_ == 0)
        strainComputed_ = false;
    emit plotNeedsRedraw();
    updateChangeCount();
}

void MyDocument::clearStrainAtStations() {
    strainAtStations_.clear();
    if (!bestFitForAllComputed_ && !bestFitForSelectedComputed_ && strainAtPoints_.empty() &&
        kindOfCells_ == 0)
        strainComputed_ = false;
    emit plotNeedsRedraw();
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
    updateChangeCount();
}

void MyDocument::clearStrainHistory() {
    strainHistory_.clear();
    toStrainReport_.clear();
}

}  // namespace ostrel
