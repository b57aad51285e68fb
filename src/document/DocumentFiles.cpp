// The document's files besides its saved form: station files read and written, polygon files,
// the stations table's transfers, and the plot rectangle and scale the plot reports through it.

#include <QFileInfo>

#include <algorithm>

#include "document/MyDocument.h"
#include "document/PlotRectangle.h"
#include "gis/StationInput.h"

namespace ostrel {

// ---- Station files read

StationsReadResult MyDocument::readStationsForDocument(const std::string& path, const StationInputOptions& options,
                                                       StationLayout* layoutUsed) {
    // A read that readStationInput already refused is passed back unchanged, without the zone
    // test.
    StationsReadResult read = readStationInput(path, options, layoutUsed);
    if (!read.okayToRead) return read;
    // A longitude and latitude read that spans too much for one zone is refused as a whole: its
    // stations are dropped and the reason replaces any earlier one, so a caller that checks only
    // okayToRead installs nothing.
    if (std::optional<std::string> why = oneZoneRefusal(path, read)) {
        read.okayToRead = false;
        read.readStations.clear();
        read.reason = std::move(*why);
    }
    return read;
}

std::optional<std::string> MyDocument::oneZoneRefusal(const std::string& path, const StationsReadResult& read) {
    // Only reads in the "LL" coordinate format are tested; every other format passes.
    if (read.newCoordinatesFormat != "LL") return std::nullopt;
    const std::optional<std::string> why = TheOperator::tooWideForOneZone(read.readStations, "i");
    if (!why) return std::nullopt;
    // The reason is prefixed with the file's path and a colon, so a message names the file it
    // refers to.
    return path + ": " + *why;
}

StationsReadResult MyDocument::readStationsFile(const std::string& path, const StationInputOptions& options) {
    // The stations are installed only when the read is accepted, so a refused read leaves the
    // document as it was. The progress report closes in either case.
    emit progressStarted(QString::fromLatin1(kReadingDataText), true);
    StationsReadResult read = readStationsForDocument(path, options);
    if (read.okayToRead) setReadStations(read);
    emit progressFinished();
    return read;
}

void MyDocument::setReadStations(StationsReadResult read) {
    // The result is taken by value, so its station list can be moved into the document's form
    // rather than copied.
    setReadStations(ReadStations{read.stationsFormat, read.newDimension, read.newCoordinatesFormat, read.newUtmZone,
                                 std::move(read.readStations), read.ratesPerYear});
}

// ---- Polygon files

PolygonsReadResult MyDocument::readPolygonsFile(const std::string& path) const {
    // Polygons are read in the document's present coordinate format and zone, so they must be read
    // after the stations that set them. Nothing is installed here.
    return polygonsFromTextFile(path, data_.coordinatesFormat, data_.utmZone);
}

void MyDocument::installReadPolygons(std::vector<Polygon> read, ReplaceAnswer answer) {
    // With no polygons yet, the read ones are installed whatever the answer. Otherwise Replace
    // swaps them in and Add appends them. Any other answer returns before any signal or change
    // count, so the document stays unchanged.
    if (data_.polygons.empty()) {
        data_.polygons = std::move(read);
    } else if (answer == ReplaceAnswer::Replace) {
        data_.polygons = std::move(read);
    } else if (answer == ReplaceAnswer::Add) {
        data_.polygons.insert(data_.polygons.end(), std::make_move_iterator(read.begin()),
                              std::make_move_iterator(read.end()));
    } else {
        return;
    }
    // When the station step is stale it is run in full for the reference frame; otherwise only the
    // polygons are brought into the plot frame.
    if (derived_.shouldPrepareStations)
        prepareStationsForPlotAndFrame(settings_.referenceFrame);
    else
        preparePolygonsForPlot();
    emit polygonsChanged();
    emit plotNeedsRedraw();
    updateChangeCount();
}

// ---- Station files written

std::vector<Station> MyDocument::stationsInDisplayOrder() const {
    // Copies the stations in table order; each index in displayOrder is taken to lie within
    // data_.stations.
    std::vector<Station> rows;
    rows.reserve(selection_.displayOrder.size());
    for (int s : selection_.displayOrder) rows.push_back(data_.stations[std::size_t(s)]);
    return rows;
}

// Writes only from the job's own fields, so the document can change after the job is built without
// altering what is written.
StationsWriteResult StationsWriteJob::write(const std::string& path) const {
    return stationsToTextFile(path, rows, stationsFormat, coordinatesFormat, utmZone, referenceFrame, coordFormat);
}

StationsWriteJob MyDocument::stationsWriteJob(const std::string& coordFormat) {
    // Stale derived steps are run before the snapshot is taken, and a redraw is asked for only
    // when bringUpToDate reports that it ran something.
    if (bringUpToDate()) emit plotNeedsRedraw();
    StationsWriteJob job;
    job.rows = stationsInDisplayOrder();
    job.stationsFormat = data_.format;
    job.coordinatesFormat = data_.coordinatesFormat;
    job.utmZone = data_.utmZone;
    job.referenceFrame = settings_.referenceFrame;
    // Without a coordinate format the requested number format is dropped and an empty string is
    // passed on.
    job.coordFormat = data_.coordinatesFormat.empty() ? std::string() : coordFormat;
    return job;
}

StationsWriteResult MyDocument::writeStationsToText(const std::string& path, const std::string& coordFormat) {
    // The job is built before progress starts, so the catching up in stationsWriteJob is not
    // reported as writing.
    const StationsWriteJob job = stationsWriteJob(coordFormat);
    emit progressStarted(QString::fromLatin1(kWritingStationsText), true);
    StationsWriteResult result = job.write(path);
    emit progressFinished();
    return result;
}

// ---- The stations table's transfers

QString MyDocument::rowsText(std::vector<int> rows, const std::vector<std::string_view>& keys) const {
    // Rows are sorted and duplicates removed, so each row is copied once, top to bottom, whatever
    // order the selection gave; for example {5, 2, 5} becomes {2, 5}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QString text;
    text.reserve(2000);
    for (int row : rows) {
        // Rows outside the table are skipped without a message.
        if (row < 0 || std::size_t(row) >= selection_.displayOrder.size()) continue;
        const Station& s = data_.stations[std::size_t(selection_.displayOrder[std::size_t(row)])];
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Each row becomes one line: fields are separated by tabs, with a newline after the
            // last. A key with no number leaves its field empty but keeps its separator, so the
            // columns stay aligned; for example keys {stationName, x} give "A\t1.0000\n".
            if (keys[i] == "stationName") {
                text += QString::fromStdString(s.stationName());
            } else if (const auto* n = s.numberForKey(keys[i]); n && *n) {
                text += QString::asprintf("%.4f", **n);
            }
            text += i + 1 == keys.size() ? QLatin1Char('\n') : QLatin1Char('\t');
        }
    }
    return text;
}

