/*
 * Gives each document its own main window: a tab widget with the plot, an editable station table
 * and the strain history, plus a menu bar built from the static `kMenuEntries` table, all kept in
 * step with the `MyDocument` the window owns. Menu commands pass through `addCommand`, which
 * commits any pending table edit, runs the command and then calls `refreshAll` to refill every
 * view from the document. Long work (reading and writing files, strain computations, saving) goes
 * through `runOffThread`: a worker on the global thread pool does the work while a nested event
 * loop waits, `busy_` is set and an `InputBlocker` swallows input. Document changes asked for in
 * that time through `runDriver` wait in `deferredDrivers_` and run afterwards, in order. Strain
 * results that go out of date are recomputed when the plot is shown, and before any export or
 * save.
 */
#include "panels/DocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>
#include <cctype>

#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "document/KmlExport.h"
#include "document/MyDocument.h"
#include "document/SaveFile.h"
#include "document/StrainJob.h"
#include "gis/StationInput.h"
#include "panels/AppController.h"
#include "panels/DocumentPanel.h"
#include "panels/PlotTab.h"
#include "panels/PlotView.h"
#include "panels/ProgressPanel.h"
#include "panels/Questions.h"
#include "panels/StationTableModel.h"
#include "panels/StationTableView.h"
#include "plot/PlotExport.h"
#include "records/ThreadHandover.h"
#include "records/UtmZone.h"
#include "stationfiles/PolygonFileReader.h"
#include "stationfiles/StationFileWriter.h"

namespace ostrel {

namespace {
// The index is the station format number. It is used as the button id in `formatGroup_`, as the
// argument of `setStationsFormat` and as the index `summary` reads with `stationsFormat()`, so the
// order must match the document's numbering. Even indices are the 2D formats and odd ones the 3D
// formats, which `updateFormatControls` relies on through `f % 2`.
const char* const kFormatNames[10] = {"2DV", "3DV", "2DC", "3DC", "2DX", "3DX", "2DXe", "3DXe", "2DDEM", "3DDEM"};
// The same filter serves both the station dialog and the polygon dialog.
const QString kStationFilter = QStringLiteral(
    "Station files (*.txt *.text);;GNSS velocity files (*.vel *.csv *.txt *.gpkg *.geojson *.shp *.fgb);;All files "
    "(*)");
}  // namespace

// The order of these steps matters. `progress_` must exist before `connectDocument`, because its
// lambdas forward the document's progress signals to the panel. The tabs must exist before the
// menus, because the menu commands and `updateActions` reach `tabs_`, `table_` and the two
// buttons.
DocumentWindow::DocumentWindow(AppController* controller, int untitledNumber)
    : controller_(controller), doc_(new MyDocument(this)), untitledNumber_(untitledNumber) {
    // With this attribute an accepted close deletes the window. The destructor then runs and emits
    // `closing`.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MyDocument"));
    progress_ = new ProgressPanel(this);
    buildTabs();
    buildMenus();
    // A new document: the empty station list installed, so that every view starts from it, and its
    // glyphs scaled to the data (saved documents bring their own choice).
    doc_->beginAsNewDocument();
    connectDocument();
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    resize(1100, 760);
    // A single full refresh fills the table, the format controls, the title, the action states and
    // the status bar from the new document.
    refreshAll();
}

DocumentWindow::~DocumentWindow() {
    // Said while the window is still whole: QObject::destroyed comes from the base classes'
    // destructors, when a pointer to this window no longer points to a DocumentWindow.
    emit closing(this);
    // The document goes with the window's other children; its last signals must reach no view.
    doc_->undoStack()->disconnect();
    doc_->disconnect();
}

// Looks up a menu action by its object name and returns null when no entry in `kMenuEntries` has
// that name. The callers in `updateActions` call methods on the result directly, so every name
// they pass must be a name in the table.
QAction* DocumentWindow::action(const QString& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// ---- Building the window

void DocumentWindow::buildTabs() {
    // The tabs are added in the order plot, stations, strain history, which gives indices 0, 1 and
    // 2. The View menu sets these indices directly and the code compares them with
    // `MyDocument::PlotTab` and `MyDocument::StationsTab`, so the order here must agree with those
    // constants.
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("OstrelTabViews"));
    tabs_->setAccessibleName(QStringLiteral("Views"));
    plotTab_ = new PlotTab(doc_, tabs_);
    tabs_->addTab(plotTab_, QStringLiteral("Plot"));
    // What the plot's tools change reaches every view; the cells over a drawn outline run with the
    // progress panel and its Cancel.
    connect(plotTab_->plotView(), &PlotView::documentChangedByPlot, this, &DocumentWindow::refreshAll);
    // Drivers started from the plot run with `cancellable` set to true, so the progress panel
    // offers Cancel for them.
    plotTab_->plotView()->setDriverRunner([this](const std::function<void()>& driver) { runDriver(driver, true); });
    plotTab_->plotView()->setJobRunner([this](StrainJobKind kind) { runJob(kind); });
    // The plot view can ask for a recomputation itself. It goes through the same `recomputeStrain`
    // that a tab switch uses.
    plotTab_->plotView()->setRecomputer([this] { recomputeStrain(); });
    tabs_->addTab(buildStationsTab(), QStringLiteral("Stations"));
    historyView_ = new QPlainTextEdit(tabs_);
    historyView_->setObjectName(QStringLiteral("historyView"));
    historyView_->setAccessibleName(QStringLiteral("Strain History"));
    historyView_->setReadOnly(true);
    historyView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The family name is paired with the TypeWriter style hint. On a system with no font of that
    // name, the history still falls back to a fixed-pitch font.
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    historyView_->setFont(mono);
    tabs_->addTab(historyView_, QStringLiteral("Strain History"));
    setCentralWidget(tabs_);
    // A tab switch first commits any cell still being edited, so the document holds the edited
    // value before it is recomputed or refreshed. It then tells the document which tab is current
    // and refreshes every view.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        table_->commitPendingEdit();
        // Results made before an edit are recomputed on a worker thread on the way to the plot.
        if (tab == MyDocument::PlotTab) recomputeStrain();
        doc_->selectTab(tab, false);
        refreshAll();
    });
}

QWidget* DocumentWindow::buildStationsTab() {
    auto* page = new QWidget;
    page->setAccessibleName(QStringLiteral("Stations"));

    auto* formatBox = new QGroupBox(QStringLiteral("Station format"), page);
    formatBox->setAccessibleName(formatBox->title());
    auto* formatGrid = new QGridLayout(formatBox);
    // The group is a child of the window, not of the page. Its button ids are the format numbers,
    // so `idClicked` passes the format straight to `setStationsFormat`.
    formatGroup_ = new QButtonGroup(this);
    formatGroup_->setObjectName(QStringLiteral("stationsFormatMatrix"));
    formatGrid->addWidget(new QLabel(QStringLiteral("2D"), formatBox), 0, 0);
    formatGrid->addWidget(new QLabel(QStringLiteral("3D"), formatBox), 1, 0);
    // The grid places button `f` in row `f % 2` (2D in row 0, 3D in row 1) and in column `1 + f /
    // 2`, because column 0 holds the row labels. For example, "2DXe" (f = 6) goes to row 0, column
    // 4, and "3DXe" (f = 7) goes to row 1, column 4.
    for (int f = 0; f < 10; ++f) {
        auto* b = new QRadioButton(QString::fromLatin1(kFormatNames[f]), formatBox);
        b->setAccessibleName(b->text());
        formatGroup_->addButton(b, f);
        formatGrid->addWidget(b, f % 2, 1 + f / 2);
    }
    // As with the tab switch, a pending table edit is committed before the format changes.
    connect(formatGroup_, &QButtonGroup::idClicked, this, [this](int f) {
        table_->commitPendingEdit();
        doc_->setStationsFormat(f);
        refreshAll();
    });

    auto* coordBox = new QGroupBox(QStringLiteral("Coordinates"), page);
    coordBox->setAccessibleName(coordBox->title());
    auto* coordLayout = new QGridLayout(coordBox);
    coordinatesGroup_ = new QButtonGroup(this);
    coordinatesGroup_->setObjectName(QStringLiteral("coordinatesFormatMatrix"));
    // Button ids 0, 1 and 2 stand for the coordinate formats "LL", "UTM" and the empty string. The
    // click handler writes them in that mapping, and `updateFormatControls` reads them back the
    // same way, treating any other string as id 2.
    const QString coordTexts[3] = {QStringLiteral("LL"), QStringLiteral("UTM"), QStringLiteral("None")};
    for (int c = 0; c < 3; ++c) {
        auto* b = new QRadioButton(coordTexts[c], coordBox);
        b->setAccessibleName(c == 0   ? QStringLiteral("LL (longitude, latitude)")
                             : c == 1 ? QStringLiteral("UTM")
                                      : QStringLiteral("None (plain coordinates)"));
        b->setToolTip(b->accessibleName());
        coordinatesGroup_->addButton(b, c);
        coordLayout->addWidget(b, 0, c);
    }
    auto* zoneLabel = new QLabel(QStringLiteral("UTM zone"), coordBox);
    zoneField_ = new QLineEdit(coordBox);
    zoneField_->setObjectName(QStringLiteral("utmZoneTextField"));
    zoneField_->setAccessibleName(QStringLiteral("UTM zone"));
    zoneField_->setToolTip(QStringLiteral("1 to 60; negative in the southern hemisphere"));
    zoneField_->setMaximumWidth(70);
    zoneLabel->setBuddy(zoneField_);
    coordLayout->addWidget(zoneLabel, 1, 0, 1, 2, Qt::AlignRight);
    coordLayout->addWidget(zoneField_, 1, 2);
    // The empty string that the handler passes for id 2 is the plain-coordinates format. `summary`
    // and `updateFormatControls` read any value other than "LL" or "UTM" as plain coordinates.
    connect(coordinatesGroup_, &QButtonGroup::idClicked, this, [this](int c) {
        doc_->setCoordinatesFormat(c == 0 ? "LL" : c == 1 ? "UTM" : "");
        refreshAll();
    });
    // `editingFinished` fires on Return and also when the field loses focus, so leaving the field
    // applies the zone as well.
    connect(zoneField_, &QLineEdit::editingFinished, this, &DocumentWindow::setUtmZoneFromField);

    addButton_ = new QPushButton(QStringLiteral("Add Station"), page);
    addButton_->setObjectName(QStringLiteral("addStationButton"));
    addButton_->setAccessibleName(addButton_->text());
    removeButton_ = new QPushButton(QStringLiteral("Remove Station"), page);
    removeButton_->setObjectName(QStringLiteral("removeStationButton"));
    removeButton_->setAccessibleName(removeButton_->text());
    connect(addButton_, &QPushButton::clicked, this, &DocumentWindow::addStation);
    connect(removeButton_, &QPushButton::clicked, this, &DocumentWindow::removeStation);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addButton_);
    buttons->addWidget(removeButton_);
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(formatBox);
    top->addWidget(coordBox);
    top->addStretch();
    top->addLayout(buttons);

    table_ = new StationTableView(page);
    // The model belongs to the window and the view belongs to the page. The model reads the
    // document it is given directly.
    model_ = new StationTableModel(doc_, this);
    table_->setModel(model_);
    connect(model_, &StationTableModel::editRefused, this,
            [this](const QString& message) { tell(QStringLiteral("Cannot take this value"), message); });
    // A drop can land while another window is active. Making this window active first turns it
    // into the front window before the file is read and any questions are asked.
    connect(model_, &StationTableModel::fileDropped, this, [this](const QString& path) {
        QApplication::setActiveWindow(this);
        loadStationsFromFile(path);
    });
    // `syncingSelection_` is set only while `refreshAll` copies the document's selection into the
    // table. Without this guard, that copy would be written straight back into the document as if
    // the user had made it.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (syncingSelection_) return;
        doc_->setSelectedRows(table_->selectedRowList());
        doc_->setAdeqSelForPlot();
        updateActions();
    });
    // A model reset can leave the view's hidden columns out of step, so they are set again from
    // the document's format after every reset.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { applyFormatColumns(); });

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    return page;
}

