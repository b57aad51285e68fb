#pragma once
// One Ostrel document without its window. `MyDocument` is the facade every caller (the window, the
// command line, scripts) goes through: each user action is one of its operations, and the undo
// commands are its own. It owns its state in parts, each a value with its own header: the station
// list, the table selection, the computation settings, the results, the plot state and the lazily
// updated derived state.

#include <QByteArray>
#include <QObject>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <QVariantList>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "document/CellColoring.h"
#include "document/ComputationSettings.h"
#include "document/DerivedState.h"
#include "document/EngineBridge.h"
#include "document/EstimateTally.h"
#include "document/MouseTool.h"
#include "document/OverlayPlotLines.h"
#include "document/Parameters.h"
#include "document/PlotSettings.h"
#include "document/PlotState.h"
#include "document/StationList.h"
#include "document/StrainJob.h"
#include "document/StrainResults.h"
#include "document/TableSelection.h"
#include "engine/Outliers.h"
#include "engine/TheOperator.h"
#include "gis/OverlayLines.h"
#include "gis/StationInput.h"
#include "records/AdequateStation.h"
#include "records/Cell.h"
#include "records/Station.h"
#include "records/Strain.h"
#include "stationfiles/PolygonFileReader.h"
#include "stationfiles/StationFileReader.h"
#include "stationfiles/StationFileWriter.h"

namespace ostrel {

class NearestStations;

// One line on a screen: how many stations were tested, how many disagree, and the rule.
std::string outlierSummary(const OutlierScreen& screen);

// One field of one station changed by an undoable edit: its value before and after.
struct StationEdit {
    using Value = std::variant<bool, std::string, std::optional<double>>;
    int index = 0;
    std::string key;
    Value value;
};

// A station before and after an undoable step.
struct StationChange {
    int index = 0;
    Station before, after;
};

// What a station file just read brings with it.
struct ReadStations {
    int stationsFormat = 6;
    int dimension = 2;
    std::string coordinatesFormat;
    int utmZone = 30;
    std::vector<Station> stations;
    bool ratesPerYear = false;  // displacements are velocities per year
};

// A saved document decoded but not yet installed in a document. Decoding reads no document, so a
// window may decode a large file on another thread and install it on the document's own.
struct DecodedDocument {
    ReadStations read;
    QVariantList parameters;
    std::vector<Polygon> polygons;
    bool strainComputed = false;
    std::vector<Strain> bestFitForAll, bestFitForSelected, strainAtPoints, strainAtStations;
    KindOfCells kindOfCells = KindOfCells::None;
    std::vector<Cell> cells;
    std::vector<double> paramStrainAtPoint, paramDelaunay, paramNearestNeighbor, paramDistWeighted;
    QPolygonF cellsOutline;  // in the computation frame (see PlotState)
    std::vector<MapSettings::Overlay> overlays;
};

// What writing the stations needs, copied on the document's thread: the stations in the table's
// displayed order and the formats. `write` may run on any thread.
struct StationsWriteJob {
    std::vector<Station> rows;
    int stationsFormat = 6;
    std::string coordinatesFormat;
    int utmZone = 30;
    std::string referenceFrame = "i";
    std::string coordFormat;  // the output: "LL", "UTM" or ""
    StationsWriteResult write(const std::string& path) const;
};

class MyDocument : public QObject {
    Q_OBJECT

public:
    enum Tab { PlotTab = 0, StationsTab = 1, HistoryTab = 2 };
    // Which question a station file read into a document that has stations asks.
    enum class ReplaceQuestion { ReplaceOrAdd, ReplaceOnly };
    enum class ReplaceAnswer { Replace, Add, Cancel };
    enum class ClickOption { Add, Replace };
    using StationValue = StationEdit::Value;

    // Bulk actions on station lists longer than this (activation, reference station, displacement
    // scale) are not undoable; shorter lists change as one undo step.
    static constexpr std::size_t kUndoableBulkLimit = 1000;
    // From this many available stations on, settings changes show the progress panel.
    static constexpr std::size_t kProgressLimit = 10000;
    // Progress texts of work that a window may also run on another thread.
    static constexpr const char* kReadingDataText = "Reading data. PLEASE WAIT";
    static constexpr const char* kWritingStationsText = "Writing stations. PLEASE WAIT";
    static constexpr const char* kPlottingText = "Plotting. PLEASE WAIT";

    explicit MyDocument(QObject* parent = nullptr);
    // A document whose calculation reports are dated by `dateSource` (tests fix the date).
    explicit MyDocument(TheOperator::DateSource dateSource, QObject* parent = nullptr);
    ~MyDocument() override;

