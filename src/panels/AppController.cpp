/*
 * Keeps the open document windows as guarded pointers, tracks which one is in front, and creates
 * the floating panels it owns on first use. New and opened files both go through makeWindow, which
 * registers the window, hooks its signals and event filter, makes it the front window and moves it
 * clear of the inspector. Activation events and the window's closing signal keep front_ current,
 * and every change is announced by frontDocumentChanged, which the panels follow. Driver and job
 * requests for a document go through that document's window when one is open, else run directly.
 */
#include "panels/AppController.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>

#include "document/MyDocument.h"
#include "panels/DelaunayController.h"
#include "panels/DocumentWindow.h"
#include "panels/InspectorPanel.h"
#include "panels/NearestController.h"
#include "panels/PlotTab.h"
#include "panels/PlotView.h"
#include "panels/PreferencesDialog.h"
#include "panels/Questions.h"
#include "panels/SAPController.h"
#include "panels/SASController.h"
#include "panels/ScaleBarController.h"
#include "panels/ScaleLimitsController.h"
#include "panels/WeightedController.h"

namespace ostrel {

namespace {
// Settings key of the recent-files list; the list is kept newest first and capped at kRecentCount
// entries.
const char* const kRecentFiles = "recentFiles";
constexpr int kRecentCount = 10;
}  // namespace

AppController::AppController(QObject* parent) : QObject(parent) {}

// Guarded pointers read null once their object is gone, so windows and panels already destroyed
// are skipped here, and deleting a null panel pointer does nothing.
AppController::~AppController() {
    for (const auto& w : windows_)
        if (w) delete w.data();
    delete preferences_.data();
    for (QWidget* panel : std::initializer_list<QWidget*>{inspector_, sap_, sas_, delaunay_, nearest_, weighted_,
                                                          scaleBar_, scaleLimits_})
        delete panel;
}

void AppController::start(const QStringList& files) {
    for (const QString& f : files) openPath(f);
    if (files.isEmpty() && PreferencesDialog::emptyDocumentFlag()) newDocument();
    // The inspector is shown before the windows are placed because placeBesideInspector returns
    // early while it is hidden; the windows opened above were placed too early, so the loop below
    // places them again.
    showInspectorPanel();
    // The inspector floats at the screen's right edge, clear of the document window's plot.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        InspectorPanel* inspector = inspectorPanel();
        const QRect area = screen->availableGeometry();
        // The panel's left edge is the area's right edge minus its frame width: with the area's
        // right at 1919 and a 300-pixel frame, it lands at 1619.
        inspector->move(area.right() - inspector->frameGeometry().width(), area.top());
    }
    for (const auto& w : windows_)
        if (w) placeBesideInspector(w);
}

// Example: with the area's left at 0 and the inspector at 1604, right is 1600; a 1800-wide frame
// with a 1790-wide client moves to x 0 and is resized to max(minimum hint, 1600 - 0 - 10) = 1590,
// while a 1400-wide one only moves.
void AppController::placeBesideInspector(DocumentWindow* w) const {
    // On a screen too narrow for both, a document window that would reach under the inspector
    // moves to the screen's left edge and narrows to the room left of it (never below its
    // minimum), so that the plot's right part, with the colour scale and the legend, is not hidden.
    const InspectorPanel* inspector = inspector_;
    if (!inspector || !inspector->isVisible() || !w->screen()) return;
    const QRect area = w->screen()->availableGeometry();
    const QRect panel = inspector->frameGeometry();
    const int right = panel.left() - 4;
    const QRect frame = w->frameGeometry();
    // Nothing changes when the window does not overlap the inspector or there is no room at all
    // left of it.
    if (!frame.intersects(panel) || right <= area.left()) return;
    w->move(area.left(), std::max(frame.top(), area.top()));
    if (area.left() + frame.width() > right) {
        const int decoration = frame.width() - w->width();
        w->resize(std::max(w->minimumSizeHint().width(), right - area.left() - decoration), w->height());
    }
}

// untitledCount_ is raised before each window, so numbering starts at 1 and a number is never
// reused, even for a window deleted after a failed read. The window is not shown here; callers do
// that.
DocumentWindow* AppController::makeWindow() {
    auto* w = new DocumentWindow(this, ++untitledCount_);
    windows_.push_back(w);
    connect(w, &DocumentWindow::fileUsed, this, &AppController::noteRecentFile);
    connect(w, &DocumentWindow::closing, this, [this](DocumentWindow* gone) { windowGone(gone); });
    // The filter lets eventFilter see this window's activations and move the front to it.
    w->installEventFilter(this);
    setFrontWindow(w);
    placeBesideInspector(w);
    return w;
}