// Every menu action is built here. The action is looked up later by the name stored in `actions_`,
// and a second action with the same name would replace the first in that map. `checkable` only
// gives the action a check mark; `updateActions` sets the mark itself.
QAction* DocumentWindow::addCommand(QMenu* menu, const QString& text, const QString& name, std::function<void()> run,
                                    const QKeySequence& shortcut, bool checkable) {
    auto* a = menu->addAction(text);
    a->setObjectName(name);
    a->setShortcut(shortcut);
    a->setCheckable(checkable);
    // The command function is moved into the lambda. On each trigger the lambda returns at once
    // while off-thread work is running, commits any table edit, runs the command and refreshes
    // every view.
    connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
        // While a file is read off the window's thread the window takes no other command.
        if (busy_) return;
        table_->commitPendingEdit();
        run();
        refreshAll();
    });
    actions_[name] = a;
    return a;
}

namespace {

// A menu item's shortcut as data: one of the platform's standard keys or a key combination. The
// key sequence is made when the menus are built, since a standard key's keys are known only once
// the application runs.
struct MenuShortcut {
    // A default-constructed shortcut has no standard key and `hasKeys` is false, so `sequence()`
    // returns an empty key sequence and the menu item has no shortcut.
    constexpr MenuShortcut() = default;
    constexpr MenuShortcut(QKeySequence::StandardKey key) : standard(key) {}
    constexpr MenuShortcut(QKeyCombination combination) : keys(combination), hasKeys(true) {}
    QKeySequence sequence() const {
        // A standard key takes precedence over a key combination. The table gives each row only
        // one of the two.
        if (standard != QKeySequence::UnknownKey) return QKeySequence(standard);
        return hasKeys ? QKeySequence(keys) : QKeySequence();
    }

    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
    QKeyCombination keys;
    bool hasKeys = false;
};

// The title of a menu table's separators.
constexpr const char* kSeparator = "-";

// The menu at `path` (a title, or a submenu as "&Data/Station Format"), added at the end of its
// parent the first time it is named.
QMenu* menuAt(QMenuBar* bar, std::map<QString, QMenu*>& menus, const QString& path) {
    // Each path is created only once: the map returns the menu made the first time the path was
    // named. Menus appear in the order their paths first occur in the table.
    if (auto it = menus.find(path); it != menus.end()) return it->second;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A submenu path is split at its last slash, and its parent is made first by recursion. For
    // "&Data/Station Format", the slash is at index 5, so the "&Data" menu is found or created,
    // and then "Station Format" is added to it.
    QMenu* menu = slash < 0 ? bar->addMenu(path) : menuAt(bar, menus, path.left(slash))->addMenu(path.mid(slash + 1));
    menus[path] = menu;
    return menu;
}

}  // namespace

// One row of the menu bar: the menu it is in, its title, its action's name (the document's
// `validateMenuItem` key, such as "addOverlay:"), what it does, its shortcut and whether it carries
// a check mark. A row titled `kSeparator` is a separator; a row with only a menu makes that menu
// (Open Recent, filled each time it opens).
struct DocumentWindow::MenuEntry {
    const char* menu;
    const char* title = nullptr;
    const char* name = nullptr;
    // `run` is a plain function pointer. The table's captureless lambdas convert to it, so the
    // rows hold no state and reach the window only through their argument.
    void (*run)(DocumentWindow&) = nullptr;
    MenuShortcut shortcut = {};
    bool checkable = false;
};