    // ---- Stations and their formats
    const std::vector<Station>& stations() const { return data_.stations; }
    int stationsFormat() const { return data_.format; }
    int dimension() const { return data_.dimension; }
    const std::string& coordinatesFormat() const { return data_.coordinatesFormat; }
    // The stations' displacements are velocities per year (read from a GNSS velocity file, or saved
    // so); false when their time unit is not known (Ostrel station files do not say it).
    bool ratesPerYear() const { return data_.ratesPerYear; }
    int utmZone() const { return data_.utmZone; }
    const std::vector<Polygon>& polygons() const { return data_.polygons; }
    void setPolygons(std::vector<Polygon> p);
    // Sets the station format (0 to 9) and its dimension; with stations present only a format of
    // the same dimension is taken. False when refused.
    bool setStationsFormat(int format);
    // "LL", "UTM" or ""; refused (false) while the document has stations.
    bool setCoordinatesFormat(const std::string& format);
    // The UTM zone of "UTM" data, signed; 0 gives 30, a zone beyond +-60 and any change while the
    // document has stations are refused. Returns the zone now held.
    int setUtmZone(int zone);
    // The computation dimension: 3 for 3D data not treated as 2D, else 2.
    int computationDimension() const { return settings_.computationDimension(data_.dimension); }
    // The factor that turns the distances of the method lists into plot units (1000 for kilometres).
    double distanceFactor() const;

    // ---- Installing stations read from a file
    // Holds the stations of a file until they are accepted. The document is not changed yet.
    void setReadStations(ReadStations read);
    // The stations of an accepted read, with their formats.
    void setReadStations(StationsReadResult read);
    // True when the read stations were installed at once (the document had none); otherwise the
    // caller asks `replaceQuestion()` and answers with `answerReplaceQuestion()`.
    bool acceptReadStations();
    // A new document made from a station file just opened: its stations installed as read, with
    // nothing changed since (reading a file is not a change).
    void openReadStations();
    ReplaceQuestion replaceQuestion() const;
    QString replaceInformativeText() const;
    void answerReplaceQuestion(ReplaceQuestion question, ReplaceAnswer answer);
    void replaceWithReadStations();
    void appendStations();
    // Reads a station file for a document, as the window, the command line and scripts all do:
    // Ostrel's station files and the velocity layouts the gis layer recognises, with `options`
    // choosing the columns and the unit. Geographic stations one UTM zone cannot hold are refused
    // (the computations project them into one). Reads no document: any thread may call it.
    static StationsReadResult readStationsForDocument(const std::string& path, const StationInputOptions& options = {},
                                                      StationLayout* layoutUsed = nullptr);
    // Why the stations of a read of `path` cannot be projected into one UTM zone ("<path>: ..."),
    // or nothing: they are not geographic, or one zone holds them.
    static std::optional<std::string> oneZoneRefusal(const std::string& path, const StationsReadResult& read);
    // Reads a station file as readStationsForDocument does, under the progress text "Reading
    // data. PLEASE WAIT"; when it is accepted its stations become the read stations (then
    // `acceptReadStations()`). The result says why a file was refused.
    StationsReadResult readStationsFile(const std::string& path, const StationInputOptions& options = {});

    // ---- Polygon files
    // Reads a polygon file for this document's coordinates format and zone; nothing changes yet.
    PolygonsReadResult readPolygonsFile(const std::string& path) const;
    // Installing read polygons asks "Replace or add to the current polygons?" when there are some.
    bool polygonsQuestionNeeded() const { return !data_.polygons.empty(); }
    // Installs read polygons: taken as they are when the document has none, else replacing the
    // present ones or added after them (Cancel: nothing). They are prepared for the plot, the plot
    // redraws and the document is marked changed; there is no undo for this.
    void installReadPolygons(std::vector<Polygon> read, ReplaceAnswer answer = ReplaceAnswer::Replace);

    // ---- Station files written
    // The stations in the table's displayed order.
    std::vector<Station> stationsInDisplayOrder() const;
    // Data with a coordinates format ask "Lat-Long or UTM?"; plain data are written as they are.
    bool writeStationsAsksCoordinates() const { return !data_.coordinatesFormat.empty(); }
    // Brings derived state up to date (the plot redraws when anything ran) and copies what writing
    // the stations in `coordFormat` ("LL", "UTM"; "" for plain data) needs.
    StationsWriteJob stationsWriteJob(const std::string& coordFormat);
    // The job written to `path` under the progress text "Writing stations. PLEASE WAIT".
    StationsWriteResult writeStationsToText(const std::string& path, const std::string& coordFormat);

    // ---- The stations table's transfers
    // Tab-separated text of table rows (display rows, taken once each in display order) over
    // columns that show the station fields `keys` ("stationName" as it is, numbers "%.4f"; an
    // absent value or a key that is no field gives an empty cell). Each cell ends with a tab, the
    // last of a row with a line feed.
    QString rowsText(std::vector<int> rows, const std::vector<std::string_view>& keys) const;
    // The file a drop of `paths` loads: the last one whose extension is "txt" or "text"; empty
    // when there is none (the drop is refused).
    static QString acceptableDroppedFile(const QStringList& paths);

