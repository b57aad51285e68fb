// The compiled half of the Python module `ostrel`: a document read from a station file, a saved
// document or columns of numbers, its computations and its files, each one call of the document's
// own operations (the ones ostrel-cli calls). The package's __init__.py turns the tables into
// pandas DataFrames and holds the docstrings users read.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <dlfcn.h>

#include <QFile>
#include <QGuiApplication>
#include <QSizeF>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ProjectVersion.h"
#include "document/ComputeSteps.h"
#include "document/GisExport.h"
#include "document/KmlExport.h"
#include "document/MyDocument.h"
#include "document/OverlayOption.h"
#include "document/RunSettings.h"
#include "document/SaveFile.h"
#include "document/SavedDocumentFile.h"
#include "gis/GisModule.h"
#include "gis/StationInput.h"
#include "gis/StrainRaster.h"
#include "gis/TidyTable.h"
#include "gis/VectorLayers.h"
#include "plot/PlotOptions.h"
#include "records/MemoryBudget.h"
#include "records/TextFile.h"

namespace py = pybind11;

namespace ostrel::python {
namespace {

// The exception every refusal becomes, carrying the message ostrel-cli prints (without the
// program's name): "FILE:LINE: what is wrong" for bad input.
PyObject* errorType = nullptr;  // made once, when the module is imported, and kept

// The message goes to the module's own exception type, made at import. Throwing error_already_set
// makes pybind11 unwind the C++ frames and hand that exception to Python.
[[noreturn]] void fail(const std::string& message) {
    PyErr_SetString(errorType, message.c_str());
    throw py::error_already_set();
}

// What one computation told: its messages, whether its product came out empty, and the
// calculation reports it added to the document's history.
struct Notes {
    std::vector<std::string> messages;
    bool failed = false;
    // This is the text the step appended to the document's strain history.
    std::string report;
};

// The object wraps one MyDocument behind a unique_ptr, so the document's address stays fixed for
// the connections and cancel flag that run() sets up. The mutex serialises work from several
// Python threads, since run() lets go of the interpreter lock while the work runs.
class Document {
public:
    explicit Document(std::string source) : doc_(std::make_unique<MyDocument>()), source_(std::move(source)) {}

    MyDocument& doc() { return *doc_; }
    const std::string& source() const { return source_; }
    // Each entry already names the source, and Python sees the list read-only.
    std::vector<std::string> warnings;

    // Runs `work` on the document without the interpreter lock, on this thread and the cell
    // loops' threads. Ctrl+C is looked for whenever the computation reports progress (at most
    // every 50 ms): it stops the cell loops through the document's cancel flag, which leaves the
    // document as it was, and becomes a KeyboardInterrupt here.
    template <class Work>
    void run(Work&& work) {
        // The cell loops read this flag through the document while the work runs. Setting it is
        // what stops them.
        std::atomic<bool> cancel{false};
        bool interrupted = false;
        auto last = std::chrono::steady_clock::now();
        // A connection made with a functor and no context object is direct, so the lambda runs on
        // whichever thread emits the progress.
        const QMetaObject::Connection watch = QObject::connect(doc_.get(), &MyDocument::progressAdvanced, [&](double) {
            const auto now = std::chrono::steady_clock::now();
            // Reports closer than 50 ms to the last check return at once. If progress comes every
            // 10 ms, about one report in five checks for signals.
            if (interrupted || now - last < std::chrono::milliseconds(50)) return;
            last = now;
            // PyErr_CheckSignals needs the interpreter lock, which the work gave up, so the lambda
            // takes it back for the check.
            py::gil_scoped_acquire gil;
            // A non-zero result means a signal handler raised, usually KeyboardInterrupt. That
            // error stays set and is thrown at the end of run().
            if (PyErr_CheckSignals() != 0) {
                interrupted = true;
                cancel = true;
            }
        });
        doc_->setCancelFlag(&cancel);
        // The destructor clears the cancel flag and disconnects the watcher even when the work
        // throws. Without it the document would keep a pointer to the local atomic after run()
        // returns.
        struct Restore {
            MyDocument& doc;
            // The reference stays valid because watch is declared before restore and outlives it.
            const QMetaObject::Connection& watch;
            ~Restore() {
                doc.setCancelFlag(nullptr);
                QObject::disconnect(watch);
            }
        } restore{*doc_, watch};
        {
            py::gil_scoped_release release;
            // The mutex is taken only after the interpreter lock is released. A thread waiting
            // here while holding that lock would keep the progress lambda of the working thread
            // from getting it, and both would wait for ever.
            const std::lock_guard<std::mutex> lock(mutex_);
            work();
        }
        // This raises the KeyboardInterrupt that PyErr_CheckSignals left set.
        if (interrupted) throw py::error_already_set();
    }