// The menus in the order they show.
const DocumentWindow::MenuEntry DocumentWindow::kMenuEntries[] = {
    {"&File", "New", "newDocument", [](DocumentWindow& w) { w.controller_->newDocument(); }, QKeySequence::New},
    {"&File", "Open…", "openDocument", [](DocumentWindow& w) { w.controller_->openDocument(&w); }, QKeySequence::Open},
    {"&File/Open Recent"},
    {"&File", kSeparator},
    {"&File", "Close", "performClose", [](DocumentWindow& w) { w.close(); }, QKeySequence::Close},
    {"&File", "Save", "saveDocument", [](DocumentWindow& w) { w.saveDocument(); }, QKeySequence::Save},
    {"&File", "Save As…", "saveDocumentAs", [](DocumentWindow& w) { w.saveDocumentAs(); }, QKeySequence::SaveAs},
    {"&File", "Revert to Saved", "revertDocumentToSaved", [](DocumentWindow& w) { w.revertDocumentToSaved(); }},
    {"&File", kSeparator},
    {"&File", "Load Stations…", "loadStationsFromText:", [](DocumentWindow& w) { w.loadStationsFromText(); },
     Qt::CTRL | Qt::Key_L},
    {"&File", "Load Polygons…", "loadPolygonsFromText:", [](DocumentWindow& w) { w.loadPolygonsFromText(); }},
    {"&File", "Write Stations…", "writeStationsToText:", [](DocumentWindow& w) { w.writeStationsToText(); }},
    {"&File", "Write Strain Results…", "writeStrainToText:", [](DocumentWindow& w) { w.writeStrainToText(); }},
    {"&File", "Save KML…", "saveKML:", [](DocumentWindow& w) { w.saveKML(); }},
    {"&File", "Save Plot as PDF…", "savePlotAsPDF:", [](DocumentWindow& w) { w.savePlot(PictureFormat::Pdf); }},
    {"&File", "Save Plot as EPS…", "savePlotAsEPS:", [](DocumentWindow& w) { w.savePlot(PictureFormat::Eps); }},
    {"&File", "Save Plot as PNG…", "savePlotAsPNG:", [](DocumentWindow& w) { w.savePlot(PictureFormat::Png); }},
    {"&File", "Save Plot as SVG…", "savePlotAsSVG:", [](DocumentWindow& w) { w.savePlot(PictureFormat::Svg); }},
    {"&File", kSeparator},
    {"&File", "Preferences…", "showPreferencePanel:", [](DocumentWindow& w) { w.controller_->showPreferencePanel(); },
     QKeySequence::Preferences},
    {"&File", "Quit", "terminate:", [](DocumentWindow& w) { w.controller_->quit(); }, QKeySequence::Quit},

    {"&Edit", "Undo", "undo:", [](DocumentWindow& w) { w.undo(); }, QKeySequence::Undo},
    {"&Edit", "Redo", "redo:", [](DocumentWindow& w) { w.redo(); }, QKeySequence::Redo},
    {"&Edit", kSeparator},
    {"&Edit", "Copy Rows", "copy:", [](DocumentWindow& w) { w.copyRows(); }, QKeySequence::Copy},
    {"&Edit", "Select All Stations", "selectAllStations:", [](DocumentWindow& w) { w.doc_->selectAllStations(); },
     QKeySequence::SelectAll},
    {"&Edit", "Deselect All Stations",
     "deselectAllStations:", [](DocumentWindow& w) { w.doc_->deselectAllStations(); }},
    {"&Edit", kSeparator},
    {"&Edit", "Add Station", "addStation:", [](DocumentWindow& w) { w.addStation(); }},
    {"&Edit", "Remove Station", "removeStation:", [](DocumentWindow& w) { w.removeStation(); }},

    {"&Data/Station Format", "2DV", "set2DVFormat:", [](DocumentWindow& w) { w.doc_->setStationsFormat(0); }, {}, true},
    {"&Data/Station Format", "3DV", "set3DVFormat:", [](DocumentWindow& w) { w.doc_->setStationsFormat(1); }, {}, true},
    {"&Data/Station Format", "2DC", "set2DCFormat:", [](DocumentWindow& w) { w.doc_->setStationsFormat(2); }, {}, true},
    {"&Data/Station Format", "3DC", "set3DCFormat:", [](DocumentWindow& w) { w.doc_->setStationsFormat(3); }, {}, true},
    {"&Data/Station Format", "2DX", "set2DXFormat:", [](DocumentWindow& w) { w.doc_->setStationsFormat(4); }, {}, true},
    {"&Data/Station Format", "3DX", "set3DXFormat:", [](DocumentWindow& w) { w.doc_->setStationsFormat(5); }, {}, true},
    {"&Data/Station Format",
     "2DXe",
     "set2DXeFormat:",
     [](DocumentWindow& w) { w.doc_->setStationsFormat(6); },
     {},
     true},
    {"&Data/Station Format",
     "3DXe",
     "set3DXeFormat:",
     [](DocumentWindow& w) { w.doc_->setStationsFormat(7); },
     {},
     true},
    {"&Data/Station Format",
     "2DDEM",
     "set2DDEMFormat:",
     [](DocumentWindow& w) { w.doc_->setStationsFormat(8); },
     {},
     true},
    {"&Data/Station Format",
     "3DDEM",
     "set3DDEMFormat:",
     [](DocumentWindow& w) { w.doc_->setStationsFormat(9); },
     {},
     true},
    {"&Data", "Treat 3D Data as 2D", "toggle3DAs2D:", [](DocumentWindow& w) { w.doc_->toggle3DAs2D(); }, {}, true},
    {"&Data", "Make Station the Reference",
     "makeStationReference:", [](DocumentWindow& w) { w.runDriver([&w] { w.doc_->makeStationReference(); }); }},
    {"&Data", kSeparator},
    {"&Data", "Select Inside Lasso",
     "selectInsideLasso:", [](DocumentWindow& w) { w.startLasso(MouseTool::SelectInsideLasso); }},
    {"&Data", "Select Outside Lasso",
     "selectOutsideLasso:", [](DocumentWindow& w) { w.startLasso(MouseTool::SelectOutsideLasso); }},
    {"&Data", "Activate Inside Lasso",
     "activateInsideLasso:", [](DocumentWindow& w) { w.startLasso(MouseTool::ActivateInsideLasso); }},
    {"&Data", "Activate Outside Lasso",
     "activateOutsideLasso:", [](DocumentWindow& w) { w.startLasso(MouseTool::ActivateOutsideLasso); }},
    {"&Data", "Deactivate Inside Lasso",
     "deactivateInsideLasso:", [](DocumentWindow& w) { w.startLasso(MouseTool::DeactivateInsideLasso); }},
    {"&Data", "Deactivate Outside Lasso",
     "deactivateOutsideLasso:", [](DocumentWindow& w) { w.startLasso(MouseTool::DeactivateOutsideLasso); }},
    {"&Data", kSeparator},
    {"&Data", "Activate Selected Stations",
     "activateSelectedTable:", [](DocumentWindow& w) { w.doc_->activateSelectedTable(); }},
    {"&Data", "Activate All Stations", "activateAll:", [](DocumentWindow& w) { w.doc_->activateAll(); }},
    {"&Data", "Deactivate Selected Stations",
     "deactivateSelectedTable:", [](DocumentWindow& w) { w.doc_->deactivateSelectedTable(); }},
    {"&Data", "Deactivate All Stations", "deactivateAll:", [](DocumentWindow& w) { w.doc_->deactivateAll(); }},
    {"&Data", kSeparator},
    {"&Data", "Flag Outliers", "flagOutliers:", [](DocumentWindow& w) { w.flagOutliers(); }},
    {"&Data", "Deactivate Outliers", "deactivateOutliers:", [](DocumentWindow& w) { w.doc_->deactivateOutliers(); }},

    {"&Strain", "Best Fit for All Stations",
     "bestFitForAll:", [](DocumentWindow& w) { w.runJob(StrainJobKind::BestFitForAll); }, Qt::CTRL | Qt::Key_B},
    {"&Strain", "Best Fit for Selected Stations",
     "bestFitForSelected:", [](DocumentWindow& w) { w.runJob(StrainJobKind::BestFitForSelected); }},
    {"&Strain", "Strain at Every Station", "computeStrainAtStations",
     [](DocumentWindow& w) { w.runJob(StrainJobKind::StrainAtStations); }},
    {"&Strain", "Delaunay Triangles", "computeDelaunay", [](DocumentWindow& w) { w.runJob(StrainJobKind::Delaunay); }},
    {"&Strain", "Nearest-Neighbour Grid", "computeGridNearestNeighbor",
     [](DocumentWindow& w) { w.runJob(StrainJobKind::GridNearestNeighbor); }},
    {"&Strain", "Distance-Weighted Grid", "computeGridDistanceWeighted",
     [](DocumentWindow& w) { w.runJob(StrainJobKind::GridDistanceWeighted); }},
    {"&Strain", kSeparator},
    {"&Strain", "Strain at a Point…", "showSAPPanel:", [](DocumentWindow& w) { w.controller_->showSAPPanel(); }},
    {"&Strain", "Pick Strain at a Point",
     "sAPWithoutPanel:", [](DocumentWindow& w) { w.controller_->sAPWithoutPanel(); }, Qt::CTRL | Qt::Key_P},
    {"&Strain", "Strain at Stations…", "showSASPanel:", [](DocumentWindow& w) { w.controller_->showSASPanel(); }},
    {"&Strain", "Delaunay Triangles…",
     "showDelaunayPanel:", [](DocumentWindow& w) { w.controller_->showDelaunayPanel(); }},
    {"&Strain", "Nearest-Neighbour Grid…",
     "showNearestPanel:", [](DocumentWindow& w) { w.controller_->showNearestPanel(); }},
    {"&Strain", "Distance-Weighted Grid…",
     "showWeightedPanel:", [](DocumentWindow& w) { w.controller_->showWeightedPanel(); }},
    {"&Strain", kSeparator},
    {"&Strain", "Clear Best Fit", "clearBestFit:", [](DocumentWindow& w) { w.doc_->clearBestFit(); }},
    {"&Strain", "Clear Strain at Points",
     "clearStrainAtPoints:", [](DocumentWindow& w) { w.doc_->clearStrainAtPoints(); }},
    {"&Strain", "Clear Strain at Stations",
     "clearStrainAtStations:", [](DocumentWindow& w) { w.doc_->clearStrainAtStations(); }},
    {"&Strain", "Clear Cells", "clearCells:", [](DocumentWindow& w) { w.doc_->clearCells(); }},
    {"&Strain", "Clear All Strain", "clearStrain:", [](DocumentWindow& w) { w.doc_->clearStrain(); }},
    {"&Strain", "Clear Strain History", "clearStrainHistory:", [](DocumentWindow& w) { w.doc_->clearStrainHistory(); }},

    {"&Plot",
     "Show Stations",
     "toggleStations:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showStations); },
     {},
     true},
    {"&Plot",
     "Show Labels",
     "toggleLabels:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showLabels); },
     {},
     true},
    {"&Plot",
     "Show Displacement Vectors",
     "toggleDisplVectors:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showDisplVectors); },
     {},
     true},
    {"&Plot",
     "Show Polygons",
     "togglePolygons:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showPolygons); },
     {},
     true},
    {"&Plot", kSeparator},
    {"&Plot",
     "Show Extension Axes",
     "toggleExtensionAxes:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showExtensionAxes); },
     {},
     true},
    {"&Plot",
     "Show Shortening Axes",
     "toggleShorteningAxes:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showShorteningAxes); },
     {},
     true},
    {"&Plot",
     "Show Maximum Shear Strain",
     "toggleMaxShearStrain:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showMaxShearStrain); },
     {},
     true},
    {"&Plot",
     "Show Rotation Arcs",
     "toggleRotationArcs:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showRotationArcs); },
     {},
     true},
    {"&Plot",
     "Show Strain Ellipses",
     "toggleEllipses:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showEllipses); },
     {},
     true},
    {"&Plot",
     "Show Stereonets",
     "toggleStereonets:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showStereonets); },
     {},
     true},
    {"&Plot", kSeparator},
    {"&Plot",
     "Show Best Fit",
     "toggleBestFit:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showBestFit); },
     {},
     true},
    {"&Plot",
     "Show Strain at Points",
     "toggleStrainAtPoints:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showStrainAtPoints); },
     {},
     true},
    {"&Plot",
     "Show Strain at Stations",
     "toggleStrainAtStations:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showStrainAtStations); },
     {},
     true},
    {"&Plot",
     "Show Cells",
     "toggleCells:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showCells); },
     {},
     true},
    {"&Plot",
     "Show Grid",
     "toggleGrid:",
     [](DocumentWindow& w) { w.toggleDisplay(&PlotSettings::showGrid); },
     {},
     true},
    {"&Plot", kSeparator},
    {"&Plot/Strain Glyphs on Cells",
     "Every Cell",
     "strainEveryCell:",
     [](DocumentWindow& w) { w.doc_->setCellInterval(1); },
     {},
     true},
    {"&Plot/Strain Glyphs on Cells",
     "Every Second Cell",
     "strainTwoCells:",
     [](DocumentWindow& w) { w.doc_->setCellInterval(2); },
     {},
     true},
    {"&Plot/Strain Glyphs on Cells",
     "Every Third Cell",
     "strainThreeCells:",
     [](DocumentWindow& w) { w.doc_->setCellInterval(3); },
     {},
     true},
    {"&Plot/Strain Glyphs on Cells",
     "Every Fourth Cell",
     "strainFourCells:",
     [](DocumentWindow& w) { w.doc_->setCellInterval(4); },
     {},
     true},
    {"&Plot/Strain Glyphs on Cells",
     "Every Fifth Cell",
     "strainFiveCells:",
     [](DocumentWindow& w) { w.doc_->setCellInterval(5); },
     {},
     true},
    {"&Plot/Strain Glyphs on Cells",
     "Every Tenth Cell",
     "strainTenCells:",
     [](DocumentWindow& w) { w.doc_->setCellInterval(10); },
     {},
     true},
    {"&Plot/Colour Cells By",
     "Extension",
     "colorCellsByExtension:",
     [](DocumentWindow& w) { w.colourCellsBy(1); },
     {},
     true},
    {"&Plot/Colour Cells By",
     "Extension Error",
     "colorCellsByExtensionErr:",
     [](DocumentWindow& w) { w.colourCellsBy(2); },
     {},
     true},
    {"&Plot/Colour Cells By",
     "Shortening",
     "colorCellsByShortening:",
     [](DocumentWindow& w) { w.colourCellsBy(3); },
     {},
     true},
    {"&Plot/Colour Cells By",
     "Shortening Error",
     "colorCellsByShorteningErr:",
     [](DocumentWindow& w) { w.colourCellsBy(4); },
     {},
     true},
    {"&Plot/Colour Cells By",
     "Maximum Shear Strain",
     "colorCellsByMaxShearStrain:",
     [](DocumentWindow& w) { w.colourCellsBy(5); },
     {},
     true},
    {"&Plot/Colour Cells By",
     "Maximum Shear Strain Error",
     "colorCellsByMaxShearStrainErr:",
     [](DocumentWindow& w) { w.colourCellsBy(6); },
     {},
     true},
    {"&Plot/Colour Cells By",
     "Dilatation",
     "colorCellsByDilatation:",
     [](DocumentWindow& w) { w.colourCellsBy(7); },
     {},
     true},
    {"&Plot/Colour Cells By",
     "Dilatation Error",
     "colorCellsByDilatationErr:",
     [](DocumentWindow& w) { w.colourCellsBy(8); },
     {},
     true},
    {"&Plot/Colour Cells By",
     "Rotation",
     "colorCellsByRotation:",
     [](DocumentWindow& w) { w.colourCellsBy(9); },
     {},
     true},
    {"&Plot/Colour Cells By",
     "Rotation Error",
     "colorCellsByRotationErr:",
     [](DocumentWindow& w) { w.colourCellsBy(10); },
     {},
     true},
    {"&Plot/Colour Cells By",
     "Second Invariant",
     "colorCellsBySecondInvariant:",
     [](DocumentWindow& w) { w.colourCellsBy(11); },
     {},
     true},
    {"&Plot",
     "Mark Insignificant Results",
     "markInsignificantResults:",
     [](DocumentWindow& w) { w.toggleInsignificantResults(1); },
     {},
     true},
    {"&Plot",
     "Don't Draw Insignificant Results",
     "dontDrawInsignificantResults:",
     [](DocumentWindow& w) { w.toggleInsignificantResults(2); },
     {},
     true},
    {"&Plot",
     "Grey Out Insignificant Results",
     "greyOutInsignificantResults:",
     [](DocumentWindow& w) { w.toggleInsignificantResults(3); },
     {},
     true},

    {"&View", "Plot", "choosePlot:", [](DocumentWindow& w) { w.tabs_->setCurrentIndex(0); }, Qt::CTRL | Qt::Key_1},
    {"&View", "Stations", "chooseStations:", [](DocumentWindow& w) { w.tabs_->setCurrentIndex(1); },
     Qt::CTRL | Qt::Key_2},
    {"&View", "Strain History", "chooseStrainHistory:", [](DocumentWindow& w) { w.tabs_->setCurrentIndex(2); },
     Qt::CTRL | Qt::Key_3},
    {"&View", kSeparator},
    {"&View", "Zoom In", "zoomIn:", [](DocumentWindow& w) { w.onPlot(&PlotView::zoomIn); }, QKeySequence::ZoomIn},
    {"&View", "Zoom Out", "zoomOut:", [](DocumentWindow& w) { w.onPlot(&PlotView::zoomOut); }, QKeySequence::ZoomOut},
    {"&View", "Actual Size", "zoomActual:", [](DocumentWindow& w) { w.onPlot(&PlotView::zoomActual); },
     Qt::CTRL | Qt::Key_0},
    {"&View", "Fit in Window", "zoomFitInWindow:", [](DocumentWindow& w) { w.onPlot(&PlotView::zoomFitInWindow); }},
    {"&View", "Zoom Rectangle", "zoomRectangle:", [](DocumentWindow& w) { w.zoomRectangle(); }},
    {"&View", kSeparator},
    {"&View", "Show Map Frame", "toggleMapFrame:", [](DocumentWindow& w) { w.toggleMapFrame(); }, {}, true},
    // Overlays: lines of GIS files (coastlines, faults, borders) over the plot.
    {"&View", "Add Overlay…", "addOverlay:", [](DocumentWindow& w) { w.addOverlay(); }},
    {"&View", "Remove Overlays", "removeOverlays:", [](DocumentWindow& w) { w.removeOverlays(); }},

    {"&Window", "Inspector", "showInspectorPanel:", [](DocumentWindow& w) { w.controller_->showInspectorPanel(); },
     Qt::CTRL | Qt::Key_I},
    {"&Window", "Scale Bar", "showScaleBarPanel:", [](DocumentWindow& w) { w.controller_->showScaleBarPanel(); }},
    {"&Window", "Scale Limits…",
     "showScaleLimitsPanel:", [](DocumentWindow& w) { w.controller_->showScaleLimitsPanel(); }},

    {"&Help", "About Ostrel", "about", [](DocumentWindow& w) { w.controller_->about(&w); }},
};

void DocumentWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setAccessibleName(QStringLiteral("Menu bar"));
    std::map<QString, QMenu*> menus;
    // Each row first names its menu, so even the "Open Recent" row, which has no title, causes its
    // submenu to be created.
    for (const MenuEntry& e : kMenuEntries) {
        QMenu* menu = menuAt(bar, menus, QString::fromUtf8(e.menu));
        // The separator test comes before the command branch. A row titled "-" becomes a
        // separator, not an action.
        if (e.title && std::strcmp(e.title, kSeparator) == 0)
            menu->addSeparator();
        else if (e.title)
            addCommand(
                menu, QString::fromUtf8(e.title), QString::fromLatin1(e.name), [this, run = e.run] { run(*this); },
                e.shortcut.sequence(), e.checkable);
    }
    // `at` throws if no row of the table makes this submenu, so the "&File/Open Recent" row must
    // remain in the table.
    QMenu* recent = menus.at(QStringLiteral("&File/Open Recent"));
    recent->setObjectName(QStringLiteral("openRecent"));
    // The recent list is filled from the controller every time the submenu opens. The lambda
    // captures the controller and the menu, not the window.
    connect(recent, &QMenu::aboutToShow, this, [app = controller_, recent] { app->fillRecentMenu(recent); });

    // Fresh counts and enabling each time a menu opens.
    for (QMenu* m : bar->findChildren<QMenu*>()) {
        m->setAccessibleName(m->title().remove(QLatin1Char('&')));
        connect(m, &QMenu::aboutToShow, this, &DocumentWindow::updateActions);
    }
}

// ---- Menu commands that act on the window's views and settings

void DocumentWindow::startLasso(MouseTool tool) {
    // The lasso tool is set on the document, not on the plot view, and this happens whichever tab
    // is shown. The hint in the status bar stays for 4000 ms.
    doc_->setCursorInt(tool);
    statusBar()->showMessage(QStringLiteral("Draw the lasso on the plot."), 4000);
}

// `field` is a pointer to one bool member of `PlotSettings`, such as `&PlotSettings::showGrid`.
// The change flips that member and leaves every other setting as it was.
void DocumentWindow::toggleDisplay(bool PlotSettings::*field) {
    changeDisplay([field](PlotSettings& p) { p.*field = !(p.*field); });
}

// The quantities are numbered 1 to 11 in the Colour Cells By rows, and 0 means no colouring. For
// example, with `colorOfCells` at 3, choosing 3 sets it to 0, while choosing 5 sets it to 5.
void DocumentWindow::colourCellsBy(int quantity) {
    // Choosing the checked quantity again turns the colouring off.
    changeDisplay([quantity](PlotSettings& p) { p.colorOfCells = p.colorOfCells == quantity ? 0 : quantity; });
}

// Modes 1, 2 and 3 exclude one another and 0 means none. Choosing the mode already set clears it,
// and choosing another mode replaces it: from 1, choosing 3 gives 3.
void DocumentWindow::toggleInsignificantResults(int mode) {
    changeDisplay([mode](PlotSettings& p) { p.insignificantResults = p.insignificantResults == mode ? 0 : mode; });
}

// Zoom commands act on the plot, and only while it is shown.
void DocumentWindow::onPlot(void (PlotView::*command)()) {
    // `command` is a pointer to a `PlotView` member function, such as `&PlotView::zoomIn`. It is
    // called on the plot only while the plot tab is current; on any other tab the command does
    // nothing.
    if (tabs_->currentIndex() == MyDocument::PlotTab) (plotTab_->plotView()->*command)();
}

void DocumentWindow::zoomRectangle() {
    // Unlike the lasso, this tool is set on the plot view itself, and only while the plot is
    // shown.
    if (tabs_->currentIndex() == MyDocument::PlotTab) plotTab_->plotView()->setCursorInt(MouseTool::ZoomRectangle);
}

void DocumentWindow::toggleMapFrame() {
    // The map settings are copied, one flag is flipped, and the copy is passed back. The change's
    // label tells which way it went: "Show Map Frame" or "Hide Map Frame".
    MapSettings map = doc_->plotSettings().map;
    map.showFrame = !map.showFrame;
    doc_->setMapSettings(map, map.showFrame ? QStringLiteral("Show Map Frame") : QStringLiteral("Hide Map Frame"));
}

void DocumentWindow::addOverlay() {
    const QString path = Questions::current().openFileName(
        this, QStringLiteral("Add Overlay"),
        QStringLiteral("GIS files (*.gpkg *.shp *.geojson *.json *.fgb *.kml *.gml *.gmt);;All files (*)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    // The document gets the absolute path, and returns an empty string on success or the text of
    // the problem otherwise.
    if (const QString problem = doc_->addOverlays({{QFileInfo(path).absoluteFilePath()}}); !problem.isEmpty())
        tell(QStringLiteral("Cannot read file"), problem);
}

void DocumentWindow::removeOverlays() { doc_->removeOverlays(); }

void DocumentWindow::connectDocument() {
    connect(doc_, &MyDocument::modifiedChanged, this, &DocumentWindow::updateTitle);
    connect(doc_, &MyDocument::progressStarted, this, [this](const QString& text, bool indeterminate) {
        // `cancellableWork_` is read when the document starts its progress. It is true only inside
        // a cancellable `runDriver`, so the document's own progress shows Cancel only during such
        // a driver.
        progress_->start(text, indeterminate, cancellableWork_);
    });
    connect(doc_, &MyDocument::progressAdvanced, this, [this](double by) { progress_->updateProgressIndicator(by); });
    connect(doc_, &MyDocument::progressFinished, progress_, &ProgressPanel::finish);
    connect(doc_, &MyDocument::progressTextChanged, progress_, &ProgressPanel::setProcessName);
    // The table model follows the document's typed changes of the station list by itself.
    connect(doc_, &MyDocument::historyChanged, this, &DocumentWindow::refreshHistory);
    // Results an edit, an undo or a redo left out of date are recomputed on a worker thread, at
    // once while the plot shows them (once the whole step is done: one step may announce it for
    // every field it changes), or else on the way to the plot.
    doc_->setStrainRecomputedByCaller(true);
    // `recomputeQueued_` merges the announcements of one step into a single recomputation. If an
    // undo announces stale results three times, only the first schedules the zero-delay timer,
    // which runs after the current event has been handled. The timer checks the current tab only
    // when it fires, so a switch away from the plot in between skips the recomputation.
    connect(doc_, &MyDocument::strainOutOfDate, this, [this] {
        if (recomputeQueued_) return;
        recomputeQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            recomputeQueued_ = false;
            if (tabs_->currentIndex() == MyDocument::PlotTab) recomputeStrain();
        });
    });
    // Commands reached by shortcut must be as enabled as the menu shows them.
    connect(doc_->undoStack(), &QUndoStack::indexChanged, this, &DocumentWindow::updateActions);
    connect(doc_, &MyDocument::modifiedChanged, this, &DocumentWindow::updateActions);
    connect(doc_, &MyDocument::resultsChanged, this, &DocumentWindow::updateActions);
}