    // ---- The plot's rectangle and scale (the plot view reports its size)
    // The size of the plot view in drawing units, reported by the view when it changes; none:
    // there is no plot view.
    void setPlotViewSize(std::optional<QSizeF> size) { view_.viewSize = size; }
    // The plot view's bounds; a zero rectangle without a plot view.
    QRectF plotViewRect() const;
    bool userDefinedScale() const { return view_.plot.userDefinedScale; }
    // The plot rectangle in real coordinates (x along x2, y along x1): the user's when fixed, else
    // the automatic one now. The automatic one is also what a saved document keeps.
    QRectF userDefinedRect() const;
    // The rectangle the automatic rule chooses now: the plotted stations' extent (the central 90 %
    // of the view when there are none), without storing it.
    QRectF automaticScaleRect() const;
    // Real units per drawing unit at the present rectangle and view size; 1 without a plot view.
    double realToPlotScale() const;
    // Drawing units per real unit of a plot drawn at `size`: the scale at which the plot's glyphs
    // have their length, and the one that turns KML strain ticks into metres.
    double plotScaleAt(const QSizeF& size) const;
    // Fixes (or frees) the plot rectangle: the plot redraws and the document is marked changed.
    void setUserDefinedScale(bool userDefined, const QRectF& rect);

    // ---- Undoable edits of the station list
    // Sets field `key` (one of Station::kSavedKeys) of station `index` as the undoable "Edit".
    bool setStationValue(int index, std::string_view key, const StationValue& value);
    void insertStation(int index, const Station& station);  // "Add Station"
    void removeStation(int index);                          // "Remove Station"
    // The stations at `indexes` (positions in the stored list) removed as one "Remove Station" step.
    void removeStations(std::vector<int> indexes);
    // The stations of the selected table rows, removed as one step.
    void removeSelectedStations() { removeStations(selection_.selectedStations()); }
    // The stack may be handed to a QUndoView or a QUndoGroup: undo and redo through it do the
    // same as undo() and redo() (the end-of-undo work runs from the stack's own signal).
    QUndoStack* undoStack() { return &undoStack_; }
    void undo();
    void redo();
    StationValue stationValue(int index, std::string_view key) const;

    // ---- Derived state brought up to date lazily
    // What is stale; callers bring it up to date through bringUpToDate (or, off the document's
    // thread, through recomputeKinds and installRecomputed) and never step by step.
    const DerivedState& derivedState() const { return derived_; }
    // Runs the three steps in order (`withStrain` false: only the first two); true when any ran.
    bool bringUpToDate(bool withStrain = true);
    // The computations that bring the results made before a change of data or settings up to
    // date, in the order computeStrain runs them. A window takes their snapshots (strainJob), runs
    // them on a worker thread and installs them together with installRecomputed; that is no change
    // of its own, as with computeStrain.
    std::vector<StrainJobKind> recomputeKinds() const;
    void installRecomputed(std::vector<StrainJobResult> results);
    // For a window that recomputes results on a worker thread: undo and redo then leave the
    // results they invalidate out of date (announced by `strainOutOfDate`), as an edit does, instead
    // of recomputing them here.
    void setStrainRecomputedByCaller(bool on) { strainRecomputedByCaller_ = on; }
    int currentTab() const { return view_.currentTab; }
    // A tab change: brings everything up to date and resets the plot's mouse tool.
    // `withStrain` false leaves the recomputation of results to the caller (a window that runs it
    // on a worker thread).
    void selectTab(int tab, bool withStrain = true);
    MouseTool cursorInt() const { return view_.cursorInt; }
    void setCursorInt(MouseTool tool) { view_.cursorInt = tool; }

    // ---- Preparation and reference frame
    void prepareStationsForPlotAndFrame(const std::string& frame);
    const std::vector<Polygon>& polygonsForPlot() const { return derived_.polygonsForPlot; }
    const ZoneTriple& avUtmZone() const { return derived_.avUtmZone; }
    const Pair& utmLl() const { return derived_.utmLl; }
    // Subtracts the displacement of the first selected row's station from every station.
    void makeStationReference();

