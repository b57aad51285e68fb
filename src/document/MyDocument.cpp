#include "document/MyDocument.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ostrel {

MyDocument::MyDocument(QObject* parent) : QObject(parent) {
    // The end of an undo or redo runs from the stack's own signal, so that a QUndoView or a
    // QUndoGroup driving the stack has the same effect as the Edit menu.
    connect(&undoStack_, &QUndoStack::indexChanged, this, [this] {
        if (undoRedoPending_) endOfUndoRedo();
    });
    connect(&undoStack_, &QUndoStack::cleanChanged, this, [this] { setModifiedState(); });
}

MyDocument::MyDocument(TheOperator::DateSource dateSource, QObject* parent)
    : MyDocument(parent) {
    theOperator_ = TheOperator(std::move(dateSource));
}

MyDocument::~MyDocument() = default;

double MyDocument::distanceFactor() const {
    return coordinatesFormat_ == "LL" || coordinatesFormat_ == "UTM" ? 1000.0 : 1.0;
}

void MyDocument::setPolygons(std::vector<Polygon> p) {
    polygons_ = std::move(p);
    prepareStationsForPlotAndFrame(referenceFrame_);
}

void MyDocument::updateChangeCount() {
    if (quietChanges_ > 0) return;
    ++changeCount_;
    changedOutsideStack_ = true;
    setModifiedState();
}

void MyDocument::setClean() {
    changedOutsideStack_ = false;
    undoStack_.setClean();
    setModifiedState();
}

void MyDocument::setModifiedState() {
    const bool modified = isModified();
    if (modified == lastModified_) return;
    lastModified_ = modified;
    emit modifiedChanged(modified);
}

void MyDocument::resetDisplayOrder() {
    displayOrder_.resize(stations_.size());
    std::iota(displayOrder_.begin(), displayOrder_.end(), 0);
    selectedRows_.clear();
}

void MyDocument::setDisplayOrder(std::vector<int> order) {
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> identity(stations_.size());
    std::iota(identity.begin(), identity.end(), 0);
    if (sorted != identity) return;  // not a permutation of the stations
    // The selection follows its stations into the new order.
    std::vector<int> selectedStations;
    for (int row : selectedRows_) selectedStations.push_back(displayOrder_[std::size_t(row)]);
    displayOrder_ = std::move(order);
    std::vector<int> rows;
    for (std::size_t r = 0; r < displayOrder_.size(); ++r)
        if (std::find(selectedStations.begin(), selectedStations.end(), displayOrder_[r]) !=
            selectedStations.end())
            rows.push_back(int(r));
    selectedRows_ = rows;
    emit selectionChanged();
}

void MyDocument::setStations(std::vector<Station> list) {
    stations_ = std::move(list);
    clearOutliers();
    for (Station& s : stations_) bridge::operateInStation(s, stationsFormat_, coordinatesFormat_);
    resetDisplayOrder();
}

void MyDocument::setReadStations(ReadStations read) { read_ = std::move(read); }

MyDocument::ReplaceQuestion MyDocument::replaceQuestion() const {
    if (!read_) return ReplaceQuestion::ReplaceOnly;
    const bool sameZone = read_->coordinatesFormat != "UTM" || read_->utmZone == utmZone_;
    return read_->coordinatesFormat == coordinatesFormat_ && sameZone &&
                   read_->dimension == dimension_
               ? ReplaceQuestion::ReplaceOrAdd
               : ReplaceQuestion::ReplaceOnly;
}

QString MyDocument::replaceInformativeText() const {
    return strainComputed_ ? QStringLiteral("Strain will be deleted. There is no undo for this operation.")
                           : QStringLiteral("There is no undo for this operation.");
}

bool MyDocument::acceptReadStations() {
    if (!read_) return false;
    if (!stations_.empty()) return false;
    replaceWithReadStations();
    updateChangeCount();
    return true;
}

void MyDocument::answerReplaceQuestion(ReplaceQuestion question, ReplaceAnswer answer) {
    if (!read_ || answer == ReplaceAnswer::Cancel) {
        read_.reset();
        return;
    }
    if (question == ReplaceQuestion::ReplaceOnly) {
        if (answer != ReplaceAnswer::Replace) return;
        polygons_.clear();
        replaceWithReadStations();
    } else if (answer == ReplaceAnswer::Replace) {
        replaceWithReadStations();
    } else if (!read_->stations.empty()) {
        appendStations();
    } else {
        read_.reset();
    }
    updateChangeCount();
}