// ---- Keeping the views in step with the document

void DocumentWindow::refreshAll() {
    // The model is refreshed before the columns are applied, so the columns chosen by
    // `applyFormatColumns` fit the rows just loaded.
    model_->refresh();
    applyFormatColumns();
    syncingSelection_ = true;
    // The table is reselected only when its selection differs from the document's. The
    // `syncingSelection_` guard keeps the resulting signal from being fed back into the document.
    if (table_->selectedRowList() != doc_->selectedRows()) table_->selectRowList(doc_->selectedRows());
    syncingSelection_ = false;
    refreshHistory();
    updateFormatControls();
    updateTitle();
    updateActions();
    plotTab_->refresh();
    // The summary is shown without a timeout, so it stays until the next message replaces it.
    statusBar()->showMessage(summary());
}

// An example result is "120 stations · 2DV · longitude, latitude · 100 usable · 3 selected". With
// no stations the text is "No stations · 2DV · plain coordinates".
QString DocumentWindow::summary() const {
    const auto& st = doc_->stations();
    const std::string& cf = doc_->coordinatesFormat();
    const QString coordinates = cf == "LL"    ? QStringLiteral("longitude, latitude")
                                : cf == "UTM" ? QStringLiteral("UTM zone %1").arg(doc_->utmZone())
                                              : QStringLiteral("plain coordinates");
    // `stationsFormat()` is used as an index into the ten names, so it must lie between 0 and 9.
    const QString format = QString::fromLatin1(kFormatNames[doc_->stationsFormat()]);
    if (st.empty()) return QStringLiteral("No stations · %1 · %2").arg(format, coordinates);
    // Each `arg` call fills the lowest-numbered markers still left. The count goes into %1, the
    // two-string call fills %2 and %3, and the last two calls fill %4 and %5.
    return QStringLiteral("%1 stations · %2 · %3 · %4 usable · %5 selected")
        .arg(st.size())
        .arg(format, coordinates)
        .arg(doc_->availableStations().size())
        .arg(doc_->selectedRows().size());
}

// When the history has not changed, the view is left alone, so the user's scroll position stays
// where it was. When new text arrives, the view scrolls to the end, where the latest entry is.
void DocumentWindow::refreshHistory() {
    const QString& history = doc_->strainHistory();
    if (historyView_->toPlainText() == history) return;
    historyView_->setPlainText(history);
    historyView_->verticalScrollBar()->setValue(historyView_->verticalScrollBar()->maximum());
}

void DocumentWindow::applyFormatColumns() {
    // The document's format decides which columns are shown. Every column missing from that list
    // is hidden, and the model is told the same list, which `copyRows` later reads back.
    const std::vector<int> shown = StationTableModel::columnsOfDocument(*doc_);
    model_->setShownColumns(shown);
    for (int c = 0; c < StationTableModel::kColumnCount; ++c)
        table_->setColumnHidden(c, std::find(shown.begin(), shown.end(), c) == shown.end());
    table_->setColumnWidth(0, 56);
}

void DocumentWindow::updateFormatControls() {
    // Once stations exist, only formats of the data's own dimension stay enabled. For 2D data
    // (dimension 2), that means the even ids 0, 2, 4, 6 and 8. The coordinate buttons are enabled
    // only while the list is empty, and the zone field only while it is empty and UTM is chosen.
    const bool hasStations = !doc_->stations().empty();
    for (int f = 0; f < 10; ++f) {
        QAbstractButton* b = formatGroup_->button(f);
        b->setChecked(f == doc_->stationsFormat());
        b->setEnabled(!hasStations || (f % 2 == 0) == (doc_->dimension() == 2));
    }
    const std::string& cf = doc_->coordinatesFormat();
    const int c = cf == "LL" ? 0 : cf == "UTM" ? 1 : 2;
    coordinatesGroup_->button(c)->setChecked(true);
    for (QAbstractButton* b : coordinatesGroup_->buttons()) b->setEnabled(!hasStations);
    zoneField_->setEnabled(!hasStations && c == 1);
    // The field's text is not overwritten while it has focus, so a zone being typed is kept. In
    // formats other than UTM the field is blank.
    if (!zoneField_->hasFocus()) zoneField_->setText(c == 1 ? QString::number(doc_->utmZone()) : QString());
}

void DocumentWindow::updateActions() {
    // The counts are refreshed first, because `validateMenuItem` answers from them.
    doc_->setCountForMenuItems();
    for (const auto& [name, a] : actions_) {
        // The document decides the state of every name ending in a colon, except the five that are
        // handled below or always left enabled. Names without a colon (New, Open, Close, Save,
        // Save As and About) are never changed here and stay enabled. Revert and the compute
        // commands are set further down.
        if (name.endsWith(QLatin1Char(':')) && name != QLatin1String("undo:") && name != QLatin1String("redo:") &&
            name != QLatin1String("copy:") && name != QLatin1String("showPreferencePanel:") &&
            name != QLatin1String("terminate:")) {
            // The check mark is set only on checkable actions. Plain actions ignore the `checked`
            // answer.
            const MyDocument::MenuItemState s = doc_->validateMenuItem(name.toStdString());
            a->setEnabled(s.enabled);
            if (a->isCheckable()) a->setChecked(s.checked);
        }
    }
    // Strain everywhere and on cells: the same counts as their panels.
    for (const char* name : {"computeStrainAtStations", "computeDelaunay", "computeGridNearestNeighbor",
                             "computeGridDistanceWeighted", "showSAPPanel:", "sAPWithoutPanel:", "showSASPanel:",
                             "showDelaunayPanel:", "showNearestPanel:", "showWeightedPanel:"})
        action(QString::fromLatin1(name))->setEnabled(controller_->panelCommandEnabled(name, doc_));
    QUndoStack* undo = doc_->undoStack();
    action(QStringLiteral("undo:"))->setEnabled(undo->canUndo());
    // The undo and redo texts name the step, as in "Undo Add Station" when the stack's undo text
    // is "Add Station". With nothing to undo, the text is plain "Undo".
    action(QStringLiteral("undo:"))
        ->setText(undo->canUndo() ? QStringLiteral("Undo %1").arg(undo->undoText()) : QStringLiteral("Undo"));
    action(QStringLiteral("redo:"))->setEnabled(undo->canRedo());
    action(QStringLiteral("redo:"))
        ->setText(undo->canRedo() ? QStringLiteral("Redo %1").arg(undo->redoText()) : QStringLiteral("Redo"));
    action(QStringLiteral("copy:"))->setEnabled(!doc_->selectedRows().empty());
    // Revert needs both a file to go back to and changes since it was saved.
    // `revertDocumentToSaved` checks the same two conditions again.
    action(QStringLiteral("revertDocumentToSaved"))->setEnabled(!filePath_.isEmpty() && doc_->isModified());
    // Add Station works only on the stations tab. Remove Station also needs at least one selected
    // row.
    const bool stationsTab = tabs_->currentIndex() == MyDocument::StationsTab;
    addButton_->setEnabled(stationsTab);
    removeButton_->setEnabled(stationsTab && !doc_->selectedRows().empty());
}

void DocumentWindow::setSuggestedName(const QString& name) {
    // The suggested name is used only while the document has no file path.
    suggestedName_ = name;
    updateTitle();
}

QString DocumentWindow::baseName() const {
    // With a file path, the name is the file's name. Without one, it is the suggested name if
    // there is one; otherwise it is "Untitled" for number 1 and "Untitled 3" for number 3.
    if (filePath_.isEmpty() && !suggestedName_.isEmpty()) return suggestedName_;
    return filePath_.isEmpty()
               ? (untitledNumber_ > 1 ? QStringLiteral("Untitled %1").arg(untitledNumber_) : QStringLiteral("Untitled"))
               : QFileInfo(filePath_).fileName();
}

void DocumentWindow::updateTitle() {
    doc_->setDisplayName(baseName());
    // Qt replaces the "[*]" placeholder with the platform's modified mark while
    // `setWindowModified(true)` holds. Setting the file path lets the platform show the file along
    // with the title.
    setWindowTitle(QStringLiteral("%1[*] — Ostrel").arg(baseName()));
    setWindowFilePath(filePath_);
    setWindowModified(doc_->isModified());
}

void DocumentWindow::tell(const QString& title, const QString& text) {
    // The question has a single Okay button, so the answer is ignored.
    Questions::current().ask(this, title, text, {QStringLiteral("Okay")});
}

// ---- Long work

void DocumentWindow::runDriver(const std::function<void()>& driver, bool cancellable) {
    // Work on another thread (a save, an export, a computation) reads the document: a change asked
    // for meanwhile (the inspector's idle timer, a panel) waits until that work has ended, and then
    // runs in the order asked.
    if (busy_) {
        // A driver deferred here keeps its `cancellable` flag. It runs later from
        // `runDeferredDrivers`, and views are refreshed only after every deferred driver has run.
        deferredDrivers_.emplace_back(driver, cancellable);
        return;
    }
    cancellableWork_ = cancellable;
    // The document sees the progress panel's cancel flag only during a cancellable driver. The
    // flag is cleared again as soon as the driver returns.
    doc_->setCancelFlag(cancellable ? &progress_->cancelFlag() : nullptr);
    // The plot tab does not repaint while the driver runs, and the wait cursor shows the whole
    // time. Both are undone in the reverse order once the driver returns.
    plotTab_->setUpdatesEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    driver();
    QApplication::restoreOverrideCursor();
    plotTab_->setUpdatesEnabled(true);
    doc_->setCancelFlag(nullptr);
    cancellableWork_ = false;
    // The progress panel is finished even if the driver never started it.
    progress_->finish();
    // Only a cancellable driver can report a cancel, and only through the document's
    // `cellsCancelled`.
    if (cancellable && doc_->cellsCancelled()) statusBar()->showMessage(QStringLiteral("Cancelled."), 4000);
}

void DocumentWindow::runDeferredDrivers() {
    if (busy_) return;  // more work started first: it runs them when it ends
    // The queue is swapped out before the drivers run. A driver queued while these run, because
    // one of them started off-thread work, lands in the fresh queue, and that work schedules it
    // when it ends.
    std::vector<std::pair<std::function<void()>, bool>> drivers;
    drivers.swap(deferredDrivers_);
    for (const auto& [driver, cancellable] : drivers) runDriver(driver, cancellable);
    // A single refresh follows the whole batch.
    refreshAll();
}