DocumentWindow* AppController::newDocument() {
    DocumentWindow* w = makeWindow();
    w->show();
    return w;
}

void AppController::openDocument(QWidget* parent) {
    const QString path = Questions::current().openFileName(
        parent, QStringLiteral("Open"),
        QStringLiteral("Ostrel documents and station files (*.ostrel *.txt *.text *.vel *.csv *.gpkg *.geojson *.shp "
                       "*.fgb);;Ostrel documents (*.ostrel);;Station files (*.txt *.text);;"
                       "GNSS velocity files (*.vel *.csv *.txt *.gpkg *.geojson *.shp *.fgb);;All files (*)"));
    // An empty path means the dialog was cancelled, and nothing opens.
    if (!path.isEmpty()) openPath(path, parent);
}

DocumentWindow* AppController::openPath(const QString& path, QWidget* parent) {
    // A document already open comes to the front.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The match is by exact string against the absolute form of `path`, so a second open of the
    // same file reuses its window.
    for (DocumentWindow* w : windows())
        if (w->filePath() == absolute) {
            w->raise();
            w->activateWindow();
            return w;
        }
    // The window exists (and is front) before the read; if the read fails it is deleted, and its
    // guarded pointers in windows_ and front_ read null from then on.
    DocumentWindow* w = makeWindow();
    std::optional<StationsReadResult> read;
    // Only the suffix decides: "A.OSTREL" opens as a saved document, every other suffix goes to
    // the station reader.
    if (QFileInfo(path).suffix().compare(QLatin1String("ostrel"), Qt::CaseInsensitive) == 0) {
        QString error;
        if (!w->openDocumentFile(path, &error)) {
            delete w;
            if (!error.isEmpty())  // empty when the user cancelled the opening
                Questions::current().ask(parent, QStringLiteral("Cannot read file"), error, {QStringLiteral("Okay")});
            return nullptr;
        }
    } else {
        read = w->readStationFile(path);
        if (!read || !read->okayToRead) {
            delete w;
            // No result gives no message; a result that is not okay reports its reason.
            if (read)
                Questions::current().ask(parent, QStringLiteral("Cannot read file"),
                                         QString::fromStdString(read->reason), {QStringLiteral("Okay")});
            return nullptr;
        }
        w->openReadStations(*read);
        w->setSuggestedName(QFileInfo(path).completeBaseName());
    }
    // Only successful opens reach the recent list, and reader warnings come after show so they
    // appear over the visible window.
    noteRecentFile(absolute);
    w->show();
    if (read) w->tellReaderWarnings(*read);
    return w;
}

void AppController::showPreferencePanel() {
    if (!preferences_) preferences_ = new PreferencesDialog;
    preferences_->showWindow();
}

bool AppController::quit() {
    // windows() is a snapshot, so closing windows during the loop does not disturb it; windows
    // closed before a refusal stay closed.
    for (DocumentWindow* w : windows()) {
        if (!w->close()) return false;
    }
    if (preferences_) preferences_->close();
    QApplication::quit();
    return true;
}

void AppController::about(QWidget* parent) {
    QMessageBox::about(parent, QStringLiteral("About Ostrel"),
                       QStringLiteral("<b>Ostrel %1</b><p>Strain from the displacements of stations: best fits, "
                                      "strain at points and stations, Delaunay triangles and grids.</p>")
                           .arg(QApplication::applicationVersion()));
}

QStringList AppController::recentFiles() const { return QSettings().value(kRecentFiles).toStringList(); }

void AppController::noteRecentFile(const QString& path) {
    // Example: with [a, b, c], noting b gives [b, a, c]; an eleventh entry falls off the end.
    QStringList files = recentFiles();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentCount) files.removeLast();
    QSettings().setValue(kRecentFiles, files);
}

void AppController::fillRecentMenu(QMenu* menu) {
    // The menu is rebuilt on each fill; each action captures its own path by value.
    menu->clear();
    for (const QString& f : recentFiles()) {
        QAction* a = menu->addAction(QFileInfo(f).fileName(), this, [this, f] { openPath(f); });
        a->setToolTip(f);
    }
    if (menu->isEmpty()) menu->addAction(QStringLiteral("No Recent Files"))->setEnabled(false);
    menu->addSeparator();
    // Clearing removes the settings key; the menu shows the empty state at its next fill.
    menu->addAction(QStringLiteral("Clear Menu"), this, [] { QSettings().remove(kRecentFiles); });
}