    // ---- Overlays (the GIS files listed in the map settings)
    // Each listed overlay's lines in the plot frame, in list order; null where the file could not be
    // read. Geographic lines are projected into the stations' zone (grid data: the data's zone).
    const std::vector<std::shared_ptr<const OverlayPlotLines>>& overlaysForPlot() const {
        return derived_.overlaysForPlot;
    }
    // One "<path>: reason" for each listed overlay whose file could not be read.
    QStringList overlayProblems() const;
    // Reads a GIS file as an overlay would, keeping it for when it is listed; empty when its lines can
    // be drawn, otherwise the reason naming the file.
    QString checkOverlayFile(const QString& path);
    // Lists GIS files whose lines are drawn over the cells, in this order after those listed, as
    // one undoable step ("Add Overlay", "Add Overlays" for several); a file listed already moves
    // to the end with its new style. When a file cannot be read nothing changes and the reason,
    // naming the file, is returned; empty on success.
    QString addOverlays(const std::vector<MapSettings::Overlay>& overlays);
    // Lists none, as one undoable step ("Remove Overlays").
    void removeOverlays();

    // ---- Subsets and slices
    const std::vector<int>& availableStations() const { return derived_.available; }
    const std::vector<int>& availableSelStations() const { return derived_.availableSel; }
    // The extent of the available stations and the datum of the present slice.
    const SliceExtent& sliceExtent() const { return derived_.extent; }
    bridge::Axis poleOfSlice() const;
    // The adequate copies of the stations at `indexes` (3D: those inside the slice); `kept`, when
    // given, receives the index of the station behind each copy.
    std::vector<AdequateStation> adeqStations(const std::vector<int>& indexes, std::vector<int>* kept = nullptr) const;
    void setAdeqForPlot();
    void setAdeqSelForPlot();
    // The adequate copies the plot draws and the drivers compute with.
    const std::vector<AdequateStation>& adeqStationsForPlot() const { return *derived_.adeqStations; }
    const std::vector<AdequateStation>& adeqSelStationsForPlot() const { return *derived_.adeqSelStations; }
    // The station behind each copy of adeqStationsForPlot().
    const std::vector<int>& adeqIndexesForPlot() const { return derived_.adeqIndexes; }
    // Geographic data: the longitude and latitude that copy `i` of adeqStationsForPlot() has in the
    // station list (its initial or final position, by the reference frame). What is drawn at a
    // station is written there, not taken back from the grid: the inverse projection's series
    // lose metres far from the central meridian. Nothing for other data.
    std::optional<Pair> lonLatOfAdequateStation(std::size_t i) const;
    bool isHorizontal() const;

    // ---- Table order and selection (indexes into the displayed order)
    const std::vector<int>& displayOrder() const { return selection_.displayOrder; }
    void setDisplayOrder(std::vector<int> order);
    const std::vector<int>& selectedRows() const { return selection_.selectedRows; }
    void setSelectedRows(std::vector<int> rows);
    bool selectStationsNamed(const std::vector<std::string>& names, std::vector<std::string>* missing);
    void selectAllStations();
    void deselectAllStations();
    void activateSelectedTable();
    void deactivateSelectedTable();
    void activateAll();
    void deactivateAll();
    // Sets the activity of the named stations; names not found are returned in `missing`.
    bool setActiveNamed(const std::vector<std::string>& names, bool active, std::vector<std::string>* missing);
    // Applies a lasso (the other tools do nothing); `inside` tests a plot point (x along the plot's
    // horizontal axis, that is the computation frame's second axis, y along its first).
    // `withStrain` false leaves the recomputation of results to the caller.
    void selectActivateCursorInt(MouseTool tool, const std::function<bool(double, double)>& inside,
                                 bool withStrain = true);
    // Click selection at a real point (easting-like, northing-like) with the plot's zoom and scale.
    void selectStationAtPoint(double p1, double p2, ClickOption option, double zoomFactor, double scalePlot);
    void toggle3DAs2D();
    void setCountForMenuItems();
    const CountForMenuItems& countForMenuItems() const { return selection_.countForMenuItems; }