void DocumentWindow::runJob(StrainJobKind kind) {
    // The snapshot is taken here (bringing plot positions and adequate copies up to date), the
    // computation runs on a worker thread, the results are installed here. A cancelled computation
    // installs nothing: the document keeps its former results. A grid too fine to make is refused.
    if (const std::string why = doc_->gridRefusal(kind); !why.empty()) {
        QString text = QString::fromStdString(why) + QLatin1Char('.');
        // The reason is given a capital and a full stop: "grid spacing too small" becomes "Grid
        // spacing too small.".
        text[0] = text[0].toUpper();
        tell(QStringLiteral("Grid not made"), text);
        return;
    }
    StrainJob job = doc_->strainJob(kind);
    plotTab_->update();
    const bool bestFit = kind == StrainJobKind::BestFitForAll || kind == StrainJobKind::BestFitForSelected;
    // For a best fit, `cancellable` and `determinate` are both false, so its progress shows no
    // Cancel and no percentage. Every other kind gets both.
    std::optional<StrainJobResult> result = runOffThread<StrainJobResult>(
        QStringLiteral("Computing strain. PLEASE WAIT"), !bestFit, !bestFit,
        [job = std::move(job)](const std::atomic<bool>& cancel, std::atomic<double>& done) {
            // The job's increments are added to `done`. The window's poll reads that running total
            // and moves the bar by the difference since its last reading.
            return runStrainJob(job, &cancel, [&done](double by) { done.store(done.load() + by); });
        });
    // An empty result means the wait ended by Cancel. A result that is not `completed` means the
    // job itself stopped after seeing the cancel flag. In both cases the former results stay.
    if (!result || !result->completed) {
        statusBar()->showMessage(QStringLiteral("Cancelled: the results are as they were."), 6000);
        return;
    }
    // Estimates without a result are left out of the plot and the outputs; say how many and why,
    // with a sheet when nothing at all came out.
    const char* what = bestFit                                   ? "Best fit"
                       : kind == StrainJobKind::StrainAtStations ? "Strain at stations"
                       : kind == StrainJobKind::Delaunay         ? "Delaunay triangles"
                                                                 : "Grid cells";
    const EstimateTally& failed = result->faults.failed;
    QStringList faults;
    // Each fault text that is not empty becomes one sentence named after the computation, such as
    // "Grid cells: <text>.".
    for (const std::string& fault : {result->faults.noResultText(), result->faults.illConditionedText()})
        if (!fault.empty()) faults << QString::fromStdString(std::string(what) + ": " + fault + ".");
    // The dialog appears only when every estimate failed. With 12 of 12 failed, `nothing` is true
    // and a sheet opens. With 3 of 12, the faults go to the status bar instead. With none failed
    // and no fault texts, nothing is said.
    const bool nothing = failed.count() > 0 && failed.count() == failed.total();
    // The results are installed before the user is told anything, so the views already show them
    // when the message appears.
    doc_->installStrainJob(std::move(*result));
    if (nothing)
        tell(QStringLiteral("No result"), faults.join(QLatin1Char('\n')));
    else if (!faults.isEmpty())
        statusBar()->showMessage(faults.join(QLatin1Char(' ')));
}

void DocumentWindow::flagOutliers() {
    // The screening runs as a driver without Cancel. Its marks are then read back from the
    // document.
    runDriver([this] { doc_->screenOutliers(); });
    const OutlierMarks& marks = *doc_->outliers();
    std::string text = outlierSummary(marks.screen);
    // The cast to unsigned char is needed because `std::toupper` takes an int and would be passed
    // a negative value for chars above 127 where `char` is signed.
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    const std::vector<std::string> names = doc_->outlierNames();
    if (names.empty()) {
        statusBar()->showMessage(QString::fromStdString(text + "."));
    } else {
        // The names, the first 40 of a long list.
        std::string list;
        // At most 40 names are listed, joined with commas. With 45 names, 40 are listed and ", and
        // 5 more" follows.
        for (std::size_t i = 0; i < names.size() && i < 40; ++i) list += (i ? ", " : "") + names[i];
        if (names.size() > 40) list += ", and " + std::to_string(names.size() - 40) + " more";
        tell(QStringLiteral("Outliers"),
             QString::fromStdString(text + ":\n" + list +
                                    ".\n\nThey are ringed on the map. Nothing is removed: Deactivate Outliers "
                                    "leaves them out of the estimates."));
    }
    refreshAll();
}

bool DocumentWindow::recomputeStrain() {
    // Returns true when nothing needs recomputing or when everything was installed, and false only
    // when the work was cancelled. Exports and saves stop on false.
    if (!doc_->derivedState().shouldComputeStrain) return true;
    // All snapshots are taken first, from one state of the document; the computations then run one
    // after another on a worker thread and are installed together, or not at all after a cancel.
    std::vector<StrainJob> jobs;
    for (StrainJobKind kind : doc_->recomputeKinds()) jobs.push_back(doc_->strainJob(kind));
    // With no kinds to recompute, an empty list is still installed and the plot is refreshed,
    // without starting any thread.
    if (jobs.empty()) {
        doc_->installRecomputed({});
        plotTab_->refresh();
        return true;
    }
    // Each job's progress is scaled by its share of the whole bar. With 4 jobs, each increment is
    // multiplied by 0.25, so the four jobs fill one bar together.
    const double share = 1.0 / double(jobs.size());
    std::optional<std::vector<StrainJobResult>> results = runOffThread<std::vector<StrainJobResult>>(
        QStringLiteral("Computing strain. PLEASE WAIT"), true, true,
        [jobs = std::move(jobs), share](const std::atomic<bool>& cancel, std::atomic<double>& done) {
            std::vector<StrainJobResult> out;
            for (const StrainJob& job : jobs) {
                StrainJobResult r =
                    runStrainJob(job, &cancel, [&done, share](double by) { done.store(done.load() + by * share); });
                // One incomplete job discards every result, including those already finished. The
                // empty vector reaches the caller, which reads it as a cancel just like a missing
                // result.
                if (!r.completed) return std::vector<StrainJobResult>{};
                out.push_back(std::move(r));
            }
            return out;
        });
    if (!results || results->empty()) {
        statusBar()->showMessage(QStringLiteral("Cancelled: the results are as they were."), 6000);
        return false;
    }
    doc_->installRecomputed(std::move(*results));
    plotTab_->refresh();
    return true;
}

bool DocumentWindow::bringUpToDateForExport() {
    // Recomputation comes first, and a cancel there stops the export. `bringUpToDate(false)`
    // reports whether anything changed, and only then is the plot refreshed.
    if (!recomputeStrain()) return false;
    if (doc_->bringUpToDate(false)) plotTab_->refresh();
    return true;
}

namespace {
// Swallows the user's input to one window and to the floating panels (which act on the front
// document) while its document works on another thread, so that nothing changes the document under
// the work; the progress panel (its own window) stays usable.
class InputBlocker : public QObject {
public:
    // The filter is installed on the whole application for as long as the blocker lives, and it is
    // removed in the destructor. `runOffThread` keeps the blocker on its stack only around the
    // wait.
    explicit InputBlocker(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel:
            case QEvent::Drop:
            // Shortcut events are swallowed too, so menu shortcuts cannot start a command while
            // the work runs.
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride: {
                auto* widget = qobject_cast<QWidget*>(watched);
                // Returning true swallows the event. Input reaches no widget of this window and no
                // window that is a `DocumentPanel`. Other windows, such as the progress panel and
                // other document windows, and objects that are not widgets, still get their
                // events.
                return widget && (widget->window() == window_ || qobject_cast<DocumentPanel*>(widget->window()));
            }
            default:
                return false;
        }
    }

private:
    QWidget* window_;
};
}  // namespace

namespace {
// What work on another thread shares with the window: the work with its cancel flag and progress,
// and its outcome, which the worker leaves under the mutex. The handover both ways goes through
// this mutex and the start annotation, never only through the thread pool's or the event queue's
// own locks: ThreadSanitizer sees every edge.
template <class T>
struct OffThreadWork {
    // The work gets the cancel flag to read and the progress total to add to, and returns its
    // result of type `T`.
    std::function<T(const std::atomic<bool>&, std::atomic<double>&)> work;
    std::atomic<bool> cancel{false};
    std::atomic<double> done{0.0};
    std::mutex mutex;  // guards the members below
    bool finished = false;
    std::optional<T> result;
    std::exception_ptr failure;
    // The window clears this pointer under the mutex before its loop goes out of scope. The worker
    // reads it under the same mutex, so it posts `quit` only while the loop exists.
    QEventLoop* waiting = nullptr;  // the window's loop while it waits for the work
};

template <class T>
class OffThreadRunner : public QRunnable {
public:
    // The runner shares ownership of the state. When the window has stopped waiting after a
    // cancel, the state lives until the runner is gone.
    explicit OffThreadRunner(std::shared_ptr<OffThreadWork<T>> shared) : shared_(std::move(shared)) {}

    void run() override {
        // This acquire pairs with the release that the window makes on the same runner just before
        // the pool starts it.
        OSTREL_HANDOVER_ACQUIRE(this);
        OffThreadWork<T>& s = *shared_;
        std::optional<T> result;
        std::exception_ptr failure;
        // An exception from the work is caught here and stored, and the window rethrows it on its
        // own thread. It is not let out on the pool's thread.
        try {
            result.emplace(s.work(s.cancel, s.done));
        } catch (...) {
            failure = std::current_exception();
        }
        // The result, the failure and `finished` are written together under the lock. The window
        // reads them under the same lock once it stops waiting.
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.result = std::move(result);
        s.failure = failure;
        s.finished = true;
        // Named, not a functor: the queued call is made inside Qt and carries none of our data.
        if (s.waiting) QMetaObject::invokeMethod(s.waiting, "quit", Qt::QueuedConnection);
    }

private:
    std::shared_ptr<OffThreadWork<T>> shared_;
};

template <class T>
bool finishedOffThread(OffThreadWork<T>& shared) {
    const std::lock_guard<std::mutex> lock(shared.mutex);
    return shared.finished;
}
}  // namespace