// Example: a 3D document with 3 adequate stations gives false for every command; with 4 it enables
// all but the two Delaunay names. In 2D the name does not matter and 3 suffice.
bool AppController::panelCommandEnabled(const char* name, const MyDocument* doc) const {
    if (!doc) return false;
    const int c = doc->countForMenuItems().adequate;
    if (doc->computationDimension() == 3)
        return qstrcmp(name, "computeDelaunay") != 0 && qstrcmp(name, "showDelaunayPanel:") != 0 && c > 3;
    return c > 2;
}

MyDocument* AppController::frontDocument() const { return front_ ? front_->document() : nullptr; }

void AppController::setFrontWindow(DocumentWindow* w) {
    // No signal when the window is already in front, so panels are not refilled for nothing.
    if (front_ == w) return;
    front_ = w;
    emit frontDocumentChanged(frontDocument());
}

bool AppController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        if (auto* w = qobject_cast<DocumentWindow*>(watched)) setFrontWindow(w);
    // The event is never swallowed; the base class result is returned.
    return QObject::eventFilter(watched, event);
}

void AppController::windowGone(QObject* gone) {
    // Called first thing in the window's destructor: it leaves the list before it goes.
    windows_.removeIf([gone](const QPointer<DocumentWindow>& w) { return !w || w.data() == gone; });
    if (front_ && front_.data() != gone) return;
    // The front window closed: the most recent of the others comes to the front, or none.
    const QList<DocumentWindow*> open = windows();
    // The last of the list is the latest created of the windows left.
    front_ = open.isEmpty() ? nullptr : open.back();
    emit frontDocumentChanged(frontDocument());
}

void AppController::runDriver(MyDocument* doc, const std::function<void()>& driver, bool cancellable) {
    for (DocumentWindow* w : windows())
        if (w->document() == doc) {
            w->runDriver(driver, cancellable);
            w->refreshAll();
            return;
        }
    // With no window the driver runs on the calling thread and nothing is refreshed.
    driver();
}

void AppController::runJob(MyDocument* doc, StrainJobKind kind) {
    for (DocumentWindow* w : windows())
        if (w->document() == doc) {
            w->runJob(kind);
            w->refreshAll();
            return;
        }
    // With no window the job runs synchronously and its result is installed in the document.
    doc->installStrainJob(runStrainJob(doc->strainJob(kind)));
}

void AppController::armPlotTool(MyDocument* doc, MouseTool tool) {
    // Through the view the pointer shape follows the tool; without a view only the document
    // records it.
    if (PlotView* view = plotViewOf(doc))
        view->setCursorInt(tool);
    else
        doc->setCursorInt(tool);
}

PlotView* AppController::plotViewOf(const MyDocument* doc) const {
    for (DocumentWindow* w : windows())
        if (w->document() == doc) return w->plotTab()->plotView();
    return nullptr;
}

namespace {
// Creates the panel on first use or after it was destroyed (the guard then reads null), with the
// controller as its app.
template <class Panel>
Panel* panel(QPointer<Panel>& p, AppController* app) {
    if (!p) p = new Panel(app);
    return p;
}
}  // namespace

InspectorPanel* AppController::inspectorPanel() { return panel(inspector_, this); }
void AppController::showInspectorPanel() { inspectorPanel()->showWindow(); }
SAPController* AppController::sapController() { return panel(sap_, this); }
SASController* AppController::sasController() { return panel(sas_, this); }
DelaunayController* AppController::delaunayController() { return panel(delaunay_, this); }
NearestController* AppController::nearestController() { return panel(nearest_, this); }
WeightedController* AppController::weightedController() { return panel(weighted_, this); }
void AppController::showSAPPanel() { sapController()->showWindow(); }
void AppController::showSASPanel() { sasController()->showWindow(); }
void AppController::showDelaunayPanel() { delaunayController()->showWindow(); }
void AppController::showNearestPanel() { nearestController()->showWindow(); }
void AppController::showWeightedPanel() { weightedController()->showWindow(); }
ScaleBarController* AppController::scaleBarController() { return panel(scaleBar_, this); }
ScaleLimitsController* AppController::scaleLimitsController() { return panel(scaleLimits_, this); }
void AppController::showScaleBarPanel() { scaleBarController()->showWindow(); }
void AppController::showScaleLimitsPanel() { scaleLimitsController()->showWindow(); }
void AppController::sAPWithoutPanel() { sapController()->startStrainAtPointWithoutPanel(); }

// Live windows in creation order, null guards left out.
QList<DocumentWindow*> AppController::windows() const {
    QList<DocumentWindow*> list;
    for (const auto& w : windows_)
        if (w) list.push_back(w.data());
    return list;
}

}  // namespace ostrel