    // ---- Strain drivers
    void computeBestFitForAll();
    void computeBestFitForSelected();
    // A strain-at-point pick in its phase; the point is real plot coordinates (easting-like,
    // northing-like).
    void computeStrainAtPoint(double east, double north, PickPhase phase);
    void computeStrainAtStations();
    // Neighbour search: the stations of `list` within `maxDist` of the point, when there are at
    // least `count`: exactly `count` in list order, more sorted by squared distance and cut.
    std::optional<std::vector<AdequateStation>> nearest(int count, double maxDist, double p1, double p2,
                                                        const std::vector<AdequateStation>& list, double datum) const;
    void computeStrain();
    // A driver in three steps, for running the computation elsewhere: the snapshot (brings plot
    // positions and adequate copies up to date first), `runStrainJob` on any thread, and the
    // installation of its results here, announced by one `resultsChanged`. Results of a cancelled
    // computation are dropped.
    StrainJob strainJob(StrainJobKind kind);
    void installStrainJob(StrainJobResult result);
    void clearBestFit();
    void clearStrainAtPoints();
    void clearStrainAtStations();
    void clearCells();
    void clearStrain();
    void clearStrainHistory();
    // Cell drivers (triangles, nearest-neighbour grid, distance-weighted grid).
    void computeDelaunay();
    void computeGridNearestNeighbor();
    void computeGridDistanceWeighted();
    double minError() const;
    // New grid cells without results: squares of side `spacing` from the minimum corner of the
    // stations' box (computation frame), kept when their centre lies inside the outline.
    std::vector<Cell> gridWithSpacing(double spacing, const std::vector<AdequateStation>& adeqStations) const;
    // The number of candidate cells of that grid (infinite when the spacing cannot make one).
    static double gridCellCount(double spacing, const std::vector<AdequateStation>& adeqStations);
    // Grids with more candidate cells than this are not made: their cells and results would not fit in memory.
    static constexpr double kMaxGridCells = ostrel::kMaxGridCells;
    // Why a grid of this spacing (in the methods' distance unit, km for geographic and UTM data)
    // over the adequate stations is not made ("the grid spacing gives ... cells, more than ...;
    // choose a larger spacing"), or empty when it is.
    std::string gridRefusal(double spacing);
    // The same for the grid of `kind` with its stored spacing; empty for the other kinds.
    std::string gridRefusal(StrainJobKind kind);
    // Positions in `list` of the stations whose plot point lies inside the outline (all without one).
    std::vector<int> indexesForDelaunay(const std::vector<AdequateStation>& list) const;
    // Threads for the cell loops (0: one per core). The results do not depend on it.
    void setCellThreads(int threads) { settings_.cellThreads = threads; }
    // A flag the GUI sets to stop a cell computation; the cells are then dropped.
    void setCancelFlag(const std::atomic<bool>* flag) { cancelFlag_ = flag; }
    bool cellsCancelled() const { return results_.cellsCancelled; }

    // The estimates of the last run of each computation that have no result (a singular or
    // unsolvable fit, or a point the data do not surround), and those whose fit is ill-conditioned
    // (condition number above kIllConditioned).
    enum class Estimates { bestFitForAll, bestFitForSelected, strainAtPoints, strainAtStations, cells };
    using EstimateFaults = ostrel::EstimateFaults;
    const EstimateFaults& estimateFaults(Estimates which) const { return results_.estimateFaults[std::size_t(which)]; }
    // Distance weighting gives a result at a grid cell or a picked point only where the data
    // surround it (see surroundedByStations); on by default. Not saved with the document.
    void setDwSupportRule(bool on) { settings_.dwSupportRule = on; }
    bool dwSupportRule() const { return settings_.dwSupportRule; }
    // Whether the results the drivers compute keep their fit's gradient and strain tensor, which
    // only the estimate outputs (table, layers, rasters, crosses) show; on by default. A batch run
    // without those outputs turns it off, and a million results then take about half the memory.
    void setFitTensorsKept(bool on) { settings_.fitTensorsKept = on; }
    bool fitTensorsKept() const { return settings_.fitTensorsKept; }

    const std::vector<Strain>& bestFitForAll() const { return results_.bestFitForAll; }
    const std::vector<Strain>& bestFitForSelected() const { return results_.bestFitForSelected; }
    const std::vector<Strain>& strainAtPoints() const { return results_.strainAtPoints; }
    const std::vector<Strain>& strainAtStations() const { return results_.strainAtStations; }
    const std::vector<Cell>& cells() const { return results_.cells; }
    KindOfCells kindOfCells() const { return results_.kindOfCells; }
    bool strainComputed() const { return results_.strainComputed; }
    bool bestFitForAllComputed() const { return results_.bestFitForAllComputed; }
    bool bestFitForSelectedComputed() const { return results_.bestFitForSelectedComputed; }
    const std::vector<AdequateStation>& nearestStationsPoint() const { return results_.pick.nearestStations; }
    // What the last strain-at-point pick gave (during a pick: at the present point); nothing once
    // the points are cleared or another computation has run.
    const std::optional<PickOutcome>& lastPick() const { return results_.lastPick; }
    // A place of the computation frame (p1, p2 and the datum z) in the data's own coordinates:
    // "longitude = -122.2000°, latitude = 38.0000°" for geographic data, "easting = 512000.00 m,
    // northing = 4205000.00 m" for UTM data, "x1 = 5.0000, x2 = 5.0000" for plain coordinates,
    // with ", x3 = ..." for 3D data.
    std::string positionText(double p1, double p2, double z) const;