template <class T>
std::optional<T> DocumentWindow::runOffThread(const QString& text, bool cancellable, bool determinate,
                                              std::function<T(const std::atomic<bool>&, std::atomic<double>&)> work) {
    // The work keeps what it shares with the window alive for as long as it runs, even after a cancel.
    auto shared = std::make_shared<OffThreadWork<T>>();
    shared->work = std::move(work);
    QEventLoop loop;
    shared->waiting = &loop;
    // `determinate` is inverted into the panel's indeterminate flag, and Cancel is offered only
    // when `cancellable` is true.
    progress_->start(text, !determinate, cancellable);
    QTimer poll;
    // `shown` is the progress already passed to the panel, and each tick sends only the
    // difference. If `done` reads 0.30 and then 0.45, the bar moves by 0.30 and then by 0.15.
    double shown = 0;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        const double now = shared->done.load();
        progress_->updateProgressIndicator(now - shown);
        shown = now;
        progress_->tick();
        // The cancel flag is set before the loop quits. The check at the end sees it and drops any
        // result, even one finished in the same instant.
        if (progress_->cancelled()) {
            shared->cancel = true;
            // Work that polls the flag ends soon and its result is dropped; work that cannot stop
            // is left to finish on its own thread.
            loop.quit();
        } else if (finishedOffThread(*shared)) {
            loop.quit();  // the worker's wake-up was taken by an event pump before the loop ran
        }
    });
    // The poll runs every 50 ms. It both advances the bar and notices a finish whose wake-up was
    // lost.
    poll.start(50);
    auto* runner = new OffThreadRunner<T>(shared);
    // The release annotation is made before the pool gets the runner, so it pairs with the acquire
    // at the start of `run`.
    OSTREL_HANDOVER_RELEASE(runner);
    QThreadPool::globalInstance()->start(runner);
    // `busy_` turns away menu commands, queues drivers and refuses to close the window until the
    // wait is over.
    busy_ = true;
    {
        InputBlocker blocker(this);
        // The loop is entered only if the work has not already finished. Work that ends before
        // this point never needs the loop to be quit.
        if (!finishedOffThread(*shared)) loop.exec();
    }
    busy_ = false;
    progress_->finish();
    // Queued drivers run from the event loop after this call returns. Its caller installs its
    // result before any of them changes the document.
    if (!deferredDrivers_.empty()) QTimer::singleShot(0, this, &DocumentWindow::runDeferredDrivers);
    const std::lock_guard<std::mutex> lock(shared->mutex);
    // `waiting` is cleared under the mutex before `loop` goes out of scope. A worker still running
    // after a cancel then finds no loop to post to.
    shared->waiting = nullptr;
    // A cancel takes precedence over a finished result, so the user gets the former state they
    // asked for.
    if (!shared->finished || shared->cancel) return std::nullopt;
    if (shared->failure) std::rethrow_exception(shared->failure);
    return std::move(shared->result);
}

std::optional<StationsReadResult> DocumentWindow::readStationFile(const QString& path) {
    const std::string file = path.toStdString();
    // A velocity table or point layer is read with the columns and the unit the user chooses, as
    // on the command line, so that no file is taken a thousand times too fast and a column the
    // common names miss (or mistake) can be named. psvelo files are mm/yr in fixed columns.
    StationInputOptions options;
    // Only files for which `velocityColumnChoice` returns a choice trigger the column question. If
    // the user cancels it, the result is the same empty optional as a cancelled read.
    if (const std::optional<VelocityColumnChoice> choice = velocityColumnChoice(file)) {
        const std::optional<StationInputOptions> chosen =
            Questions::current().chooseVelocityColumns(this, QFileInfo(path).fileName(), *choice);
        if (!chosen) return std::nullopt;
        options = *chosen;
    }
    // The read is offered with Cancel and an indeterminate bar. The reader never looks at the
    // cancel flag, so a cancel returns at once and the read finishes unused on its own thread.
    return runOffThread<StationsReadResult>(QString::fromLatin1(MyDocument::kReadingDataText), true, false,
                                            [file, options](const std::atomic<bool>&, std::atomic<double>&) {
                                                return MyDocument::readStationsForDocument(file, options);
                                            });
}

// ---- Station and polygon files

void DocumentWindow::loadStationsFromText() {
    const QString path = Questions::current().openFileName(this, QStringLiteral("Load Stations"), kStationFilter);
    if (!path.isEmpty()) loadStationsFromFile(path);
}

void DocumentWindow::loadStationsFromFile(const QString& path) {
    // A cell still being edited is committed before the new stations can replace or join the list.
    table_->commitPendingEdit();
    const std::optional<StationsReadResult> read = readStationFile(path);
    // An empty optional means the columns question or the read was cancelled. Nothing is told and
    // nothing is refreshed.
    if (!read) return;
    if (!read->okayToRead) {
        tell(QStringLiteral("Cannot read file"), QString::fromStdString(read->reason));
    } else {
        installReadStations(*read);
        tellReaderWarnings(*read);
    }
    refreshAll();
}

void DocumentWindow::tellReaderWarnings(const StationsReadResult& read) {
    QStringList warnings;
    for (const std::string& w : read.warnings) warnings << QString::fromStdString(w);
    // All the reader's warnings go into a single dialog, one per line.
    if (!warnings.isEmpty()) tell(QStringLiteral("Stations read with warnings"), warnings.join(QLatin1Char('\n')));
}

void DocumentWindow::installReadStations(const StationsReadResult& read) {
    doc_->setReadStations(read);
    // When the document accepts the read stations without a question, the window only refreshes.
    if (doc_->acceptReadStations()) {
        refreshAll();
        return;
    }
    using Q = MyDocument::ReplaceQuestion;
    using A = MyDocument::ReplaceAnswer;
    const Q question = doc_->replaceQuestion();
    const QString text = doc_->replaceInformativeText();
    A answer = A::Cancel;
    if (question == Q::ReplaceOrAdd) {
        const int i =
            Questions::current().ask(this, QStringLiteral("Replace or add to the current stations?"), text,
                                     {QStringLiteral("Replace"), QStringLiteral("Add"), QStringLiteral("Cancel")});
        // The answers map by button order, Replace 0, Add 1 and Cancel 2. Any index other than 0
        // or 1 is taken as Cancel, and so is any index other than 0 in the two-button form.
        answer = i == 0 ? A::Replace : i == 1 ? A::Add : A::Cancel;
    } else {
        const int i = Questions::current().ask(this, QStringLiteral("Replace the current stations?"), text,
                                               {QStringLiteral("Replace"), QStringLiteral("Cancel")});
        answer = i == 0 ? A::Replace : A::Cancel;
    }
    // Cancel is passed to the document like the other answers, and the document decides what
    // follows from it.
    doc_->answerReplaceQuestion(question, answer);
    refreshAll();
}

void DocumentWindow::openReadStations(const StationsReadResult& read) {
    // Unlike `installReadStations`, this path asks no question. It hands the read stations to
    // `openReadStations`.
    doc_->setReadStations(read);
    doc_->openReadStations();
    refreshAll();
}

void DocumentWindow::loadPolygonsFromText() {
    const QString path = Questions::current().openFileName(this, QStringLiteral("Load Polygons"), kStationFilter);
    if (path.isEmpty()) return;
    // Polygons are read on the window's thread, not through `runOffThread`.
    PolygonsReadResult read = doc_->readPolygonsFile(path.toStdString());
    if (!read.okayToRead) {
        tell(QStringLiteral("Cannot read file"), QString::fromStdString(read.reason));
        return;
    }
    using A = MyDocument::ReplaceAnswer;
    // Replace is the answer when the document needs no question. Otherwise the button order
    // Replace 0, Add 1, Cancel 2 decides, as for stations, and Cancel is also passed on to the
    // document.
    A answer = A::Replace;
    if (doc_->polygonsQuestionNeeded()) {
        const int i =
            Questions::current().ask(this, QStringLiteral("Replace or add to the current polygons?"),
                                     QStringLiteral("There is no undo for this operation."),
                                     {QStringLiteral("Replace"), QStringLiteral("Add"), QStringLiteral("Cancel")});
        answer = i == 0 ? A::Replace : i == 1 ? A::Add : A::Cancel;
    }
    doc_->installReadPolygons(std::move(read.readPolygons), answer);
    updateActions();
    plotTab_->refresh();
}

void DocumentWindow::writeStationsToText() {
    // The suggested name is the document's name with its last suffix replaced. "Survey.ostrel"
    // becomes "Survey.txt", and "Untitled 2" becomes "Untitled 2.txt".
    const QString path =
        Questions::current().saveFileName(this, QStringLiteral("Write Stations"), QStringLiteral("txt"),
                                          QFileInfo(baseName()).completeBaseName() + QStringLiteral(".txt"));
    if (path.isEmpty()) return;
    std::string coordFormat;
    if (doc_->writeStationsAsksCoordinates()) {
        const int i =
            Questions::current().ask(this, QStringLiteral("Lat-Long or UTM?"), QString(),
                                     {QStringLiteral("Lat-Long"), QStringLiteral("UTM"), QStringLiteral("Cancel")});
        // Index 2 is Cancel. Index 0 writes longitude and latitude, and any other index writes
        // UTM.
        if (i == 2) return;
        coordFormat = i == 0 ? "LL" : "UTM";
    }
    // The job holds copies of the stations: the writing runs on another thread.
    const StationsWriteJob job = doc_->stationsWriteJob(coordFormat);
    const std::string file = path.toStdString();
    // This write cannot be cancelled. An empty optional or a result that is ok tells nothing.
    const std::optional<StationsWriteResult> result = runOffThread<StationsWriteResult>(
        QString::fromLatin1(MyDocument::kWritingStationsText), false, false,
        [job, file](const std::atomic<bool>&, std::atomic<double>&) { return job.write(file); });
    if (result && !result->ok) tell(QStringLiteral("Cannot write file"), QString::fromStdString(result->error));
}

void DocumentWindow::writeStrainToText() {
    // A cancelled recomputation stops the export before any file is chosen.
    if (!bringUpToDateForExport()) return;  // cancelled: nothing written
    const QString path =
        Questions::current().saveFileName(this, QStringLiteral("Write Strain Results"), QStringLiteral("txt"),
                                          QFileInfo(baseName()).completeBaseName() + QStringLiteral("_strain.txt"));
    if (path.isEmpty()) return;
    // Everything is up to date, and the window takes no input while the text is written on
    // another thread: nothing changes the document under the writing.
    const std::optional<QString> error =
        runOffThread<QString>(QStringLiteral("Writing strain results. PLEASE WAIT"), false, false,
                              [this, path](const std::atomic<bool>&, std::atomic<double>&) {
                                  QString why;
                                  return doc_->writeStrainToText(path, &why) ? QString() : why;
                              });
    // No dialog appears when the optional is empty or the text is empty, meaning the write
    // succeeded.
    if (error && !error->isEmpty()) tell(QStringLiteral("Cannot write file"), *error);
}