void MyDocument::appendStations() {
    if (!read_) return;
    // The file's stations first, then the present ones; velocities per year only when both are.
    read_->stations.insert(read_->stations.end(), stations_.begin(), stations_.end());
    read_->ratesPerYear = read_->ratesPerYear && ratesPerYear_;
    replaceWithReadStations();
}

void MyDocument::replaceWithReadStations() {
    ReadStations read = read_ ? std::move(*read_) : ReadStations{stationsFormat_, dimension_,
                                                                 coordinatesFormat_, 0, {}, ratesPerYear_};
    read_.reset();
    emit progressStarted(QStringLiteral("Loading data. PLEASE WAIT"), true);
    coordinatesFormat_ = read.coordinatesFormat;
    ratesPerYear_ = read.ratesPerYear;
    utmZone_ = read.utmZone;
    stationsFormat_ = read.stationsFormat;
    dimension_ = read.stationsFormat % 2 == 0 ? 2 : 3;
    emit stationsAboutToBeReset();
    setStations(std::move(read.stations));
    undoStack_.clear();
    emit stationsReset();
    emit settingsChanged();

    prepareStationsForPlotAndFrame(referenceFrame_);
    setAdeqForPlot();
    setCountForMenuItems();
    const double extent = stations_.empty() ? 0 : std::max(arrayLim_[8], arrayLim_[9]);
    if (strainComputed_ && !strainFromFile_) clearStrain();
    const bool fromFile = strainFromFile_;
    strainFromFile_ = false;

    if (!parametersFromOstrelFile_) {
        if (!stations_.empty() && extent > 0) resetGridParametersFromExtent();
    } else if (fromFile && strainComputed_ && parametersFromOstrelFile_->size() <= 46) {
        computeStrain();
    }
    emit resultsChanged();
    emit progressTextChanged(QString::fromLatin1(kPlottingText));
    emit plotNeedsRedraw();
    emit scaleDisplChanged();
    emit progressFinished();
}

void MyDocument::resetGridParametersFromExtent() {
    const double extent = std::max(arrayLim_[8], arrayLim_[9]);
    double maxMagnitude = 0;
    for (const Station& s : stations_)
        if (s.magnitude() && *s.magnitude() > maxMagnitude) maxMagnitude = *s.magnitude();
    // Without any displacement the scale has no finite value; the present one is kept.
    if (maxMagnitude > 0 && std::isfinite(maxMagnitude)) plot_.scaleDispl = 0.1 * extent / maxMagnitude;
    double d = extent / 50;
    double d2 = 2 * d;
    if (!coordinatesFormat_.empty()) {
        d /= 1000;
        d2 /= 1000;
    }
    paramDistWeighted_ = ParamDistWeighted{d, d2, false, false};
    paramNearestNeighbor_ = ParamNearestNeighbor{d, 6, d2, false, false};
    updateParamStrainAtPoint();
}

bool MyDocument::bringUpToDate(bool withStrain) {
    bool ran = false;
    if (shouldPrepareStations_) {
        prepareStationsForPlotAndFrame(referenceFrame_);
        ran = true;
    }
    if (shouldUpdateAdeqForPlot_) {
        setAdeqForPlot();
        ran = true;
    }
    if (withStrain && shouldComputeStrain_) {
        computeStrain();
        ran = true;
    }
    return ran;
}

void MyDocument::selectTab(int tab, bool withStrain) {
    currentTab_ = tab;
    if (bringUpToDate(withStrain)) emit plotNeedsRedraw();
    cursorInt_ = 0;
}

void MyDocument::undo() { undoStack_.undo(); }

void MyDocument::redo() { undoStack_.redo(); }

void MyDocument::noteUndoRedo(bool undo) {
    if (undoRedoPending_) return;
    undoRedoPending_ = true;
    emit progressStarted(undo ? QStringLiteral("Undoing. PLEASE WAIT") : QStringLiteral("Redoing. PLEASE WAIT"),
                         true);
}

void MyDocument::endOfUndoRedo() {
    undoRedoPending_ = false;
    // Results recomputed for the restored data are what was saved with it: no change of its own.
    ++quietChanges_;
    const bool ran = currentTab_ != StationsTab && bringUpToDate();
    --quietChanges_;
    if (ran) emit plotNeedsRedraw();
    emit progressFinished();
}

}  // namespace ostrel