    // ---- Outliers
    // Tests each adequate station against its nearest neighbours (engine/Outliers.h) and keeps the
    // result until a station is added, removed or changes values (activity aside); the plot marks
    // the stations named. Nothing is deactivated.
    const OutlierMarks& screenOutliers();
    const std::optional<OutlierMarks>& outliers() const { return results_.outliers; }
    std::optional<OutlierTest> outlierTestOfStation(std::size_t index) const;
    std::vector<AdequateStation> outlierStationsForPlot() const;
    std::vector<std::string> outlierNames() const;
    // Deactivates the stations the last screen named, in one undo step; false when there are none.
    bool deactivateOutliers();
    void clearOutliers();
    // True between the start and the end of a strain-at-point pick (the plot draws the search circles).
    bool drawAlphaCircles() const { return results_.pick.drawAlphaCircles; }
    const QString& toStrainReport() const { return results_.toStrainReport; }
    const QString& strainHistory() const { return results_.strainHistory; }
    // The outline that limits the cells, in the computation frame (see PlotState); empty: none.
    const QPolygonF& cellsOutline() const { return view_.cellsOutline; }
    void setCellsOutline(const QPolygonF& outline) { view_.cellsOutline = outline; }
    // The outline from a polygon in the data's coordinates (longitude and latitude, or the
    // stations' own axes), projected as the stations are.
    void setCellsOutlineFromPolygon(const Polygon& polygon);

    // ---- Parameters
    ParMD parMD() const;
    QVariantList parMDPV() const;
    void setComputationParameters(const ParMD& c);
    // Calculation reports written from now on show errors times the square root of their fit's
    // reduced chi-square. A choice of the run, not saved: the results and the saved document keep
    // the errors of the data.
    void setScaleReportErrors(bool scale) { settings_.scaleReportErrors = scale; }
    bool scaleReportErrors() const { return settings_.scaleReportErrors; }
    void setPlotParameters(const QVariantList& p);
    void adjustDisplVectors(double factor);
    const PlotSettings& plotSettings() const { return view_.plot; }
    // `settings` with the document's error scaling, which every drawing, export and results file
    // reads when it judges a result's significance (as the table and layers do).
    PlotSettings withErrorScaling(PlotSettings settings) const;
    // The colour limits of the cells under `plot` (its quantity, insignificance and limit modes, its
    // user-defined limits): distorted Delaunay triangles, by the Delaunay settings' minimum angle,
    // are drawn but leave the automatic limits alone.
    ScaleBarLimits limitsScaleBarFor(const PlotSettings& plot) const;
    // Replaces the appearance settings: colour limits recomputed, redraw, document changed.
    void setPlotSettings(const PlotSettings& settings);
    // Changes the map settings (frame, legend, title, glyph scales) as one undoable step named
    // `actionName`; nothing happens when they are unchanged.
    void setMapSettings(const MapSettings& map, const QString& actionName);
    // A new document as the window opens it: the empty station list installed, so that every view
    // starts from it, and the glyphs scaled to the data (saved documents bring their own choice).
    // No change of the document.
    void beginAsNewDocument();
    const ParamStrainAtPoint& paramStrainAtPoint() const { return settings_.paramStrainAtPoint; }
    const ParamDelaunay& paramDelaunay() const { return settings_.paramDelaunay; }
    const ParamNearestNeighbor& paramNearestNeighbor() const { return settings_.paramNearestNeighbor; }
    const ParamDistWeighted& paramDistWeighted() const { return settings_.paramDistWeighted; }
    void setParamStrainAtPoint(const ParamStrainAtPoint& p);
    void setParamDelaunay(const ParamDelaunay& p);
    void setParamNearestNeighbor(const ParamNearestNeighbor& p);
    void setParamDistWeighted(const ParamDistWeighted& p);
    void updateParamStrainAtPoint();
    void setCellInterval(int interval);
    // Applies a change of the display settings (show switches, cell colouring, insignificant
    // results): recomputes the colour limits when they depend on it, redraws, marks the document
    // changed. Nothing happens when the settings are unchanged.
    void changePlotSettings(const std::function<void(PlotSettings&)>& change);
    const std::string& referenceFrame() const { return settings_.referenceFrame; }
    const std::string& errorKind() const { return settings_.errorKind; }
    // "propagated" (from the fit's covariance) or "perturbation" (documents saved before errors
    // were propagated, and on request for comparison with results made that way).
    const std::string& errorMethod() const { return settings_.errorMethod; }
    const std::string& slice3D() const { return settings_.slice3D; }
    double datum3D() const { return settings_.datum3D; }
    bool f3DAs2D() const { return settings_.f3DAs2D; }

    // ---- Saved document
    // The saved form; brings derived state up to date first.
    QByteArray dataRepresentation();
    // The saved form of the document as it stands, without bringing anything up to date first:
    // it only reads, so a window may make it on another thread while nothing changes the document.
    QByteArray savedBytes() const;
    // Loads a saved form; on failure the document is unchanged and `error` says why.
    bool loadDataRepresentation(const QByteArray& data, QString* error);
    // The two halves of loading: decoding (any thread; on failure `error` says why, the file
    // named by decodeFile) and installing what was decoded (the document's thread).
    static std::optional<DecodedDocument> decodeDataRepresentation(const QByteArray& data, QString* error);
    static std::optional<DecodedDocument> decodeFile(const QString& path, QString* error);
    void installDecoded(DecodedDocument decoded);
    bool saveToFile(const QString& path, QString* error);
    bool loadFromFile(const QString& path, QString* error);