void DocumentWindow::saveKML() {
    if (!bringUpToDateForExport()) return;  // cancelled: nothing written
    const QString path =
        Questions::current().saveFileName(this, QStringLiteral("Save KML"), QStringLiteral("kml"),
                                          QFileInfo(baseName()).completeBaseName() + QStringLiteral(".kml"));
    if (path.isEmpty()) return;
    // The writer's input is a copy: the text is made and written on another thread. The plot's
    // present scale sets the length of the strain ticks.
    QString error;
    // On failure the input builder returns an empty optional and leaves its reason in `error`,
    // which is told below.
    std::optional<KmlInput> input =
        kmlExportInput(*doc_, path, doc_->plotScaleAt(plotTab_->plotView()->drawingBounds()), nullptr, &error);
    if (input) {
        const std::optional<QString> failure =
            runOffThread<QString>(QStringLiteral("Saving kml. PLEASE WAIT"), false, false,
                                  [input = std::move(*input), path](const std::atomic<bool>&, std::atomic<double>&) {
                                      QString why;
                                      return writeKmlFile(input, path, &why) ? QString() : why;
                                  });
        // An empty optional means the wait ended without a result, and nothing is told. Otherwise
        // `error` becomes the writer's text, which is empty on success.
        if (!failure) return;
        error = *failure;
    }
    if (!error.isEmpty()) tell(QStringLiteral("Cannot write file"), error);
}

void DocumentWindow::savePlot(PictureFormat format) {
    if (!bringUpToDateForExport()) return;  // cancelled: nothing written
    // Every format other than EPS, PNG and SVG is written as PDF.
    const QString suffix = format == PictureFormat::Eps   ? QStringLiteral("eps")
                           : format == PictureFormat::Png ? QStringLiteral("png")
                           : format == PictureFormat::Svg ? QStringLiteral("svg")
                                                          : QStringLiteral("pdf");
    const QString path =
        Questions::current().saveFileName(this, QStringLiteral("Save Plot as %1").arg(suffix.toUpper()), suffix,
                                          QFileInfo(baseName()).completeBaseName() + QLatin1Char('.') + suffix);
    if (path.isEmpty()) return;
    // The visible part of the plot, as it is shown, drawn from a copy on another thread through
    // the one drawing path of every picture format.
    PlotView* view = plotTab_->plotView();
    // The size and the drawing are taken on the window's thread. The worker gets only these values
    // and the path.
    const QSizeF size = view->exportedSize();
    const std::optional<QString> error = runOffThread<QString>(
        QStringLiteral("Saving plot. PLEASE WAIT"), false, false,
        [draw = view->exportedRegionDrawing(), path, size, format](const std::atomic<bool>&, std::atomic<double>&) {
            QString why;
            return writePicture(path, format, size, draw, &why) ? QString() : why;
        });
    if (error && !error->isEmpty()) tell(QStringLiteral("Cannot write file"), *error);
}

// ---- Saved documents

bool DocumentWindow::openDocumentFile(const QString& path, QString* error) {
    // The file is read and decoded on another thread (a document of a million stations takes
    // seconds), then installed here; a cancel leaves the document as it was.
    struct Decoded {
        // `document` is null when decoding failed, and `error` then holds the reason that
        // `decodeFile` gave.
        std::shared_ptr<DecodedDocument> document;
        QString error;
    };
    const QString text = QStringLiteral("Loading data. PLEASE WAIT");
    std::optional<Decoded> decoded =
        runOffThread<Decoded>(text, true, false, [path](const std::atomic<bool>&, std::atomic<double>&) {
            Decoded out;
            if (std::optional<DecodedDocument> d = MyDocument::decodeFile(path, &out.error))
                out.document = std::make_shared<DecodedDocument>(std::move(*d));
            return out;
        });
    if (!decoded) {  // cancelled: nothing to tell
        // A cancel clears `error`, so callers such as `revertDocumentToSaved` tell the user
        // nothing.
        if (error) error->clear();
        return false;
    }
    if (!decoded->document) {
        if (error) *error = decoded->error;
        return false;
    }
    doc_->installDecoded(std::move(*decoded->document));  // under the document's own progress text
    // Marked clean after installation, the newly opened document does not count as modified. Its
    // path is stored as absolute before the title is refreshed.
    doc_->setClean();
    filePath_ = QFileInfo(path).absoluteFilePath();
    refreshAll();
    emit fileUsed(filePath_);
    // Overlay files that moved or vanished since the document was saved are told; the document opens.
    if (const QStringList problems = doc_->overlayProblems(); !problems.isEmpty())
        tell(QStringLiteral("Overlays not drawn"), problems.join(QLatin1Char('\n')));
    return true;
}

bool DocumentWindow::saveDocument() {
    // Without a path, saving goes through `saveDocumentAs`. That function sets the path and calls
    // back here.
    if (filePath_.isEmpty()) return saveDocumentAs();
    table_->commitPendingEdit();
    // Everything derived is brought up to date here; the saved form is then made and written on
    // another thread while the window takes no input, so nothing changes the document meanwhile.
    if (!bringUpToDateForExport()) return false;  // a cancelled recomputation: not saved
    const QString path = filePath_;
    const std::optional<QString> error = runOffThread<QString>(
        QStringLiteral("Saving data. PLEASE WAIT"), false, false,
        [this, path](const std::atomic<bool>&, std::atomic<double>&) {
            QString reason;
            // The bytes are made and written on the worker through `saveFileAtomically`. A failure
            // comes back as "path: reason".
            return saveFileAtomically(path, doc_->savedBytes(), &reason) ? QString()
                                                                         : QStringLiteral("%1: %2").arg(path, reason);
        });
    // Both an empty optional and a non-empty message count as failure. The dialog then falls back
    // to the bare path when there is no message.
    if (!error || !error->isEmpty()) {
        tell(QStringLiteral("The document could not be saved"), error ? *error : path);
        return false;
    }
    // The document becomes clean only after the bytes have been written.
    doc_->setClean();
    updateTitle();
    emit fileUsed(filePath_);
    return true;
}

bool DocumentWindow::saveDocumentAs() {
    const QString path =
        Questions::current().saveFileName(this, QStringLiteral("Save As"), QStringLiteral("ostrel"),
                                          QFileInfo(baseName()).completeBaseName() + QStringLiteral(".ostrel"));
    if (path.isEmpty()) return false;
    const QString previous = filePath_;
    // The new path is set before saving because `saveDocument` writes to `filePath_`. If the save
    // fails, the former path and title come back.
    filePath_ = QFileInfo(path).absoluteFilePath();
    if (!saveDocument()) {
        filePath_ = previous;
        updateTitle();
        return false;
    }
    return true;
}

void DocumentWindow::revertDocumentToSaved() {
    // These are the same two conditions that enable the Revert menu item.
    if (filePath_.isEmpty() || !doc_->isModified()) return;
    const int i = Questions::current().ask(
        this, QStringLiteral("Do you want to revert to the most recently saved version of “%1”?").arg(baseName()),
        QStringLiteral("Your current changes will be lost."), {QStringLiteral("Revert"), QStringLiteral("Cancel")});
    if (i != 0) return;
    QString error;
    // A cancelled reload leaves `error` empty, and the document as it was, so nothing is told.
    if (!openDocumentFile(filePath_, &error) && !error.isEmpty()) tell(QStringLiteral("Cannot read file"), error);
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    // Work running on another thread returns to this window: it stays until the work ends (or is
    // cancelled in the progress panel).
    if (busy_) {
        // Ignoring the event keeps the window open. A quit also waits until the work has ended or
        // been cancelled.
        event->ignore();
        return;
    }
    table_->commitPendingEdit();
    if (doc_->isModified()) {
        const int i = Questions::current().ask(
            this, QStringLiteral("Do you want to save the changes made to the document “%1”?").arg(baseName()),
            QStringLiteral("Your changes will be lost if you don't save them."),
            {QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")});
        // Cancel (index 2) keeps the window, and so does Save (index 0) when saving fails or is
        // cancelled. Don't Save and any other index let it close with its changes lost.
        if (i == 2 || (i == 0 && !saveDocument())) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

// ---- Table commands

void DocumentWindow::addStation() {
    // Inserting at the current size appends the new station at the end.
    const int index = int(doc_->stations().size());
    doc_->insertStation(index, Station());
    // The refresh must come first, so the model has the new row before it is selected. That row is
    // the last, at index size - 1, and the current cell is put in its column 1.
    refreshAll();
    const int row = int(doc_->stations().size()) - 1;
    table_->selectRowList({row});
    table_->scrollToBottom();
    table_->setCurrentIndex(model_->index(row, 1));
}

void DocumentWindow::removeStation() { doc_->removeSelectedStations(); }

void DocumentWindow::copyRows() {
    // Only the selected rows and the columns shown for the format are copied, as text.
    QApplication::clipboard()->setText(model_->rowsText(doc_->selectedRows(), model_->shownColumns()));
}

void DocumentWindow::undo() {
    // The plot is refreshed right after the step. Through the menu, the command also ends with a
    // full refresh.
    doc_->undo();
    plotTab_->refresh();
}

void DocumentWindow::redo() {
    doc_->redo();
    plotTab_->refresh();
}

void DocumentWindow::changeDisplay(const std::function<void(PlotSettings&)>& change) {
    doc_->changePlotSettings(change);
}

void DocumentWindow::setUtmZoneFromField() {
    // An empty field restores the document's zone through `updateFormatControls` and changes
    // nothing.
    const QString text = zoneField_->text().trimmed();
    if (text.isEmpty()) {
        updateFormatControls();
        return;
    }
    bool ok = false;
    const int zone = text.toInt(&ok);
    // Text that is not a whole number, such as "x12", is refused. So is a number that
    // `isSignedUtmZone` rejects. In both cases the field shows the document's zone again and a
    // dialog says so.
    if (!ok || (zone != 0 && !isSignedUtmZone(zone))) {  // 0 stands for the default zone
        zoneField_->setText(QString::number(doc_->utmZone()));
        tell(QStringLiteral("Invalid UTM zone"),
             QStringLiteral("The UTM zone “%1” is not a whole number from -60 to 60 (negative in the southern "
                            "hemisphere). The zone stays %2.")
                 .arg(text)
                 .arg(doc_->utmZone()));
        return;
    }
    // `setUtmZone` returns the zone the document keeps, and the field shows that zone rather than
    // the text that was typed.
    zoneField_->setText(QString::number(doc_->setUtmZone(zone)));
    refreshAll();
}

}  // namespace ostrel
