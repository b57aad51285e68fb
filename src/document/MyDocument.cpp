/*
 * Keeps the document's station list, undo stack and modified flag in step. The constructor
 * connects the undo stack's signals so that the end-of-undo work and the modified flag follow the
 * stack, whoever drives it. Stations read from a file wait in read_ until they are accepted,
 * replace the present ones or are appended to them. replaceWithReadStations installs them, clears
 * the undo stack and rebuilds the plot state, the grid parameters and the results. bringUpToDate
 * runs the stale derived steps in a fixed order, and quietChanges_ keeps recomputation after an
 * undo or redo from counting as a change.
 */
#include "document/MyDocument.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ostrel {

MyDocument::MyDocument(QObject* parent) : QObject(parent) {
    // The end of an undo or redo runs from the stack's own signal, so that a QUndoView or a
    // QUndoGroup driving the stack has the same effect as the Edit menu.
    connect(&undoStack_, &QUndoStack::indexChanged, this, [this] {
        // undoRedoPending_ is set only by noteUndoRedo, so an index change caused by pushing a new
        // step skips the end-of-undo work.
        if (undoRedoPending_) endOfUndoRedo();
    });
    // setModifiedState emits only when the combined modified state actually flips, so a clean
    // change that an outside change masks stays silent.
    connect(&undoStack_, &QUndoStack::cleanChanged, this, [this] { setModifiedState(); });
}

MyDocument::MyDocument(TheOperator::DateSource dateSource, QObject* parent) : MyDocument(parent) {
    // The delegating constructor has already wired the signals; only the operator is replaced
    // here.
    theOperator_ = TheOperator(std::move(dateSource));
}

MyDocument::~MyDocument() = default;

double MyDocument::distanceFactor() const {
    // Method distances of LL and UTM data are in kilometres, so a distance of 2 becomes 2000 plot
    // units; plain data keep 1.
    return data_.coordinatesFormat == "LL" || data_.coordinatesFormat == "UTM" ? 1000.0 : 1.0;
}

void MyDocument::setPolygons(std::vector<Polygon> p) {
    data_.polygons = std::move(p);
    // The new polygons are re-prepared for the plot in the present reference frame.
    prepareStationsForPlotAndFrame(settings_.referenceFrame);
}

void MyDocument::updateChangeCount() {
    // Positive only while endOfUndoRedo recomputes results, which are then no change of their own.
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
    // lastModified_ remembers the last state emitted, so repeated calls emit only on transitions.
    if (modified == lastModified_) return;
    lastModified_ = modified;
    emit modifiedChanged(modified);
}

void MyDocument::resetDisplayOrder() { selection_.reset(data_.stations.size()); }

void MyDocument::setDisplayOrder(std::vector<int> order) {
    if (selection_.reorder(std::move(order))) emit selectionChanged();
}

void MyDocument::setStations(std::vector<Station> list) {
    data_.stations = std::move(list);
    // Outlier marks refer to the old list and are dropped; the caller must have stored the formats
    // in data_ first, since each station is processed with them.
    clearOutliers();
    for (Station& s : data_.stations) bridge::operateInStation(s, data_.format, data_.coordinatesFormat);
    resetDisplayOrder();
}

void MyDocument::setReadStations(ReadStations read) { read_ = std::move(read); }

MyDocument::ReplaceQuestion MyDocument::replaceQuestion() const {
    if (!read_) return ReplaceQuestion::ReplaceOnly;
    // The zone matters only for UTM data; LL or plain data with different zones still count as the
    // same.
    const bool sameZone = read_->coordinatesFormat != "UTM" || read_->utmZone == data_.utmZone;
    return read_->coordinatesFormat == data_.coordinatesFormat && sameZone && read_->dimension == data_.dimension
               ? ReplaceQuestion::ReplaceOrAdd
               : ReplaceQuestion::ReplaceOnly;
}

QString MyDocument::replaceInformativeText() const {
    return results_.strainComputed ? QStringLiteral("Strain will be deleted. There is no undo for this operation.")
                                   : QStringLiteral("There is no undo for this operation.");
}

bool MyDocument::acceptReadStations() {
    if (!read_) return false;
    // Installs at once only into an empty document; otherwise the caller must ask replaceQuestion
    // and answer it.
    if (!data_.stations.empty()) return false;
    replaceWithReadStations();
    updateChangeCount();
    return true;
}

void MyDocument::openReadStations() {
    if (!read_) return;
    replaceWithReadStations();
    // Reading the file a document is opened from is no change, so the document is marked clean
    // instead.
    setClean();
}

void MyDocument::answerReplaceQuestion(ReplaceQuestion question, ReplaceAnswer answer) {
    if (!read_ || answer == ReplaceAnswer::Cancel) {
        read_.reset();
        return;
    }
    if (question == ReplaceQuestion::ReplaceOnly) {
        // Polygons are dropped too, since they may not fit the read stations' coordinates.
        if (answer != ReplaceAnswer::Replace) return;
        data_.polygons.clear();
        replaceWithReadStations();
    } else if (answer == ReplaceAnswer::Replace) {
        replaceWithReadStations();
    } else if (!read_->stations.empty()) {
        appendStations();
    } else {
        // Adding an empty read changes no stations; the pending read is discarded.
        read_.reset();
    }
    updateChangeCount();
}