    // ---- Strain results file
    QString strainResultsText();
    // The same text as UTF-8 (what the file holds).
    std::string strainResultsUtf8();
    // Writes the text to `path` atomically, a piece at a time; on failure `error` names the path
    // and the reason.
    bool writeStrainToText(const QString& path, QString* error);
    // Hands the text to `sink` in pieces; stops and returns false when the sink returns false.
    bool produceStrainResults(const std::function<bool(std::string_view)>& sink);
    Strain toReference(const Strain& s, const bridge::Axis& axis) const;

    // ---- Data on the Earth ("LL" and "UTM"), see Geographic.cpp
    // Geographic or UTM data: fitted as displacements on the Earth, in the grid of one zone.
    bool onEarth() const;
    // The zone of the grid the stations are fitted in: the mean zone of geographic stations, the
    // file's zone of UTM stations.
    ZoneTriple gridZone() const;
    // The map grid at a point of the computation frame, for the engine; nothing for other data.
    std::optional<GridScale> gridScaleAt(double p1, double p2, double z) const;
    // The same as a value that does not refer to the document (for a snapshot); empty for other data.
    GridScaleSource gridScaleSource() const;
    GeographicFrame geographicFrame() const;
    // Grid azimuth of true north (degrees) at a grid point of the present zone; 0 for other data.
    double convergenceAtGridPoint(double easting, double northing) const;

    // ---- Menu validation
    struct MenuItemState {
        bool enabled = true;
        bool checked = false;
    };
    MenuItemState validateMenuItem(std::string_view action) const;

    // ---- Modified state
    // Modified when the undo stack is away from its clean state or a change outside the stack
    // (results, settings, bulk edits too long to undo) happened since the last save or load.
    bool isModified() const { return changedOutsideStack_ || !undoStack_.isClean(); }
    // Marks a change that is not an undo step (ignored while derived results are recomputed).
    void updateChangeCount();
    // The document as saved: the stack's present state becomes its clean state.
    void setClean();
    // How many changes outside the undo stack were marked so far (panels' tests count them).
    int changeCount() const { return changeCount_; }

    // The name the document's window shows (its file's name, the station file it was opened from,
    // or "Untitled"); pictures dragged out of it are named after it.
    const QString& displayName() const { return displayName_; }
    void setDisplayName(const QString& name) { displayName_ = name; }

signals:
    // "OstrelScaleDisplChanged": the displacement scale or the data changed.
    void scaleDisplChanged();
    // "OstrelScaleLimitsChanged" and "OstrelScaleBarChanged": the colour limits were recomputed.
    void scaleLimitsChanged();
    void scaleBarChanged();
    // The plot should redraw (updatePlot).
    void plotNeedsRedraw();
    void modifiedChanged(bool modified);
    // Typed changes of the station list, emitted alike for an action, its undo and its redo.
    // Indexes are positions in the stored list (not the displayed order).
    // The "about to" signals come first, so that a table model can begin its row change.
    void stationAboutToBeInserted(int index);
    void stationInserted(int index);
    void stationAboutToBeRemoved(int index);
    void stationRemoved(int index);
    // Stations first..last (some of them) had `key` edited; an empty key: several fields.
    void stationsEdited(int first, int last, const QString& key);
    // The whole list was replaced (a file read, a document loaded).
    void stationsAboutToBeReset();
    void stationsReset();
    // Computation, method, display or format settings changed.
    void settingsChanged();
    // Some result list (best fits, points, stations, cells) changed.
    void resultsChanged();
    // An edit of the stations, or its undo or redo, left the results out of date.
    void strainOutOfDate();
    // The strain history text changed.
    void historyChanged();
    // The table selection or the displayed order changed.
    void selectionChanged();
    // Progress of a long operation: started with a text (indeterminate when `indeterminate`),
    // advanced by a share of 100, finished.
    void progressStarted(const QString& text, bool indeterminate);
    void progressAdvanced(double by);
    void progressFinished();
    // The three pieces of derived state were rebuilt.
    void stationsPrepared();
    void adeqRebuilt();
    void strainRecomputed();
    // The polygons were replaced or added to.
    void polygonsChanged();
    // The text of the progress panel changes while its work goes on ("Plotting. PLEASE WAIT").
    void progressTextChanged(const QString& text);

private:
    // Only the undo commands apply and revert their steps: every change of the document goes
    // through its operations, which push them.
    friend class AddStation;
    friend class RemoveStation;
    friend class ChangeStationValues;
    friend class ChangeMapSettings;
    friend class DocumentCommand;
    // What the undo commands apply (the observation of station edits, and the list mutators); each
    // emits its typed signal.
    // The edits by key, the first time a step is done: the fields derived from an edited one
    // follow it.
    void applyStationEdits(const std::vector<StationEdit>& edits);
    // Undo (`redo` false) and redo of a step already done: in each station of `changes`, exactly
    // the fields that differ between `before` and `after` get their value of that side, to the
    // last digit; every other field keeps what later changes gave it (a bulk change too large to
    // be undone among them).
    void applyStationChanges(const std::vector<StationChange>& changes, bool redo);
    void applyInsertStation(int index, const Station& station);
    void applyRemoveStation(int index);
    // Called by the undo commands when a step is undone (`undo`) or redone.
    void noteUndoRedo(bool undo);
    // What the undo command applies: the map settings, a redraw and the settings' signal.
    void applyMapSettings(const MapSettings& map);