QString MyDocument::acceptableDroppedFile(const QStringList& paths) {
    // Paths are scanned from the last to the first, so the last one ending in txt or text, in any
    // case, is taken. An empty QString means none qualifies.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        const QString suffix = QFileInfo(*it).suffix();
        if (suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0 ||
            suffix.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0)
            return *it;
    }
    return {};
}

// ---- The plot's rectangle and scale

QRectF MyDocument::plotViewRect() const { return view_.viewSize ? QRectF(QPointF(0, 0), *view_.viewSize) : QRectF(); }

QRectF MyDocument::automaticScaleRect() const {
    // Fits the adequate stations to the plot view's size; without a view the size is empty.
    return automaticPlotRect(*derived_.adeqStations, plotViewRect().size());
}

QRectF MyDocument::userDefinedRect() const {
    // A user-defined rectangle is returned as stored.
    if (view_.plot.userDefinedScale) return view_.plot.userDefinedRect;
    // Without a plot view and without stations there is no automatic rectangle: the stored one stays.
    if (!view_.viewSize && derived_.adeqStations->empty()) return view_.plot.userDefinedRect;
    return automaticScaleRect();
}

double MyDocument::plotScaleAt(const QSizeF& size) const {
    // The size is given by the caller rather than taken from the plot view, so a scale can be
    // found for any size.
    const QRectF rect =
        view_.plot.userDefinedScale ? view_.plot.userDefinedRect : automaticPlotRect(*derived_.adeqStations, size);
    return plotScaleFor(rect, size);
}

double MyDocument::realToPlotScale() const {
    // Without a plot view the ratio is 1.
    if (!view_.viewSize) return 1.0;
    // The reciprocal of the plot scale for the rectangle in use and the view's size.
    return 1.0 / plotScaleFor(userDefinedRect(), plotViewRect().size());
}

void MyDocument::setUserDefinedScale(bool userDefined, const QRectF& rect) {
    // Both values are set in one change, so changePlotSettings compares them together: an
    // unchanged pair does nothing, and a changed one causes a single redraw.
    changePlotSettings([&](PlotSettings& p) {
        p.userDefinedScale = userDefined;
        p.userDefinedRect = rect;
    });
}

}  // namespace ostrel