void MyDocument::appendStations() {
    if (!read_) return;
    // The file's stations first, then the present ones; velocities per year only when both are.
    read_->stations.insert(read_->stations.end(), data_.stations.begin(), data_.stations.end());
    // Velocities per year survive only when both sides have them: true with false gives false.
    read_->ratesPerYear = read_->ratesPerYear && data_.ratesPerYear;
    replaceWithReadStations();
}

void MyDocument::replaceWithReadStations() {
    // Without a pending read, the present formats with an empty list are installed, which empties
    // the document.
    ReadStations read =
        read_ ? std::move(*read_)
              : ReadStations{data_.format, data_.dimension, data_.coordinatesFormat, 0, {}, data_.ratesPerYear};
    read_.reset();
    emit progressStarted(QStringLiteral("Loading data. PLEASE WAIT"), true);
    data_.coordinatesFormat = read.coordinatesFormat;
    data_.ratesPerYear = read.ratesPerYear;
    data_.utmZone = read.utmZone;
    data_.format = read.stationsFormat;
    // Even formats are 2D, odd formats 3D: format 6 gives 2 and format 7 gives 3.
    data_.dimension = read.stationsFormat % 2 == 0 ? 2 : 3;
    emit stationsAboutToBeReset();
    setStations(std::move(read.stations));
    // Undo steps hold indexes into the replaced list, so they cannot apply to the new one.
    undoStack_.clear();
    emit stationsReset();
    emit settingsChanged();

    prepareStationsForPlotAndFrame(settings_.referenceFrame);
    setAdeqForPlot();
    setCountForMenuItems();
    const double extent = data_.stations.empty() ? 0 : derived_.extent.plotExtent();
    // Computed strain is cleared unless it came from a saved file; the flag is reset so the next
    // replacement clears it.
    if (results_.strainComputed && !results_.strainFromFile) clearStrain();
    const bool fromFile = results_.strainFromFile;
    results_.strainFromFile = false;

    if (!parametersFromOstrelFile_) {
        if (!data_.stations.empty() && extent > 0) resetGridParametersFromExtent();
    } else if (fromFile && results_.strainComputed && parametersFromOstrelFile_->size() <= 46) {
        computeStrain();
    }
    emit resultsChanged();
    emit progressTextChanged(QString::fromLatin1(kPlottingText));
    emit plotNeedsRedraw();
    emit scaleDisplChanged();
    emit progressFinished();
}

void MyDocument::resetGridParametersFromExtent() {
    const double extent = derived_.extent.plotExtent();
    double maxMagnitude = 0;
    for (const Station& s : data_.stations)
        if (s.magnitude() && *s.magnitude() > maxMagnitude) maxMagnitude = *s.magnitude();
    // Without any displacement the scale has no finite value; the present one is kept.
    if (maxMagnitude > 0 && std::isfinite(maxMagnitude)) view_.plot.scaleDispl = 0.1 * extent / maxMagnitude;
    // For an extent of 100 the spacings are 2 and 4, and for data with a coordinates format they
    // are 0.002 and 0.004 in kilometres. A largest displacement of 5 gives a scaleDispl of
    // 0.1·100/5 = 2.
    double d = extent / 50;
    double d2 = 2 * d;
    if (!data_.coordinatesFormat.empty()) {
        d /= 1000;
        d2 /= 1000;
    }
    settings_.paramDistWeighted = ParamDistWeighted{d, d2, false, false};
    settings_.paramNearestNeighbor = ParamNearestNeighbor{d, 6, d2, false, false};
    updateParamStrainAtPoint();
}

bool MyDocument::bringUpToDate(bool withStrain) {
    bool ran = false;
    // The order matters: adequate copies are built from prepared stations, and strain from
    // adequate copies.
    if (derived_.shouldPrepareStations) {
        prepareStationsForPlotAndFrame(settings_.referenceFrame);
        ran = true;
    }
    if (derived_.shouldUpdateAdeqForPlot) {
        setAdeqForPlot();
        ran = true;
    }
    if (withStrain && derived_.shouldComputeStrain) {
        computeStrain();
        ran = true;
    }
    return ran;
}

void MyDocument::selectTab(int tab, bool withStrain) {
    view_.currentTab = tab;
    if (bringUpToDate(withStrain)) emit plotNeedsRedraw();
    // Whatever tool was active, a tab change returns to Click.
    view_.cursorInt = MouseTool::Click;
}

void MyDocument::undo() { undoStack_.undo(); }

void MyDocument::redo() { undoStack_.redo(); }

void MyDocument::noteUndoRedo(bool undo) {
    // Several undo commands in one step start a single progress panel.
    if (undoRedoPending_) return;
    undoRedoPending_ = true;
    emit progressStarted(undo ? QStringLiteral("Undoing. PLEASE WAIT") : QStringLiteral("Redoing. PLEASE WAIT"), true);
}

void MyDocument::endOfUndoRedo() {
    undoRedoPending_ = false;
    // Results recomputed for the restored data are what was saved with it: no change of its own.
    ++quietChanges_;
    // On the stations tab nothing is recomputed; with strainRecomputedByCaller_ the strain is left
    // to the caller.
    const bool ran = view_.currentTab != StationsTab && bringUpToDate(!strainRecomputedByCaller_);
    --quietChanges_;
    if (ran) emit plotNeedsRedraw();
    emit progressFinished();
}

void MyDocument::beginAsNewDocument() {
    replaceWithReadStations();
    MapSettings map = view_.plot.map;
    // Only a copy with automatic scaling is applied, without an undo step; setClean then makes the
    // new document unmodified.
    map.autoScale = true;
    applyMapSettings(map);
    setClean();
}

}  // namespace ostrel