    // A station's displacement on the Earth and its errors in the grid at its own position.
    struct GridDisplacement {
        double east = 0, north = 0, eastErr = 0, northErr = 0;
        // The correlation of the grid easting and northing errors, when the station has a
        // correlation of its east and north errors (absent otherwise).
        std::optional<double> corr;
        // The grid displacement (easting, northing, up) under a unit rotation of the Earth about
        // each Earth-centred axis.
        std::array<bridge::Vec3, 3> rigid{};
        std::array<double, 3> earthPosition{};  // Earth-centred, metres
    };
    GridDisplacement gridDisplacement(const Station& s) const;
    // A vector in the stations' axes (easting, northing, up) in the computation frame.
    bridge::Vec3 toComputationFrame(const bridge::Vec3& v) const;
    std::vector<double> rotationBasisOf(const GridDisplacement& g) const;
    void setStations(std::vector<Station> list);
    // The polygons in the plot frame (the present zone of geographic data).
    void preparePolygonsForPlot();
    void stationsFormatChanged();
    void resetDisplayOrder();
    void markStationEdited(std::string_view key);
    void applyStationValue(int index, std::string_view key, const StationValue& value);
    // The station edits of one action: gathered into one undo step, or (not undoable) applied at
    // once without keeping old values, so that millions of stations cost no undo memory.
    struct EditBatch {
        bool undoable = true;
        std::vector<StationEdit> edits;
        int first = -1, last = -1;
        std::string key;
        bool severalKeys = false;
    };
    void addEdit(EditBatch& batch, StationEdit edit);
    // Pushes the undo step, or announces the applied edits and marks the change.
    void finishEdits(EditBatch& batch);
    void endOfUndoRedo();
    void setModifiedState();
    // A setting changed: the signal, and the document marked changed.
    void settingChanged();
    void setActivity(const std::vector<int>& stationIndexes, bool active, std::size_t listSize);
    void afterActivityChange();
    void setArrayLim();
    // Half the width of the present slice: stations farther from its datum are outside it.
    double sliceHalfWidth() const;
    void setLimitsScaleBar();
    void applySavedParameters(const QVariantList& p);
    void resetGridParametersFromExtent();
    Strain locate(Strain s, double p1, double p2, double z) const;
    std::string historyLine() const;
    void appendReport();
    // Snapshot, computation with the progress panel, installation.
    void runDriver(StrainJobKind kind);

    void refreshOverlays();
    // Notes a fit's failure or ill-conditioning as estimate `index` of `which`; true when the fit
    // has a result. `label` names the estimate and is only called for a fault.
    bool noteFit(Estimates which, std::size_t index, const FitStatus& status,
                 const std::function<std::string()>& label);
    void resetEstimateFaults(Estimates which, std::size_t total);
    // "cell at -122.5000 38.1000": an estimate named by its place (computation-frame p1, p2), in
    // longitude and latitude for geographic data in a horizontal view, else easting and northing.
    std::string placeLabel(const char* what, double p1, double p2) const;

    // The parts of the document.
    TheOperator theOperator_;
    StationList data_;
    TableSelection selection_;
    ComputationSettings settings_;
    StrainResults results_;
    PlotState view_;
    DerivedState derived_;

    const std::atomic<bool>* cancelFlag_ = nullptr;
    // Stations read from a file and not yet accepted, and the settings of the document they came in.
    std::optional<ReadStations> read_;
    std::optional<QVariantList> parametersFromOstrelFile_;

    // Undo and the modified state.
    QUndoStack undoStack_;
    bool undoRedoPending_ = false;
    bool strainRecomputedByCaller_ = false;
    bool changedOutsideStack_ = false;
    int changeCount_ = 0;
    QString displayName_;
    bool lastModified_ = false;
    // Above zero while derived results are recomputed: that is no change of the document.
    int quietChanges_ = 0;
};

}  // namespace ostrel