    // Runs a computation step and gathers what it told, with the reports it wrote.
    template <class Step>
    Notes compute(Step&& step) {
        Notes notes;
        run([&] {
            // Only the text appended after this length belongs to the step. If the history held
            // 120 characters and the step added 80, the report is those 80.
            const qsizetype before = doc_->strainHistory().size();
            ComputeNotes told;
            step(told);
            notes.messages = std::move(told.messages);
            notes.failed = told.failed;
            notes.report = doc_->strainHistory().mid(before).toStdString();
        });
        return notes;
    }

    // The estimates asked for so far: best_fit sets a flag, at_points adds points, and
    // grid_compare points at the comparison. table() and the file writers read them all.
    EstimateRequests requests;
    // This mirrors the report setting, so the tables and files built here mark their errors as
    // scaled.
    bool scaleErrors = false;
    // The last comparison of grid methods, while the document's cells are its grid.
    std::optional<GridComparison> comparison;
    // A computation of other cells replaces the compared grid.
    void forgetComparison() {
        // The pointer is cleared together with the optional, so requests never points into a
        // comparison that is gone.
        comparison.reset();
        requests.gridComparison = nullptr;
    }

private:
    std::unique_ptr<MyDocument> doc_;
    std::string source_;
    std::mutex mutex_;
};

std::unique_ptr<Document> install(std::string source, StationsReadResult read) {
    // Both refusals come before any Document exists, so a failed read leaves nothing behind.
    if (!read.okayToRead) fail(read.reason);
    if (const std::optional<std::string> why = MyDocument::oneZoneRefusal(source, read)) fail(*why);
    auto d = std::make_unique<Document>(std::move(source));
    // Each warning is prefixed with its source, as in "sites.txt: warning: …".
    for (const std::string& w : read.warnings) d->warnings.push_back(d->source() + ": warning: " + w);
    // The read moves into the document and is then accepted as its stations.
    d->doc().setReadStations(std::move(read));
    d->doc().acceptReadStations();
    returnFreedMemory();
    return d;
}

StationInputOptions inputOptions(const std::optional<std::string>& format, const std::optional<std::string>& units,
                                 const std::optional<std::string>& columns) {
    std::string problem;
    // The problem text is filled only when the options are refused, and it becomes the exception's
    // message.
    const std::optional<StationInputOptions> options = stationInputOptions(format, units, columns, &problem);
    if (!options) fail(problem);
    return *options;
}

std::unique_ptr<Document> readDocument(const std::string& path, const std::optional<std::string>& format,
                                       const std::optional<std::string>& columns,
                                       const std::optional<std::string>& units) {
    // The options are checked before the file is, so a bad format string fails even for a saved
    // document.
    const StationInputOptions options = inputOptions(format, units, columns);
    if (isSavedDocumentFile(path)) {
        // A saved document refuses any input format, columns or units given for it.
        if (format || columns || units) fail(path + ": a saved document names its own columns and units");
        auto d = std::make_unique<Document>(path);
        QString error;
        bool loaded = false;
        {
            py::gil_scoped_release release;
            // The load runs without the interpreter lock, so other Python threads keep going.
            loaded = d->doc().loadFromFile(QString::fromStdString(path), &error);
        }
        if (!loaded) fail(error.toStdString());
        // An overlay that cannot be drawn is not a refusal. It becomes a warning on the document.
        for (const QString& problem : d->doc().overlayProblems())
            d->warnings.push_back(problem.toStdString() + " (warning: the overlay is not drawn)");
        return d;
    }
    StationsReadResult result;
    {
        py::gil_scoped_release release;
        // The station file is read without the interpreter lock, then installed with the
        // interpreter lock held again.
        result = MyDocument::readStationsForDocument(path, options);
    }
    return install(path, std::move(result));
}

// A column of numbers from any one-dimensional array of float64: a view of it, strided or not.
StationColumns::Column columnOf(const py::dict& arrays, const char* key) {
    StationColumns::Column column;
    // A key that is absent leaves the column empty.
    if (!arrays.contains(key)) return column;
    const py::tuple entry = arrays[key];
    // The first element of the (array, label) tuple is the data, the second its label.
    const auto array = entry[0].cast<py::array_t<double>>();
    if (array.ndim() != 1) fail("column " + entry[1].cast<std::string>() + " is not one-dimensional");
    column.data = array.data();
    // numpy strides are in bytes. A float64 column taken from a C-ordered array of three columns
    // has a stride of 24 bytes, which is 3 doubles here.
    column.stride = array.strides(0) / py::ssize_t(sizeof(double));
    column.label = entry[1].cast<std::string>();
    return column;
}

// `arrays` maps x1, x2, x3, u1, u2, u3, u1Err, u2Err, u3Err, u12Corr to (float64 array, label);
// the arrays stay alive in the caller while the stations are made from them.
std::unique_ptr<Document> fromColumns(const std::string& source, const std::string& coordinates, int zone,
                                      std::size_t rows, const py::dict& arrays,
                                      const std::optional<std::vector<std::string>>& names,
                                      const std::optional<std::string>& units) {
    StationColumns columns;
    columns.rows = rows;
    columns.coordinatesFormat = coordinates;
    columns.utmZone = zone;
    if (names) columns.names = *names;
    columns.x1 = columnOf(arrays, "x1");
    columns.x2 = columnOf(arrays, "x2");
    columns.x3 = columnOf(arrays, "x3");
    columns.u1 = columnOf(arrays, "u1");
    columns.u2 = columnOf(arrays, "u2");
    columns.u3 = columnOf(arrays, "u3");
    columns.u1Err = columnOf(arrays, "u1Err");
    columns.u2Err = columnOf(arrays, "u2Err");
    columns.u3Err = columnOf(arrays, "u3Err");
    columns.u12Corr = columnOf(arrays, "u12Corr");
    // Only the units apply here: the columns come from the arrays, not from a format string.
    const StationInputOptions options = inputOptions(std::nullopt, units, std::nullopt);
    StationsReadResult result;
    {
        py::gil_scoped_release release;
        // The reader works straight on numpy's memory without the interpreter lock.
        result = readStationColumns(source, columns, options);
    }
    return install(source, std::move(result));
}

// The tidy table of the document's estimates as columns: kind and name (lists of text), the
// number columns' names, which of them hold whole numbers, and the numbers as one float64 array of
// rows × columns in column order (each column contiguous, NaN where a row has no value), filled
// without the interpreter lock; the package hands its columns to pandas as views. `kinds` (empty:
// all) limits the rows; of the points, the first `skipPoints` are left out.
py::tuple table(Document& d, const std::vector<std::string>& kinds, std::size_t skipPoints) {
    // Both the estimates and the columns start empty so that they can be built inside run(). rows
    // points into set->estimates, which lives to the end of this function.
    std::optional<StrainEstimates> set;
    std::optional<TidyTableColumns> columns;
    std::vector<const StrainEstimate*> rows;
    // Building the estimates inside run() makes it cancellable by Ctrl+C and serialises it with
    // other work on the document.
    d.run([&] {
        set = strainEstimatesForDocument(
            d.doc(), d.doc().ratesPerYear(),
            {{"program", std::string("ostrel (Python) ") + kProjectVersion}, {"input_file", d.source()}}, d.requests);
        set->scaleErrors = d.scaleErrors;
        if (d.scaleErrors) set->metadata.emplace_back("errors", "scaled by the square root of the reduced chi-square");
        columns.emplace(*set);
        std::size_t points = 0;
        for (const StrainEstimate& e : set->estimates) {
            const std::string_view kind = estimateKindName(e.kind);
            if (!kinds.empty() && std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) continue;
            // Only Point rows that pass the kind filter are counted. With skipPoints 2, the first
            // two such points are dropped and the third is kept; with 0, all are kept.
            if (e.kind == EstimateKind::Point && points++ < skipPoints) continue;
            rows.push_back(&e);
        }
    });
    const std::size_t width = columns->names().size();
    // A Fortran-ordered array keeps each column contiguous. Row r of column c sits at c × rows +
    // r, so with 3 rows, row 2 of column 1 is at 5.
    py::array_t<double, py::array::f_style> values({rows.size(), width});
    double* out = values.mutable_data();
    // The lists of kind and name are Python objects, so they are built with the interpreter lock
    // held.
    py::list kindList, nameList;
    for (const StrainEstimate* e : rows) {
        kindList.append(py::str(std::string(estimateKindName(e->kind))));
        nameList.append(py::str(TidyTableColumns::rowName(*e)));
    }
    {
        // Only plain doubles in the array's buffer are written here, so the interpreter lock can
        // be released.
        py::gil_scoped_release release;
        // One row buffer is reused for every row.
        std::vector<std::optional<double>> row;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            columns->row(*rows[r], row);
            for (std::size_t c = 0; c < width; ++c)
                out[c * rows.size() + r] = row[c] ? *row[c] : std::numeric_limits<double>::quiet_NaN();
        }
    }
    std::vector<bool> integer(width);
    for (std::size_t c = 0; c < width; ++c) integer[c] = columns->integer(c);
    return py::make_tuple(kindList, nameList, columns->names(), integer, values);
}

// The same set as table() builds, for the file writers. Callers call it inside run().
StrainEstimates estimatesForFiles(Document& d) {
    StrainEstimates set = strainEstimatesForDocument(
        d.doc(), d.doc().ratesPerYear(),
        {{"program", std::string("ostrel (Python) ") + kProjectVersion}, {"input_file", d.source()}}, d.requests);
    set.scaleErrors = d.scaleErrors;
    if (d.scaleErrors) set.metadata.emplace_back("errors", "scaled by the square root of the reduced chi-square");
    return set;
}

bool hasCellResult(const MyDocument& doc) {
    // With no cells, or no cell holding a strain, the answer is false.
    return std::any_of(doc.cells().begin(), doc.cells().end(), [](const Cell& c) { return c.strain.has_value(); });
}

// The places to look for the GIS module: beside this extension (a wheel carries it there), in the
// install tree's library folder, and for an extension of the build tree, where the build put it.
void findGisModule() {
    Dl_info info{};
    // dladdr on a function of this file gives the path of the shared object that holds it, which
    // is this extension. If that fails, the search paths are left as they were.
    if (dladdr(reinterpret_cast<void*>(&findGisModule), &info) == 0 || !info.dli_fname) return;
    namespace fs = std::filesystem;
    std::error_code error;
    // canonical resolves symbolic links, so "here" is the real folder of the extension.
    const fs::path here = fs::canonical(info.dli_fname, error).parent_path();
    if (error) return;
    std::vector<std::string> paths = {(here / kGisModuleFile).string(),
                                      (here / OSTREL_PY_GIS_MODULE_INSTALLED / kGisModuleFile).lexically_normal()};
    // The relative path starts with ".." only when the extension lies outside the build folder.
    // For build folder /b, an extension in /b/python gives "python" and adds the built module. An
    // extension in /usr/lib gives "../usr/lib" and does not add it.
    const fs::path fromBuild = here.lexically_relative(OSTREL_BUILD_DIR);
    if (!fromBuild.empty() && *fromBuild.begin() != "..") paths.emplace_back(OSTREL_GIS_MODULE_BUILT);
    setGisModuleSearchPaths(std::move(paths));
}

std::optional<ParamStrainAtPoint> methodFrom(const std::optional<std::string>& text, std::optional<int> neighbours,
                                             std::optional<double> maxDistance, std::optional<double> alpha) {
    std::string problem;
    if (text) {
        // A method string together with any number is refused.
        if (neighbours || maxDistance || alpha) fail("give the method as text or as numbers, not both");
        const std::optional<ParamStrainAtPoint> p = strainAtStationsMethod(*text, &problem);
        if (!p) fail(problem);
        return p;
    }
    // With no arguments at all the result is empty: at_points then keeps the document's method and
    // at_stations refuses.
    if (!neighbours && !maxDistance && !alpha) return std::nullopt;
    ParamStrainAtPoint p;
    // Alpha alone means distance-weighted, with alpha as the distance. Neighbours and a maximum
    // distance without alpha mean nearest neighbours.
    if (alpha && !neighbours && !maxDistance) {
        p.method = ParamStrainAtPoint::kDistanceWeighted;
        p.distance = *alpha;
    } else if (neighbours && maxDistance && !alpha) {
        p.method = ParamStrainAtPoint::kNearestNeighbours;
        p.neighbours = *neighbours;
        p.distance = *maxDistance;
    } else {
        // Any other mix gets method -1, and strainAtStationsProblem judges it below.
        p.method = -1;
    }
    if (const std::string why = strainAtStationsProblem(p); !why.empty()) fail(why);
    return p;
}

void checkNeighbours(Document& d, const std::optional<ParamStrainAtPoint>& atStations,
                     const std::optional<ParamNearestNeighbor>& gridNN) {
    if (const std::string why = neighbourCountProblem(d.doc(), atStations, gridNN); !why.empty()) fail(why);
}

void checkGrid(Document& d, double spacing) {
    if (const std::string why = d.doc().gridRefusal(spacing); !why.empty()) fail(why);
}

// The tuple order, messages then failed then report, is the order the Python side unpacks.
py::tuple notesTuple(const Notes& n) { return py::make_tuple(n.messages, n.failed, n.report); }

// Qt's messages go to standard error as before, except the note that the offscreen platform has no
// runtime folder, which ostrel-cli leaves out too.
QtMessageHandler otherQtMessages = nullptr;

void forwardQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Only the runtime-folder note is dropped; every other message passes.
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    // A handler installed before this one keeps receiving the messages. Without one they are
    // formatted as Qt would and written with a line end.
    if (otherQtMessages) return otherQtMessages(type, context, message);
    std::fputs((qFormatLogMessage(type, context, message) + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

// Pictures are painted with Qt's fonts, which need a QGuiApplication: one is made on the offscreen
// platform (unless the environment names another) the first time a picture is drawn, as ostrel-cli
// makes one, and kept for the interpreter's life. Qt sets the process locale from the environment
// on the way; the interpreter's own is put back, since Python code expects "C" numbers.
void ensureGuiApplication() {
    // An application that already exists, the host's or one made by an earlier call, is used as it
    // is.
    if (QCoreApplication::instance()) return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The handler Qt had before is kept so that forwardQtMessage can pass messages on to it.
    otherQtMessages = qInstallMessageHandler(forwardQtMessage);
    // setlocale returns a pointer to storage that the next call may overwrite, so the name is
    // copied into a string first.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    // QGuiApplication keeps references to argc and argv, so they are static and live as long as it
    // does.
    static int argc = 1;
    static char name[] = "ostrel";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // never deleted: Qt's fonts outlive every document
    std::setlocale(LC_ALL, locale.c_str());
}

RunSettings runSettings(const std::optional<std::string>& frame, const std::optional<std::string>& errors,
                        const std::optional<std::string>& errorMethod, const std::optional<std::string>& slice,
                        std::optional<double> datum, std::optional<double> width,
                        const std::optional<std::vector<double>>& inclined, std::optional<bool> as2D,
                        std::optional<bool> scaleErrors) {
    // Options left unset stay empty in the settings, so they change nothing.
    return RunSettings{.frame = frame,
                       .errors = errors,
                       .errorMethod = errorMethod,
                       .slice = slice,
                       .datum = datum,
                       .width = width,
                       .inclined = inclined,
                       .as2D = as2D,
                       .scaleErrors = scaleErrors};
}

}  // namespace
}  // namespace ostrel::python

PYBIND11_MODULE(_ostrel, m) {
    using namespace ostrel;
    using namespace ostrel::python;
    m.doc() = "The compiled half of the ostrel package; use the package itself (import ostrel).";
    // The GIS paths are set at import, before any export can look for the module.
    findGisModule();
    // The type derives from Exception, so Python code can catch it as any other error. errorType
    // keeps the reference PyErr_NewException returns for the module's life.
    errorType = PyErr_NewException("ostrel.OstrelError", PyExc_Exception, nullptr);
    m.attr("OstrelError") = py::reinterpret_borrow<py::object>(errorType);
    m.attr("__version__") = kProjectVersion;

    py::class_<Document>(m, "Document")
        .def_property_readonly("source", &Document::source)
        .def_readonly("warnings", &Document::warnings)
        .def_property_readonly("station_count", [](Document& d) { return d.doc().stations().size(); })
        .def_property_readonly("dimension", [](Document& d) { return d.doc().dimension(); })
        .def_property_readonly("coordinates", [](Document& d) { return d.doc().coordinatesFormat(); })
        .def_property_readonly("zone", [](Document& d) { return d.doc().utmZone(); })
        .def_property_readonly("rates_per_year", [](Document& d) { return d.doc().ratesPerYear(); })
        .def_property_readonly("history", [](Document& d) { return d.doc().strainHistory().toStdString(); })
        .def("set_dw_everywhere", [](Document& d, bool on) { d.doc().setDwSupportRule(!on); })
        .def("set_scale_errors",
             [](Document& d, bool on) {
                 d.scaleErrors = on;
                 // The Python-side flag, read when tables and files are built, and the document's
                 // report setting change together.
                 d.doc().setScaleReportErrors(on);
             })
        .def("configure",
             [](Document& d, const std::optional<std::string>& frame, const std::optional<std::string>& errors,
                const std::optional<std::string>& errorMethod, const std::optional<std::string>& slice,
                std::optional<double> datum, std::optional<double> width,
                const std::optional<std::vector<double>>& inclined, std::optional<bool> as2D,
                std::optional<bool> scaleErrors) {
                 const RunSettings settings =
                     runSettings(frame, errors, errorMethod, slice, datum, width, inclined, as2D, scaleErrors);
                 std::string problem;
                 // The settings are applied inside run(). scaleErrors is copied below only after
                 // they succeed, and only when it was given.
                 d.run([&] { problem = applyRunSettings(d.doc(), settings); });
                 if (!problem.empty()) fail(problem);
                 if (scaleErrors) d.scaleErrors = *scaleErrors;
             })
        .def("set_outline",
             [](Document& d, const std::string& path) {
                 OutlineOutcome outcome;
                 d.run([&] { outcome = setOutlineFromFile(d.doc(), path); });
                 // A usage problem is reported before a refusal, and the outline's warnings are
                 // returned when there is neither.
                 if (!outcome.usageProblem.empty()) fail(outcome.usageProblem);
                 if (!outcome.refusal.empty()) fail(outcome.refusal);
                 return outcome.warnings;
             })
        .def("flag_outliers",
             [](Document& d, bool deactivate) {
                 std::vector<std::string> lines;
                 d.run([&] { lines = screenOutliersStep(d.doc(), deactivate); });
                 // The returned tuple holds the step's lines and the names now flagged as
                 // outliers.
                 return py::make_tuple(lines, d.doc().outlierNames());
             })
        .def("set_polygons",
             [](Document& d, const std::string& path) {
                 PolygonsReadResult read;
                 d.run([&] { read = d.doc().readPolygonsFile(path); });
                 if (!read.okayToRead) fail(read.reason);
                 // The polygons read replace any the document held.
                 d.doc().installReadPolygons(std::move(read.readPolygons), MyDocument::ReplaceAnswer::Replace);
             })
        .def("add_overlays",
             [](Document& d, const std::vector<std::string>& values) {
                 std::vector<MapSettings::Overlay> overlays;
                 for (const std::string& value : values) {
                     std::string problem;
                     const std::optional<MapSettings::Overlay> overlay = parseOverlayOption(value, &problem);
                     if (!overlay) fail(problem);
                     // One drawn twice would add nothing: a script that plots again with the same
                     // overlays keeps one of each.
                     const std::vector<MapSettings::Overlay>& held = d.doc().plotSettings().map.overlays;
                     // Duplicates are dropped against the overlays already held and against those
                     // earlier in this call. Asking for ["a", "a"] while "a" is held adds nothing,
                     // and the call returns without touching the document.
                     if (std::find(held.begin(), held.end(), *overlay) == held.end() &&
                         std::find(overlays.begin(), overlays.end(), *overlay) == overlays.end())
                         overlays.push_back(*overlay);
                 }
                 if (overlays.empty()) return;
                 QString error;
                 // An empty error text means the overlays were added.
                 d.run([&] { error = d.doc().addOverlays(overlays); });
                 if (!error.isEmpty()) fail(error.toStdString());
             })
        .def("deactivate",
             [](Document& d, const std::vector<std::string>& names) {
                 std::vector<std::string> missing;
                 // false deactivates the stations named. The message names the first name not
                 // found.
                 if (!d.doc().setActiveNamed(names, false, &missing))
                     fail("no station named '" + missing.front() + "' in " + d.source());
             })
        .def("select",
             [](Document& d, const std::vector<std::string>& names) {
                 std::vector<std::string> missing;
                 if (!d.doc().selectStationsNamed(names, &missing))
                     fail("no station named '" + missing.front() + "' in " + d.source());
             })
        .def("best_fit",
             [](Document& d, bool selected) {
                 (selected ? d.requests.bestFitForSelected : d.requests.bestFitForAll) = true;
                 // The request flag is set before the fit, so the tables and files include this
                 // fit.
                 return notesTuple(
                     d.compute([&](ComputeNotes& notes) { computeBestFitStep(d.doc(), selected, notes); }));
             })
        .def("at_stations",
             [](Document& d, const std::optional<std::string>& text, std::optional<int> neighbours,
                std::optional<double> maxDistance, std::optional<double> alpha) {
                 const std::optional<ParamStrainAtPoint> method = methodFrom(text, neighbours, maxDistance, alpha);
                 // Unlike at_points, this call needs a method every time.
                 if (!method) fail("--at-stations takes nn:COUNT:MAXDIST or dw:ALPHA");
                 checkNeighbours(d, method, std::nullopt);
                 return notesTuple(
                     d.compute([&](ComputeNotes& notes) { computeStrainAtStationsStep(d.doc(), *method, notes); }));
             })
        .def("at_points",
             [](Document& d, const std::vector<std::pair<double, double>>& points,
                const std::optional<std::string>& text, std::optional<int> neighbours,
                std::optional<double> maxDistance, std::optional<double> alpha) {
                 const std::optional<ParamStrainAtPoint> method = methodFrom(text, neighbours, maxDistance, alpha);
                 if (method) {
                     checkNeighbours(d, method, std::nullopt);
                     ParamStrainAtPoint p = d.doc().paramStrainAtPoint();
                     p.method = method->method;
                     // The document's method and distance are overwritten. The neighbour count
                     // changes only for nearest neighbours, so a distance-weighted call keeps the
                     // count held before.
                     if (method->method == ParamStrainAtPoint::kNearestNeighbours) p.neighbours = method->neighbours;
                     p.distance = method->distance;
                     d.doc().setParamStrainAtPoint(p);
                 }
                 // The table's point rows: the points a loaded document held, then every point asked
                 // for; those of this call come after the ones before it.
                 std::size_t answered = 0;
                 for (const EstimateRequests::Point& p : d.requests.points) answered += p.hasResult;
                 // min keeps the unsigned subtraction from going below zero. With a loaded
                 // document of 3 points and no requests, rows start at 3 − 0 + 0 = 3. After 2
                 // answered requests and 5 points held, they start at 5 − 2 + 2 = 5.
                 const std::size_t rowsBefore = d.doc().strainAtPoints().size() -
                                                std::min(answered, d.doc().strainAtPoints().size()) +
                                                d.requests.points.size();
                 Notes n = d.compute(
                     [&](ComputeNotes& notes) { computeStrainAtPointsStep(d.doc(), points, d.requests, notes); });
                 // The fourth element tells the caller where the rows of this call start in the
                 // table's points.
                 return py::make_tuple(n.messages, n.failed, n.report, rowsBefore);
             })
        .def("delaunay",
             [](Document& d, std::optional<double> minAngle) {
                 // The angle is checked before the comparison is forgotten, so a refused call
                 // keeps the compared grid.
                 if (minAngle)
                     if (const std::string why = minAngleProblem(*minAngle); !why.empty()) fail(why);
                 d.forgetComparison();
                 return notesTuple(d.compute([&](ComputeNotes& notes) {
                     // The third argument tells the step whether the document has an outline for
                     // its cells.
                     computeDelaunayStep(d.doc(), minAngle, !d.doc().cellsOutline().isEmpty(), notes);
                 }));
             })
        .def("grid_nn",
             [](Document& d, const std::optional<std::string>& text, std::optional<double> spacing,
                std::optional<double> neighbours, std::optional<double> maxDistance) {
                 std::string problem;
                 std::optional<ParamNearestNeighbor> method;
                 if (text) {
                     if (spacing || neighbours || maxDistance) fail("give the grid as text or as numbers, not both");
                     method = gridNearestNeighborMethod(*text, &problem);
                 } else if (spacing && neighbours && maxDistance && *neighbours == std::floor(*neighbours) &&
                            *neighbours >= 1 && *neighbours <= 1e9) {
                     method = ParamNearestNeighbor{
                         .spacing = *spacing, .neighbours = int(*neighbours), .maxDistance = *maxDistance};
                     problem = gridNearestNeighborProblem(*method);
                     if (!problem.empty()) method.reset();
                 } else {
                     // Any missing or unusable number lets the same checker word the refusal,
                     // through a count of 0.
                     problem = gridNearestNeighborProblem(ParamNearestNeighbor{.neighbours = 0});
                 }
                 if (!method) fail(problem);
                 // Every check comes before the comparison is forgotten, so a refusal leaves the
                 // earlier comparison in place.
                 checkNeighbours(d, std::nullopt, method);
                 checkGrid(d, method->spacing);
                 d.forgetComparison();
                 return notesTuple(d.compute([&](ComputeNotes& notes) {
                     computeGridNearestNeighborStep(d.doc(), *method, !d.doc().cellsOutline().isEmpty(), notes);
                 }));
             })
        .def("grid_dw",
             [](Document& d, const std::optional<std::string>& text, std::optional<double> spacing,
                std::optional<double> alpha) {
                 std::string problem;
                 std::optional<ParamDistWeighted> method;
                 if (text) {
                     if (spacing || alpha) fail("give the grid as text or as numbers, not both");
                     method = gridDistWeightedMethod(*text, &problem);
                 } else {
                     // A missing number becomes -1, so the checker names it.
                     method = ParamDistWeighted{.spacing = spacing.value_or(-1), .alpha = alpha.value_or(-1)};
                     problem = gridDistWeightedProblem(*method);
                     if (!problem.empty()) method.reset();
                 }
                 if (!method) fail(problem);
                 // A distance-weighted grid has no neighbour count to check, only its spacing.
                 checkGrid(d, method->spacing);
                 d.forgetComparison();
                 return notesTuple(d.compute([&](ComputeNotes& notes) {
                     computeGridDistWeightedStep(d.doc(), *method, !d.doc().cellsOutline().isEmpty(), notes);
                 }));
             })
        .def("grid_compare",
             [](Document& d, const std::string& nearestText, const std::string& weightedText,
                std::optional<double> minAngle) {
                 std::string problem;
                 const std::optional<ParamNearestNeighbor> nearest = gridNearestNeighborMethod(nearestText, &problem);
                 if (!nearest) fail(problem);
                 const std::optional<ParamDistWeighted> weighted = gridDistWeightedMethod(weightedText, &problem);
                 if (!weighted) fail(problem);
                 if (const std::string why = gridCompareProblem(false, nearest, weighted); !why.empty()) fail(why);
                 if (minAngle)
                     if (const std::string why = minAngleProblem(*minAngle); !why.empty()) fail(why);
                 checkNeighbours(d, std::nullopt, nearest);
                 checkGrid(d, nearest->spacing);
                 d.forgetComparison();
                 GridComparison comparison;
                 Notes n = d.compute([&](ComputeNotes& notes) {
                     problem = computeGridComparisonStep(d.doc(), *nearest, *weighted, minAngle,
                                                         !d.doc().cellsOutline().isEmpty(), comparison, notes);
                 });
                 // A failed comparison is not kept, so the document's grid stays uncompared.
                 if (!problem.empty()) fail(problem);
                 d.comparison = std::move(comparison);
                 // requests points into the comparison stored in this Document, which lives as
                 // long as the Python object.
                 d.requests.gridComparison = &*d.comparison;
                 return notesTuple(n);
             })
        .def("plot",
             [](Document& d, const std::vector<std::pair<std::string, std::string>>& options, bool hideInsignificant) {
                 std::string problem;
                 std::optional<PlotOptions> plot = PlotOptions::parse(options, &problem);
                 if (!plot) fail(problem);
                 // greyOutInsignificant is applied to the parsed options before any drawing.
                 if (hideInsignificant) plot->greyOutInsignificant();
                 // The application is made with the interpreter lock still held, before the work
                 // starts.
                 ensureGuiApplication();
                 bool drawn = false;
                 d.run([&] {
                     problem = plot->scaleBarProblem(d.doc());
                     if (!problem.empty()) {
                         problem = "cannot draw " + problem;
                         // Returning with drawn still false makes the call below fail with "cannot
                         // draw …".
                         return;
                     }
                     // Qt keeps its fonts' glyphs in a cache of each thread, and the outlines
                     // a vector picture takes from it depend on what was drawn before (a PNG
                     // leaves hinted glyphs behind). A thread of its own starts each drawing
                     // from an empty cache, as ostrel-cli starts every run: the pictures are
                     // the CLI's, byte for byte, whatever the script drew earlier.
                     std::thread painter([&] { drawn = plot->writePictures(d.doc(), &problem); });
                     // The join happens inside run(), so the drawing thread is covered by the
                     // mutex and the released interpreter lock.
                     painter.join();
                 });
                 if (!drawn) fail(problem);
             })
        .def("table", &table)
        .def("results_text", [](Document& d) { return py::bytes(d.doc().strainResultsUtf8()); })
        .def("write_results",
             [](Document& d, const std::string& path) {
                 QString failure;
                 bool ok = false;
                 d.run([&] { ok = d.doc().writeStrainToText(QString::fromStdString(path), &failure); });
                 if (!ok) fail("cannot write " + failure.toStdString());
             })
        .def("write_table",
             [](Document& d, const std::string& path) {
                 WriteFileResult written;
                 // The estimates are built and written inside run(). The table file is written
                 // atomically.
                 d.run([&] { written = writeFileAtomically(path, tidyTableText(estimatesForFiles(d))); });
                 if (!written.ok) fail("cannot write " + written.error);
             })
        .def("save",
             [](Document& d, const std::string& path) {
                 QString why;
                 bool ok = false;
                 d.run([&] { ok = d.doc().saveToFile(QString::fromStdString(path), &why); });
                 if (!ok) fail("cannot write " + why.toStdString());
             })
        .def("write_kml",
             [](Document& d, const std::string& path, double width, double height) {
                 QString error;
                 bool ok = false;
                 bool exportable = true;
                 d.run([&] {
                     // The document is brought up to date before the menu check, so the check sees
                     // current results.
                     d.doc().bringUpToDate();
                     exportable = d.doc().validateMenuItem("saveKML:").enabled;
                     // The plot of this size gives the scale that turns tick lengths into metres.
                     if (exportable)
                         ok = saveKML(d.doc(), QString::fromStdString(path), d.doc().plotScaleAt(QSizeF(width, height)),
                                      &error);
                 });
                 // A document that cannot be exported is reported before any write failure.
                 if (!exportable) fail("--kml needs LL or UTM data shown in a horizontal view");
                 if (!ok) fail("cannot write " + error.toStdString());
             })
        .def("export",
             [](Document& d, const std::string& path) {
                 // The extension is checked before any work is done on the document.
                 if (!isVectorExportPath(path))
                     fail("--export writes .gpkg, .geojson, .shp or .fgb files, not '" + path + "'");
                 VectorExportResult written;
                 d.run([&] { written = writeVectorLayers(estimatesForFiles(d), path); });
                 if (!written.ok) fail("cannot write " + written.error);
             })
        .def("export_raster", [](Document& d, const std::string& path) {
            if (!isRasterExportPath(path)) fail("--export-raster writes .tif or .nc files, not '" + path + "'");
            const KindOfCells kind = d.doc().kindOfCells();
            // Only the two grid kinds have cells laid out on a raster.
            if (kind != KindOfCells::GridNearestNeighbor && kind != KindOfCells::GridDistanceWeighted)
                fail("--export-raster needs --grid-nn or --grid-dw");
            // A raster of NaN alone would pass for a grid.
            if (!hasCellResult(d.doc())) fail(path + ": not written: no cell has a result");
            std::string problem;
            d.run([&] { problem = writeStrainRaster(estimatesForFiles(d), path); });
            if (!problem.empty()) fail("cannot write " + problem);
        });

    // The Python keyword input_format is the function's format parameter. Everything but the path
    // is optional and defaults to None.
    m.def("read", &readDocument, py::arg("path"), py::arg("input_format") = py::none(), py::arg("columns") = py::none(),
          py::arg("units") = py::none());
    // names and units may be left out, and every other argument is required.
    m.def("from_columns", &fromColumns, py::arg("source"), py::arg("coordinates"), py::arg("zone"), py::arg("rows"),
          py::arg("arrays"), py::arg("names") = py::none(), py::arg("units") = py::none());
}
