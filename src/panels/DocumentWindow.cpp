#include "panels/DocumentWindow.h"

#include <cctype>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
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
#include <QTimer>
#include <QTabWidget>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include "document/KmlExport.h"
#include "document/SaveFile.h"
#include "document/StrainJob.h"
#include "gis/StationInput.h"
#include "document/MyDocument.h"
#include "panels/AppController.h"
#include "panels/DocumentPanel.h"
#include "panels/PlotTab.h"
#include "panels/PlotView.h"
#include "panels/ProgressPanel.h"
#include "panels/Questions.h"
#include "panels/StationTableModel.h"
#include "panels/StationTableView.h"
#include "plot/PlotExport.h"
#include "stationfiles/PolygonFileReader.h"
#include "stationfiles/StationFileWriter.h"

namespace ostrel {

namespace {
const char* const kFormatNames[10] = {"2DV", "3DV", "2DC", "3DC", "2DX", "3DX", "2DXe", "3DXe", "2DDEM", "3DDEM"};
const char* const kFormatActions[10] = {"set2DVFormat:", "set3DVFormat:", "set2DCFormat:",   "set3DCFormat:",
                                        "set2DXFormat:", "set3DXFormat:", "set2DXeFormat:", "set3DXeFormat:",
                                        "set2DDEMFormat:", "set3DDEMFormat:"};
const QString kStationFilter = QStringLiteral(
    "Station files (*.txt *.text);;GNSS velocity files (*.vel *.csv *.txt *.gpkg *.geojson *.shp *.fgb);;All files (*)");
}  // namespace

DocumentWindow::DocumentWindow(AppController* controller, int untitledNumber)
    : controller_(controller), doc_(new MyDocument(this)), untitledNumber_(untitledNumber) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MyDocument"));
    progress_ = new ProgressPanel(this);
    buildTabs();
    buildMenus();
    // A new document: the empty station list installed, so that every view starts from it, and its
    // glyphs scaled to the data (saved documents bring their own choice).
    doc_->replaceWithReadStations();
    MapSettings map = doc_->plotSettings().map;
    map.autoScale = true;
    doc_->applyMapSettings(map);
    doc_->setClean();
    connectDocument();
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    resize(1100, 760);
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

QAction* DocumentWindow::action(const QString& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// ---- Building the window

void DocumentWindow::buildTabs() {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("OstrelTabViews"));
    tabs_->setAccessibleName(QStringLiteral("Views"));
    plotTab_ = new PlotTab(doc_, tabs_);
    tabs_->addTab(plotTab_, QStringLiteral("Plot"));
    // What the plot's tools change reaches every view; the cells over a drawn outline run with the
    // progress panel and its Cancel.
    connect(plotTab_->plotView(), &PlotView::documentChangedByPlot, this, &DocumentWindow::refreshAll);
    plotTab_->plotView()->setDriverRunner([this](const std::function<void()>& driver) { runDriver(driver, true); });
    plotTab_->plotView()->setJobRunner([this](StrainJobKind kind) { runJob(kind); });
    plotTab_->plotView()->setRecomputer([this] { recomputeStrain(); });
    tabs_->addTab(buildStationsTab(), QStringLiteral("Stations"));
    historyView_ = new QPlainTextEdit(tabs_);
    historyView_->setObjectName(QStringLiteral("historyView"));
    historyView_->setAccessibleName(QStringLiteral("Strain History"));
    historyView_->setReadOnly(true);
    historyView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    historyView_->setFont(mono);
    tabs_->addTab(historyView_, QStringLiteral("Strain History"));
    setCentralWidget(tabs_);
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
    formatGroup_ = new QButtonGroup(this);
    formatGroup_->setObjectName(QStringLiteral("stationsFormatMatrix"));
    formatGrid->addWidget(new QLabel(QStringLiteral("2D"), formatBox), 0, 0);
    formatGrid->addWidget(new QLabel(QStringLiteral("3D"), formatBox), 1, 0);
    for (int f = 0; f < 10; ++f) {
        auto* b = new QRadioButton(QString::fromLatin1(kFormatNames[f]), formatBox);
        b->setAccessibleName(b->text());
        formatGroup_->addButton(b, f);
        formatGrid->addWidget(b, f % 2, 1 + f / 2);
    }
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
    const QString coordTexts[3] = {QStringLiteral("LL"), QStringLiteral("UTM"), QStringLiteral("None")};
    for (int c = 0; c < 3; ++c) {
        auto* b = new QRadioButton(coordTexts[c], coordBox);
        b->setAccessibleName(c == 0 ? QStringLiteral("LL (longitude, latitude)")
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
    connect(coordinatesGroup_, &QButtonGroup::idClicked, this, [this](int c) {
        doc_->setCoordinatesFormat(c == 0 ? "LL" : c == 1 ? "UTM" : "");
        refreshAll();
    });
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
    model_ = new StationTableModel(doc_, this);
    table_->setModel(model_);
    connect(model_, &StationTableModel::editRefused, this,
            [this](const QString& message) { tell(QStringLiteral("Cannot take this value"), message); });
    connect(model_, &StationTableModel::fileDropped, this, [this](const QString& path) {
        QApplication::setActiveWindow(this);
        loadStationsFromFile(path);
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (syncingSelection_) return;
        doc_->setSelectedRows(table_->selectedRowList());
        doc_->setAdeqSelForPlot();
        updateActions();
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { applyFormatColumns(); });

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    return page;
}

QAction* DocumentWindow::addCommand(QMenu* menu, const QString& text, const QString& name,
                                    std::function<void()> run, const QKeySequence& shortcut, bool checkable) {
    auto* a = menu->addAction(text);
    a->setObjectName(name);
    a->setShortcut(shortcut);
    a->setCheckable(checkable);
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

void DocumentWindow::buildMenus() {
    AppController* app = controller_;
    QMenuBar* bar = menuBar();
    bar->setAccessibleName(QStringLiteral("Menu bar"));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    addCommand(file, QStringLiteral("New"), QStringLiteral("newDocument"), [app] { app->newDocument(); },
               QKeySequence::New);
    addCommand(file, QStringLiteral("Open…"), QStringLiteral("openDocument"), [app, this] { app->openDocument(this); },
               QKeySequence::Open);
    QMenu* recent = file->addMenu(QStringLiteral("Open Recent"));
    recent->setObjectName(QStringLiteral("openRecent"));
    connect(recent, &QMenu::aboutToShow, this, [app, recent] { app->fillRecentMenu(recent); });
    file->addSeparator();
    addCommand(file, QStringLiteral("Close"), QStringLiteral("performClose"), [this] { close(); },
               QKeySequence::Close);
    addCommand(file, QStringLiteral("Save"), QStringLiteral("saveDocument"), [this] { saveDocument(); },
               QKeySequence::Save);
    addCommand(file, QStringLiteral("Save As…"), QStringLiteral("saveDocumentAs"), [this] { saveDocumentAs(); },
               QKeySequence::SaveAs);
    addCommand(file, QStringLiteral("Revert to Saved"), QStringLiteral("revertDocumentToSaved"),
               [this] { revertDocumentToSaved(); });
    file->addSeparator();
    addCommand(file, QStringLiteral("Load Stations…"), QStringLiteral("loadStationsFromText:"),
               [this] { loadStationsFromText(); }, QKeySequence(Qt::CTRL | Qt::Key_L));
    addCommand(file, QStringLiteral("Load Polygons…"), QStringLiteral("loadPolygonsFromText:"),
               [this] { loadPolygonsFromText(); });
    addCommand(file, QStringLiteral("Write Stations…"), QStringLiteral("writeStationsToText:"),
               [this] { writeStationsToText(); });
    addCommand(file, QStringLiteral("Write Strain Results…"), QStringLiteral("writeStrainToText:"),
               [this] { writeStrainToText(); });
    addCommand(file, QStringLiteral("Save KML…"), QStringLiteral("saveKML:"), [this] { saveKML(); });
    addCommand(file, QStringLiteral("Save Plot as PDF…"), QStringLiteral("savePlotAsPDF:"), [this] { savePlot(false); });
    addCommand(file, QStringLiteral("Save Plot as EPS…"), QStringLiteral("savePlotAsEPS:"), [this] { savePlot(true); });
    file->addSeparator();
    addCommand(file, QStringLiteral("Preferences…"), QStringLiteral("showPreferencePanel:"),
               [app] { app->showPreferencePanel(); }, QKeySequence::Preferences);
    addCommand(file, QStringLiteral("Quit"), QStringLiteral("terminate:"), [app] { app->quit(); }, QKeySequence::Quit);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    addCommand(edit, QStringLiteral("Undo"), QStringLiteral("undo:"), [this] { undo(); }, QKeySequence::Undo);
    addCommand(edit, QStringLiteral("Redo"), QStringLiteral("redo:"), [this] { redo(); }, QKeySequence::Redo);
    edit->addSeparator();
    addCommand(edit, QStringLiteral("Copy Rows"), QStringLiteral("copy:"), [this] { copyRows(); }, QKeySequence::Copy);
    addCommand(edit, QStringLiteral("Select All Stations"), QStringLiteral("selectAllStations:"),
               [this] { doc_->selectAllStations(); }, QKeySequence::SelectAll);
    addCommand(edit, QStringLiteral("Deselect All Stations"), QStringLiteral("deselectAllStations:"),
               [this] { doc_->deselectAllStations(); });
    edit->addSeparator();
    addCommand(edit, QStringLiteral("Add Station"), QStringLiteral("addStation:"), [this] { addStation(); });
    addCommand(edit, QStringLiteral("Remove Station"), QStringLiteral("removeStation:"), [this] { removeStation(); });

    QMenu* data = bar->addMenu(QStringLiteral("&Data"));
    QMenu* formats = data->addMenu(QStringLiteral("Station Format"));
    for (int f = 0; f < 10; ++f)
        addCommand(formats, QString::fromLatin1(kFormatNames[f]), QString::fromLatin1(kFormatActions[f]),
                   [this, f] { doc_->setStationsFormat(f); }, {}, true);
    addCommand(data, QStringLiteral("Treat 3D Data as 2D"), QStringLiteral("toggle3DAs2D:"),
               [this] { doc_->toggle3DAs2D(); }, {}, true);
    addCommand(data, QStringLiteral("Make Station the Reference"), QStringLiteral("makeStationReference:"),
               [this] { runDriver([this] { doc_->makeStationReference(); }); });
    data->addSeparator();
    const struct {
        const char* text;
        const char* name;
        int tool;
    } lassos[] = {{"Select Inside Lasso", "selectInsideLasso:", 1},       {"Select Outside Lasso", "selectOutsideLasso:", 2},
                  {"Activate Inside Lasso", "activateInsideLasso:", 3},   {"Activate Outside Lasso", "activateOutsideLasso:", 4},
                  {"Deactivate Inside Lasso", "deactivateInsideLasso:", 5}, {"Deactivate Outside Lasso", "deactivateOutsideLasso:", 6}};
    for (const auto& l : lassos) {
        const int tool = l.tool;
        addCommand(data, QString::fromLatin1(l.text), QString::fromLatin1(l.name), [this, tool] {
            doc_->setCursorInt(MouseTool(tool));
            statusBar()->showMessage(QStringLiteral("Draw the lasso on the plot."), 4000);
        });
    }
    data->addSeparator();
    addCommand(data, QStringLiteral("Activate Selected Stations"), QStringLiteral("activateSelectedTable:"),
               [this] { doc_->activateSelectedTable(); });
    addCommand(data, QStringLiteral("Activate All Stations"), QStringLiteral("activateAll:"), [this] { doc_->activateAll(); });
    addCommand(data, QStringLiteral("Deactivate Selected Stations"), QStringLiteral("deactivateSelectedTable:"),
               [this] { doc_->deactivateSelectedTable(); });
    addCommand(data, QStringLiteral("Deactivate All Stations"), QStringLiteral("deactivateAll:"),
               [this] { doc_->deactivateAll(); });
    data->addSeparator();
    addCommand(data, QStringLiteral("Flag Outliers"), QStringLiteral("flagOutliers:"), [this] { flagOutliers(); });
    addCommand(data, QStringLiteral("Deactivate Outliers"), QStringLiteral("deactivateOutliers:"),
               [this] { doc_->deactivateOutliers(); });

    QMenu* strain = bar->addMenu(QStringLiteral("&Strain"));
    addCommand(strain, QStringLiteral("Best Fit for All Stations"), QStringLiteral("bestFitForAll:"),
               [this] { runJob(StrainJobKind::BestFitForAll); }, QKeySequence(Qt::CTRL | Qt::Key_B));
    addCommand(strain, QStringLiteral("Best Fit for Selected Stations"), QStringLiteral("bestFitForSelected:"),
               [this] { runJob(StrainJobKind::BestFitForSelected); });
    addCommand(strain, QStringLiteral("Strain at Every Station"), QStringLiteral("computeStrainAtStations"),
               [this] { runJob(StrainJobKind::StrainAtStations); });
    addCommand(strain, QStringLiteral("Delaunay Triangles"), QStringLiteral("computeDelaunay"),
               [this] { runJob(StrainJobKind::Delaunay); });
    addCommand(strain, QStringLiteral("Nearest-Neighbour Grid"), QStringLiteral("computeGridNearestNeighbor"),
               [this] { runJob(StrainJobKind::GridNearestNeighbor); });
    addCommand(strain, QStringLiteral("Distance-Weighted Grid"), QStringLiteral("computeGridDistanceWeighted"),
               [this] { runJob(StrainJobKind::GridDistanceWeighted); });
    strain->addSeparator();
    addCommand(strain, QStringLiteral("Strain at a Point…"), QStringLiteral("showSAPPanel:"), [app] { app->showSAPPanel(); });
    addCommand(strain, QStringLiteral("Pick Strain at a Point"), QStringLiteral("sAPWithoutPanel:"),
               [app] { app->sAPWithoutPanel(); }, QKeySequence(Qt::CTRL | Qt::Key_P));
    addCommand(strain, QStringLiteral("Strain at Stations…"), QStringLiteral("showSASPanel:"), [app] { app->showSASPanel(); });
    addCommand(strain, QStringLiteral("Delaunay Triangles…"), QStringLiteral("showDelaunayPanel:"),
               [app] { app->showDelaunayPanel(); });
    addCommand(strain, QStringLiteral("Nearest-Neighbour Grid…"), QStringLiteral("showNearestPanel:"),
               [app] { app->showNearestPanel(); });
    addCommand(strain, QStringLiteral("Distance-Weighted Grid…"), QStringLiteral("showWeightedPanel:"),
               [app] { app->showWeightedPanel(); });
    strain->addSeparator();
    addCommand(strain, QStringLiteral("Clear Best Fit"), QStringLiteral("clearBestFit:"), [this] { doc_->clearBestFit(); });
    addCommand(strain, QStringLiteral("Clear Strain at Points"), QStringLiteral("clearStrainAtPoints:"),
               [this] { doc_->clearStrainAtPoints(); });
    addCommand(strain, QStringLiteral("Clear Strain at Stations"), QStringLiteral("clearStrainAtStations:"),
               [this] { doc_->clearStrainAtStations(); });
    addCommand(strain, QStringLiteral("Clear Cells"), QStringLiteral("clearCells:"), [this] { doc_->clearCells(); });
    addCommand(strain, QStringLiteral("Clear All Strain"), QStringLiteral("clearStrain:"), [this] { doc_->clearStrain(); });

    QMenu* plot = bar->addMenu(QStringLiteral("&Plot"));
    const struct {
        const char* text;
        const char* name;
        bool PlotSettings::*field;
    } switches[] = {{"Stations", "toggleStations:", &PlotSettings::showStations},
                    {"Labels", "toggleLabels:", &PlotSettings::showLabels},
                    {"Displacement Vectors", "toggleDisplVectors:", &PlotSettings::showDisplVectors},
                    {"Polygons", "togglePolygons:", &PlotSettings::showPolygons},
                    {nullptr, nullptr, nullptr},
                    {"Extension Axes", "toggleExtensionAxes:", &PlotSettings::showExtensionAxes},
                    {"Shortening Axes", "toggleShorteningAxes:", &PlotSettings::showShorteningAxes},
                    {"Maximum Shear Strain", "toggleMaxShearStrain:", &PlotSettings::showMaxShearStrain},
                    {"Rotation Arcs", "toggleRotationArcs:", &PlotSettings::showRotationArcs},
                    {"Strain Ellipses", "toggleEllipses:", &PlotSettings::showEllipses},
                    {"Stereonets", "toggleStereonets:", &PlotSettings::showStereonets},
                    {nullptr, nullptr, nullptr},
                    {"Best Fit", "toggleBestFit:", &PlotSettings::showBestFit},
                    {"Strain at Points", "toggleStrainAtPoints:", &PlotSettings::showStrainAtPoints},
                    {"Strain at Stations", "toggleStrainAtStations:", &PlotSettings::showStrainAtStations},
                    {"Cells", "toggleCells:", &PlotSettings::showCells},
                    {"Grid", "toggleGrid:", &PlotSettings::showGrid}};
    for (const auto& s : switches) {
        if (!s.text) {
            plot->addSeparator();
            continue;
        }
        const auto field = s.field;
        addCommand(plot, QStringLiteral("Show %1").arg(QString::fromLatin1(s.text)), QString::fromLatin1(s.name),
                   [this, field] { changeDisplay([field](PlotSettings& p) { p.*field = !(p.*field); }); }, {}, true);
    }
    plot->addSeparator();
    QMenu* interval = plot->addMenu(QStringLiteral("Strain Glyphs on Cells"));
    const struct {
        const char* text;
        const char* name;
        int n;
    } intervals[] = {{"Every Cell", "strainEveryCell:", 1},      {"Every Second Cell", "strainTwoCells:", 2},
                     {"Every Third Cell", "strainThreeCells:", 3}, {"Every Fourth Cell", "strainFourCells:", 4},
                     {"Every Fifth Cell", "strainFiveCells:", 5},  {"Every Tenth Cell", "strainTenCells:", 10}};
    for (const auto& i : intervals) {
        const int n = i.n;
        addCommand(interval, QString::fromLatin1(i.text), QString::fromLatin1(i.name),
                   [this, n] { doc_->setCellInterval(n); }, {}, true);
    }
    QMenu* colour = plot->addMenu(QStringLiteral("Colour Cells By"));
    const char* const colours[11][2] = {{"Extension", "colorCellsByExtension:"},
                                        {"Extension Error", "colorCellsByExtensionErr:"},
                                        {"Shortening", "colorCellsByShortening:"},
                                        {"Shortening Error", "colorCellsByShorteningErr:"},
                                        {"Maximum Shear Strain", "colorCellsByMaxShearStrain:"},
                                        {"Maximum Shear Strain Error", "colorCellsByMaxShearStrainErr:"},
                                        {"Dilatation", "colorCellsByDilatation:"},
                                        {"Dilatation Error", "colorCellsByDilatationErr:"},
                                        {"Rotation", "colorCellsByRotation:"},
                                        {"Rotation Error", "colorCellsByRotationErr:"},
                                        {"Second Invariant", "colorCellsBySecondInvariant:"}};
    for (int c = 0; c < 11; ++c) {
        // Choosing the checked quantity again turns the colouring off.
        addCommand(colour, QString::fromLatin1(colours[c][0]), QString::fromLatin1(colours[c][1]),
                   [this, c] { changeDisplay([c](PlotSettings& p) { p.colorOfCells = p.colorOfCells == c + 1 ? 0 : c + 1; }); },
                   {}, true);
    }
    addCommand(plot, QStringLiteral("Mark Insignificant Results"), QStringLiteral("markInsignificantResults:"),
               [this] { changeDisplay([](PlotSettings& p) { p.insignificantResults = p.insignificantResults == 1 ? 0 : 1; }); },
               {}, true);
    addCommand(plot, QStringLiteral("Don't Draw Insignificant Results"), QStringLiteral("dontDrawInsignificantResults:"),
               [this] { changeDisplay([](PlotSettings& p) { p.insignificantResults = p.insignificantResults == 2 ? 0 : 2; }); },
               {}, true);
    addCommand(plot, QStringLiteral("Grey Out Insignificant Results"), QStringLiteral("greyOutInsignificantResults:"),
               [this] { changeDisplay([](PlotSettings& p) { p.insignificantResults = p.insignificantResults == 3 ? 0 : 3; }); },
               {}, true);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    addCommand(view, QStringLiteral("Plot"), QStringLiteral("choosePlot:"), [this] { tabs_->setCurrentIndex(0); },
               QKeySequence(Qt::CTRL | Qt::Key_1));
    addCommand(view, QStringLiteral("Stations"), QStringLiteral("chooseStations:"), [this] { tabs_->setCurrentIndex(1); },
               QKeySequence(Qt::CTRL | Qt::Key_2));
    addCommand(view, QStringLiteral("Strain History"), QStringLiteral("chooseStrainHistory:"),
               [this] { tabs_->setCurrentIndex(2); }, QKeySequence(Qt::CTRL | Qt::Key_3));
    view->addSeparator();
    // Zoom commands act on the plot, and only while it is shown.
    auto onPlot = [this](void (PlotView::*command)()) {
        return [this, command] {
            if (tabs_->currentIndex() == MyDocument::PlotTab) (plotTab_->plotView()->*command)();
        };
    };
    addCommand(view, QStringLiteral("Zoom In"), QStringLiteral("zoomIn:"), onPlot(&PlotView::zoomIn), QKeySequence::ZoomIn);
    addCommand(view, QStringLiteral("Zoom Out"), QStringLiteral("zoomOut:"), onPlot(&PlotView::zoomOut), QKeySequence::ZoomOut);
    addCommand(view, QStringLiteral("Actual Size"), QStringLiteral("zoomActual:"), onPlot(&PlotView::zoomActual),
               QKeySequence(Qt::CTRL | Qt::Key_0));
    addCommand(view, QStringLiteral("Fit in Window"), QStringLiteral("zoomFitInWindow:"), onPlot(&PlotView::zoomFitInWindow));
    addCommand(view, QStringLiteral("Zoom Rectangle"), QStringLiteral("zoomRectangle:"), [this] {
        if (tabs_->currentIndex() == MyDocument::PlotTab) plotTab_->plotView()->setCursorInt(MouseTool::ZoomRectangle);
    });
    view->addSeparator();
    addCommand(view, QStringLiteral("Show Map Frame"), QStringLiteral("toggleMapFrame:"), [this] {
        MapSettings map = doc_->plotSettings().map;
        map.showFrame = !map.showFrame;
        doc_->setMapSettings(map, map.showFrame ? QStringLiteral("Show Map Frame") : QStringLiteral("Hide Map Frame"));
    }, {}, true);
    // Overlays: lines of GIS files (coastlines, faults, borders) over the plot.
    addCommand(view, QStringLiteral("Add Overlay…"), QStringLiteral("addOverlay:"), [this] {
        const QString path = Questions::current().openFileName(
            this, QStringLiteral("Add Overlay"),
            QStringLiteral("GIS files (*.gpkg *.shp *.geojson *.json *.fgb *.kml *.gml *.gmt);;All files (*)"));
        if (path.isEmpty()) return;
        const QString absolute = QFileInfo(path).absoluteFilePath();
        const QString problem = doc_->checkOverlayFile(absolute);
        if (!problem.isEmpty()) {
            tell(QStringLiteral("Cannot read file"), problem);
            return;
        }
        MapSettings map = doc_->plotSettings().map;
        std::erase_if(map.overlays, [&](const MapSettings::Overlay& o) { return o.path == absolute; });
        map.overlays.push_back({absolute});
        doc_->setMapSettings(map, QStringLiteral("Add Overlay"));
    });
    addCommand(view, QStringLiteral("Remove Overlays"), QStringLiteral("removeOverlays:"), [this] {
        MapSettings map = doc_->plotSettings().map;
        map.overlays.clear();
        doc_->setMapSettings(map, QStringLiteral("Remove Overlays"));
    });

    QMenu* panels = bar->addMenu(QStringLiteral("&Window"));
    addCommand(panels, QStringLiteral("Inspector"), QStringLiteral("showInspectorPanel:"),
               [app] { app->showInspectorPanel(); }, QKeySequence(Qt::CTRL | Qt::Key_I));
    addCommand(panels, QStringLiteral("Scale Bar"), QStringLiteral("showScaleBarPanel:"), [app] { app->showScaleBarPanel(); });
    addCommand(panels, QStringLiteral("Scale Limits…"), QStringLiteral("showScaleLimitsPanel:"),
               [app] { app->showScaleLimitsPanel(); });

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    addCommand(help, QStringLiteral("About Ostrel"), QStringLiteral("about"), [app, this] { app->about(this); });

    // Fresh counts and enabling each time a menu opens.
    for (QMenu* m : bar->findChildren<QMenu*>()) {
        m->setAccessibleName(m->title().remove(QLatin1Char('&')));
        connect(m, &QMenu::aboutToShow, this, &DocumentWindow::updateActions);
    }
}

void DocumentWindow::connectDocument() {
    connect(doc_, &MyDocument::modifiedChanged, this, &DocumentWindow::updateTitle);
    connect(doc_, &MyDocument::progressStarted, this,
            [this](const QString& text, bool indeterminate) { progress_->start(text, indeterminate, cancellableWork_); });
    connect(doc_, &MyDocument::progressAdvanced, this, [this](double by) { progress_->updateProgressIndicator(by); });
    connect(doc_, &MyDocument::progressFinished, progress_, &ProgressPanel::finish);
    connect(doc_, &MyDocument::progressTextChanged, progress_, &ProgressPanel::setProcessName);
    // The table model follows the document's typed changes of the station list by itself.
    connect(doc_, &MyDocument::historyChanged, this, &DocumentWindow::refreshHistory);
    // Commands reached by shortcut must be as enabled as the menu shows them.
    connect(doc_->undoStack(), &QUndoStack::indexChanged, this, &DocumentWindow::updateActions);
    connect(doc_, &MyDocument::modifiedChanged, this, &DocumentWindow::updateActions);
    connect(doc_, &MyDocument::resultsChanged, this, &DocumentWindow::updateActions);
}

// ---- Keeping the views in step with the document

void DocumentWindow::refreshAll() {
    model_->refresh();
    applyFormatColumns();
    syncingSelection_ = true;
    if (table_->selectedRowList() != doc_->selectedRows()) table_->selectRowList(doc_->selectedRows());
    syncingSelection_ = false;
    refreshHistory();
    updateFormatControls();
    updateTitle();
    updateActions();
    plotTab_->refresh();
    statusBar()->showMessage(summary());
}

QString DocumentWindow::summary() const {
    const auto& st = doc_->stations();
    const std::string& cf = doc_->coordinatesFormat();
    const QString coordinates = cf == "LL"    ? QStringLiteral("longitude, latitude")
                                : cf == "UTM" ? QStringLiteral("UTM zone %1").arg(doc_->utmZone())
                                              : QStringLiteral("plain coordinates");
    const QString format = QString::fromLatin1(kFormatNames[doc_->stationsFormat()]);
    if (st.empty()) return QStringLiteral("No stations · %1 · %2").arg(format, coordinates);
    return QStringLiteral("%1 stations · %2 · %3 · %4 usable · %5 selected")
        .arg(st.size())
        .arg(format, coordinates)
        .arg(doc_->availableStations().size())
        .arg(doc_->selectedRows().size());
}

void DocumentWindow::refreshHistory() {
    const QString& history = doc_->strainHistory();
    if (historyView_->toPlainText() == history) return;
    historyView_->setPlainText(history);
    historyView_->verticalScrollBar()->setValue(historyView_->verticalScrollBar()->maximum());
}

void DocumentWindow::applyFormatColumns() {
    const std::vector<int> shown = StationTableModel::columnsOfDocument(*doc_);
    model_->setShownColumns(shown);
    for (int c = 0; c < StationTableModel::kColumnCount; ++c)
        table_->setColumnHidden(c, std::find(shown.begin(), shown.end(), c) == shown.end());
    table_->setColumnWidth(0, 56);
}

void DocumentWindow::updateFormatControls() {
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
    if (!zoneField_->hasFocus()) zoneField_->setText(c == 1 ? QString::number(doc_->utmZone()) : QString());
}

void DocumentWindow::updateActions() {
    doc_->setCountForMenuItems();
    for (const auto& [name, a] : actions_) {
        if (name.endsWith(QLatin1Char(':')) && name != QLatin1String("undo:") && name != QLatin1String("redo:") &&
            name != QLatin1String("copy:") && name != QLatin1String("showPreferencePanel:") &&
            name != QLatin1String("terminate:")) {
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
    action(QStringLiteral("undo:"))->setText(undo->canUndo() ? QStringLiteral("Undo %1").arg(undo->undoText())
                                                             : QStringLiteral("Undo"));
    action(QStringLiteral("redo:"))->setEnabled(undo->canRedo());
    action(QStringLiteral("redo:"))->setText(undo->canRedo() ? QStringLiteral("Redo %1").arg(undo->redoText())
                                                             : QStringLiteral("Redo"));
    action(QStringLiteral("copy:"))->setEnabled(!doc_->selectedRows().empty());
    action(QStringLiteral("revertDocumentToSaved"))->setEnabled(!filePath_.isEmpty() && doc_->isModified());
    const bool stationsTab = tabs_->currentIndex() == MyDocument::StationsTab;
    addButton_->setEnabled(stationsTab);
    removeButton_->setEnabled(stationsTab && !doc_->selectedRows().empty());
}

void DocumentWindow::setSuggestedName(const QString& name) {
    suggestedName_ = name;
    updateTitle();
}

QString DocumentWindow::baseName() const {
    if (filePath_.isEmpty() && !suggestedName_.isEmpty()) return suggestedName_;
    return filePath_.isEmpty() ? (untitledNumber_ > 1 ? QStringLiteral("Untitled %1").arg(untitledNumber_)
                                                      : QStringLiteral("Untitled"))
                               : QFileInfo(filePath_).fileName();
}

void DocumentWindow::updateTitle() {
    setWindowTitle(QStringLiteral("%1[*] — Ostrel").arg(baseName()));
    setWindowFilePath(filePath_);
    setWindowModified(doc_->isModified());
}

void DocumentWindow::tell(const QString& title, const QString& text) {
    Questions::current().ask(this, title, text, {QStringLiteral("Okay")});
}

// ---- Long work

void DocumentWindow::runDriver(const std::function<void()>& driver, bool cancellable) {
    cancellableWork_ = cancellable;
    doc_->setCancelFlag(cancellable ? &progress_->cancelFlag() : nullptr);
    plotTab_->setUpdatesEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    driver();
    QApplication::restoreOverrideCursor();
    plotTab_->setUpdatesEnabled(true);
    doc_->setCancelFlag(nullptr);
    cancellableWork_ = false;
    progress_->finish();
    if (cancellable && doc_->cellsCancelled()) statusBar()->showMessage(QStringLiteral("Cancelled."), 4000);
}

void DocumentWindow::runJob(StrainJobKind kind) {
    // The snapshot is taken here (bringing plot positions and adequate copies up to date), the
    // computation runs on a worker thread, the results are installed here. A cancelled computation
    // installs nothing: the document keeps its former results.
    StrainJob job = doc_->strainJob(kind);
    plotTab_->update();
    const bool bestFit = kind == StrainJobKind::BestFitForAll || kind == StrainJobKind::BestFitForSelected;
    std::optional<StrainJobResult> result = runOffThread<StrainJobResult>(
        QStringLiteral("Computing strain. PLEASE WAIT"), !bestFit, !bestFit,
        [job = std::move(job)](const std::atomic<bool>& cancel, std::atomic<double>& done) {
            return runStrainJob(job, &cancel, [&done](double by) { done.store(done.load() + by); });
        });
    if (!result || !result->completed) {
        statusBar()->showMessage(QStringLiteral("Cancelled: the results are as they were."), 6000);
        return;
    }
    // Estimates without a result are left out of the plot and the outputs; say how many and why,
    // with a sheet when nothing at all came out.
    const char* what = bestFit                                    ? "Best fit"
                       : kind == StrainJobKind::StrainAtStations ? "Strain at stations"
                       : kind == StrainJobKind::Delaunay         ? "Delaunay triangles"
                                                                 : "Grid cells";
    const EstimateTally& failed = result->faults.failed;
    const EstimateTally& illConditioned = result->faults.illConditioned;
    QStringList faults;
    if (failed.count() > 0) faults << QString::fromStdString(std::string(what) + ": " + failed.summary("have no result") + ".");
    if (illConditioned.count() > 0)
        faults << QString::fromStdString(std::string(what) + ": " + illConditioned.summary("are ill-conditioned") +
                                         "; their errors are large in some direction.");
    const bool nothing = failed.count() > 0 && failed.count() == failed.total();
    doc_->installStrainJob(std::move(*result));
    if (nothing)
        tell(QStringLiteral("No result"), faults.join(QLatin1Char('\n')));
    else if (!faults.isEmpty())
        statusBar()->showMessage(faults.join(QLatin1Char(' ')));
}

void DocumentWindow::flagOutliers() {
    runDriver([this] { doc_->screenOutliers(); });
    const OutlierMarks& marks = *doc_->outliers();
    std::string text = outlierSummary(marks.screen);
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    const std::vector<std::string> names = doc_->outlierNames();
    if (names.empty()) {
        statusBar()->showMessage(QString::fromStdString(text + "."));
    } else {
        // The names, the first 40 of a long list.
        std::string list;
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
    if (!doc_->derivedState().shouldComputeStrain) return true;
    // All snapshots are taken first, from one state of the document; the computations then run one
    // after another on a worker thread and are installed together, or not at all after a cancel.
    std::vector<StrainJob> jobs;
    for (StrainJobKind kind : doc_->recomputeKinds()) jobs.push_back(doc_->strainJob(kind));
    if (jobs.empty()) {
        doc_->installRecomputed({});
        plotTab_->refresh();
        return true;
    }
    const double share = 1.0 / double(jobs.size());
    std::optional<std::vector<StrainJobResult>> results = runOffThread<std::vector<StrainJobResult>>(
        QStringLiteral("Computing strain. PLEASE WAIT"), true, true,
        [jobs = std::move(jobs), share](const std::atomic<bool>& cancel, std::atomic<double>& done) {
            std::vector<StrainJobResult> out;
            for (const StrainJob& job : jobs) {
                StrainJobResult r = runStrainJob(job, &cancel, [&done, share](double by) {
                    done.store(done.load() + by * share);
                });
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
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride: {
            auto* widget = qobject_cast<QWidget*>(watched);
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

template <class T>
std::optional<T> DocumentWindow::runOffThread(const QString& text, bool cancellable, bool determinate,
                                              std::function<T(const std::atomic<bool>&, std::atomic<double>&)> work) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<double>>(0.0);
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    progress_->start(text, !determinate, cancellable);
    QTimer poll;
    double shown = 0;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        const double now = done->load();
        progress_->updateProgressIndicator(now - shown);
        shown = now;
        progress_->tick();
        if (progress_->cancelled()) {
            *cancel = true;
            // Work that polls the flag ends soon and its result is dropped; work that cannot stop
            // is left to finish on its own thread.
            loop.quit();
        }
    });
    poll.start(50);
    // The work keeps its flags alive for as long as it runs, even after a cancel.
    watcher.setFuture(QtConcurrent::run([work = std::move(work), cancel, done] { return work(*cancel, *done); }));
    busy_ = true;
    {
        InputBlocker blocker(this);
        if (!watcher.isFinished()) loop.exec();
    }
    busy_ = false;
    progress_->finish();
    if (!watcher.isFinished() || *cancel) {
        watcher.disconnect();
        return std::nullopt;
    }
    return watcher.result();
}

std::optional<StationsReadResult> DocumentWindow::readStationFile(const QString& path) {
    const std::string file = path.toStdString();
    // A velocity table or point layer is read with the columns and the unit the user chooses, as
    // on the command line, so that no file is taken a thousand times too fast and a column the
    // common names miss (or mistake) can be named. psvelo files are mm/yr in fixed columns.
    StationInputOptions options;
    if (const std::optional<VelocityColumnChoice> choice = velocityColumnChoice(file)) {
        const std::optional<StationInputOptions> chosen =
            Questions::current().chooseVelocityColumns(this, QFileInfo(path).fileName(), *choice);
        if (!chosen) return std::nullopt;
        options = *chosen;
    }
    return runOffThread<StationsReadResult>(QString::fromLatin1(MyDocument::kReadingDataText), true, false,
                                            [file, options](const std::atomic<bool>&, std::atomic<double>&) {
                                                // Ostrel station files and the velocity layouts the
                                                // gis layer recognises.
                                                StationsReadResult read = readStationInput(file, options);
                                                // One zone must hold geographic stations: the
                                                // computations project them into it.
                                                if (read.okayToRead && read.newCoordinatesFormat == "LL")
                                                    if (const std::optional<std::string> why =
                                                            TheOperator::tooWideForOneZone(read.readStations, "i")) {
                                                        read.okayToRead = false;
                                                        read.readStations.clear();
                                                        read.reason = file + ": " + *why;
                                                    }
                                                return read;
                                            });
}

// ---- Station and polygon files

void DocumentWindow::loadStationsFromText() {
    const QString path = Questions::current().openFileName(this, QStringLiteral("Load Stations"), kStationFilter);
    if (!path.isEmpty()) loadStationsFromFile(path);
}

void DocumentWindow::loadStationsFromFile(const QString& path) {
    table_->commitPendingEdit();
    const std::optional<StationsReadResult> read = readStationFile(path);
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
    if (!warnings.isEmpty())
        tell(QStringLiteral("Stations read with warnings"), warnings.join(QLatin1Char('\n')));
}

void DocumentWindow::installReadStations(const StationsReadResult& read) {
    doc_->setReadStations(ReadStations{read.stationsFormat, read.newDimension, read.newCoordinatesFormat,
                                       read.newUtmZone, read.readStations, read.ratesPerYear});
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
        const int i = Questions::current().ask(this, QStringLiteral("Replace or add to the current stations?"), text,
                                               {QStringLiteral("Replace"), QStringLiteral("Add"), QStringLiteral("Cancel")});
        answer = i == 0 ? A::Replace : i == 1 ? A::Add : A::Cancel;
    } else {
        const int i = Questions::current().ask(this, QStringLiteral("Replace the current stations?"), text,
                                               {QStringLiteral("Replace"), QStringLiteral("Cancel")});
        answer = i == 0 ? A::Replace : A::Cancel;
    }
    doc_->answerReplaceQuestion(question, answer);
    refreshAll();
}

void DocumentWindow::loadPolygonsFromText() {
    const QString path = Questions::current().openFileName(this, QStringLiteral("Load Polygons"), kStationFilter);
    if (path.isEmpty()) return;
    PolygonsReadResult read = doc_->readPolygonsFile(path.toStdString());
    if (!read.okayToRead) {
        tell(QStringLiteral("Cannot read file"), QString::fromStdString(read.reason));
        return;
    }
    using A = MyDocument::ReplaceAnswer;
    A answer = A::Replace;
    if (doc_->polygonsQuestionNeeded()) {
        const int i = Questions::current().ask(this, QStringLiteral("Replace or add to the current polygons?"),
                                               QStringLiteral("There is no undo for this operation."),
                                               {QStringLiteral("Replace"), QStringLiteral("Add"), QStringLiteral("Cancel")});
        answer = i == 0 ? A::Replace : i == 1 ? A::Add : A::Cancel;
    }
    doc_->installReadPolygons(std::move(read.readPolygons), answer);
    updateActions();
    plotTab_->refresh();
}

void DocumentWindow::writeStationsToText() {
    const QString path = Questions::current().saveFileName(this, QStringLiteral("Write Stations"), QStringLiteral("txt"),
                                                           QFileInfo(baseName()).completeBaseName() + QStringLiteral(".txt"));
    if (path.isEmpty()) return;
    std::string coordFormat;
    if (doc_->writeStationsAsksCoordinates()) {
        const int i = Questions::current().ask(this, QStringLiteral("Lat-Long or UTM?"), QString(),
                                               {QStringLiteral("Lat-Long"), QStringLiteral("UTM"), QStringLiteral("Cancel")});
        if (i == 2) return;
        coordFormat = i == 0 ? "LL" : "UTM";
    }
    // The job holds copies of the stations: the writing runs on another thread.
    const StationsWriteJob job = doc_->stationsWriteJob(coordFormat);
    const std::string file = path.toStdString();
    const std::optional<StationsWriteResult> result = runOffThread<StationsWriteResult>(
        QString::fromLatin1(MyDocument::kWritingStationsText), false, false,
        [job, file](const std::atomic<bool>&, std::atomic<double>&) { return job.write(file); });
    if (result && !result->ok) tell(QStringLiteral("Cannot write file"), QString::fromStdString(result->error));
}

void DocumentWindow::writeStrainToText() {
    if (!bringUpToDateForExport()) return;  // cancelled: nothing written
    const QString path = Questions::current().saveFileName(this, QStringLiteral("Write Strain Results"),
                                                           QStringLiteral("txt"),
                                                           QFileInfo(baseName()).completeBaseName() +
                                                               QStringLiteral("_strain.txt"));
    if (path.isEmpty()) return;
    // Everything is up to date, and the window takes no input while the text is written on
    // another thread: nothing changes the document under the writing.
    const std::optional<QString> error = runOffThread<QString>(
        QStringLiteral("Writing strain results. PLEASE WAIT"), false, false,
        [this, path](const std::atomic<bool>&, std::atomic<double>&) {
            QString why;
            return doc_->writeStrainToText(path, &why) ? QString() : why;
        });
    if (error && !error->isEmpty()) tell(QStringLiteral("Cannot write file"), *error);
}

void DocumentWindow::saveKML() {
    if (!bringUpToDateForExport()) return;  // cancelled: nothing written
    const QString path = Questions::current().saveFileName(this, QStringLiteral("Save KML"), QStringLiteral("kml"),
                                                           QFileInfo(baseName()).completeBaseName() + QStringLiteral(".kml"));
    if (path.isEmpty()) return;
    // The plot's present scale sets the length of the strain ticks.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&probe);
    plotTab_->drawPlot(painter, plotTab_->plotView()->drawingBounds());
    painter.end();
    // The writer's input is a copy: the text is made and written on another thread.
    QString error;
    std::optional<KmlInput> input =
        kmlExportInput(*doc_, path, plotTab_->scene().mapping().scalePlot(), nullptr, &error);
    if (input) {
        const std::optional<QString> failure = runOffThread<QString>(
            QStringLiteral("Saving kml. PLEASE WAIT"), false, false,
            [input = std::move(*input), path](const std::atomic<bool>&, std::atomic<double>&) {
                QString why;
                return writeKmlFile(input, path, &why) ? QString() : why;
            });
        if (!failure) return;
        error = *failure;
    }
    if (!error.isEmpty()) tell(QStringLiteral("Cannot write file"), error);
}

void DocumentWindow::savePlot(bool eps) {
    if (!bringUpToDateForExport()) return;  // cancelled: nothing written
    const QString suffix = eps ? QStringLiteral("eps") : QStringLiteral("pdf");
    const QString path = Questions::current().saveFileName(this, eps ? QStringLiteral("Save Plot as EPS")
                                                                     : QStringLiteral("Save Plot as PDF"),
                                                           suffix, QFileInfo(baseName()).completeBaseName() + QLatin1Char('.') + suffix);
    if (path.isEmpty()) return;
    // The visible part of the plot, as it is shown, drawn from a copy on another thread.
    PlotView* view = plotTab_->plotView();
    const QSizeF size = view->exportedRegion().size();
    const PictureFormat format = eps ? PictureFormat::Eps : PictureFormat::Pdf;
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
        std::shared_ptr<DecodedDocument> document;
        QString error;
    };
    const QString text = QStringLiteral("Loading data. PLEASE WAIT");
    std::optional<Decoded> decoded = runOffThread<Decoded>(
        text, true, false, [path](const std::atomic<bool>&, std::atomic<double>&) {
            Decoded out;
            if (std::optional<DecodedDocument> d = MyDocument::decodeFile(path, &out.error))
                out.document = std::make_shared<DecodedDocument>(std::move(*d));
            return out;
        });
    if (!decoded) {  // cancelled: nothing to tell
        if (error) error->clear();
        return false;
    }
    if (!decoded->document) {
        if (error) *error = decoded->error;
        return false;
    }
    doc_->installDecoded(std::move(*decoded->document));  // under the document's own progress text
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
            return saveFileAtomically(path, doc_->savedBytes(), &reason) ? QString()
                                                                        : QStringLiteral("%1: %2").arg(path, reason);
        });
    if (!error || !error->isEmpty()) {
        tell(QStringLiteral("The document could not be saved"), error ? *error : path);
        return false;
    }
    doc_->setClean();
    updateTitle();
    emit fileUsed(filePath_);
    return true;
}

bool DocumentWindow::saveDocumentAs() {
    const QString path = Questions::current().saveFileName(this, QStringLiteral("Save As"), QStringLiteral("ostrel"),
                                                           QFileInfo(baseName()).completeBaseName() + QStringLiteral(".ostrel"));
    if (path.isEmpty()) return false;
    const QString previous = filePath_;
    filePath_ = QFileInfo(path).absoluteFilePath();
    if (!saveDocument()) {
        filePath_ = previous;
        updateTitle();
        return false;
    }
    return true;
}

void DocumentWindow::revertDocumentToSaved() {
    if (filePath_.isEmpty() || !doc_->isModified()) return;
    const int i = Questions::current().ask(
        this, QStringLiteral("Do you want to revert to the most recently saved version of “%1”?").arg(baseName()),
        QStringLiteral("Your current changes will be lost."), {QStringLiteral("Revert"), QStringLiteral("Cancel")});
    if (i != 0) return;
    QString error;
    if (!openDocumentFile(filePath_, &error) && !error.isEmpty()) tell(QStringLiteral("Cannot read file"), error);
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    // Work running on another thread returns to this window: it stays until the work ends (or is
    // cancelled in the progress panel).
    if (busy_) {
        event->ignore();
        return;
    }
    table_->commitPendingEdit();
    if (doc_->isModified()) {
        const int i = Questions::current().ask(
            this, QStringLiteral("Do you want to save the changes made to the document “%1”?").arg(baseName()),
            QStringLiteral("Your changes will be lost if you don't save them."),
            {QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")});
        if (i == 2 || (i == 0 && !saveDocument())) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

// ---- Table commands

void DocumentWindow::addStation() {
    const int index = int(doc_->stations().size());
    doc_->insertStation(index, Station());
    refreshAll();
    const int row = int(doc_->stations().size()) - 1;
    table_->selectRowList({row});
    table_->scrollToBottom();
    table_->setCurrentIndex(model_->index(row, 1));
}

void DocumentWindow::removeStation() {
    std::vector<int> stations;
    for (int row : doc_->selectedRows()) stations.push_back(doc_->displayOrder()[std::size_t(row)]);
    if (stations.empty()) return;
    std::sort(stations.rbegin(), stations.rend());
    // One undo step for the whole selection.
    doc_->undoStack()->beginMacro(QStringLiteral("Remove Station"));
    for (int s : stations) doc_->removeStation(s);
    doc_->undoStack()->endMacro();
}

void DocumentWindow::copyRows() {
    QApplication::clipboard()->setText(model_->rowsText(doc_->selectedRows(), model_->shownColumns()));
}

void DocumentWindow::undo() {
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
    const QString text = zoneField_->text().trimmed();
    if (text.isEmpty()) {
        updateFormatControls();
        return;
    }
    bool ok = false;
    const int zone = text.toInt(&ok);
    if (!ok || zone < -60 || zone > 60) {
        zoneField_->setText(QString::number(doc_->utmZone()));
        tell(QStringLiteral("Invalid UTM zone"),
             QStringLiteral("The UTM zone “%1” is not a whole number from -60 to 60 (negative in the southern "
                            "hemisphere). The zone stays %2.")
                 .arg(text)
                 .arg(doc_->utmZone()));
        return;
    }
    zoneField_->setText(QString::number(doc_->setUtmZone(zone)));
    refreshAll();
}

}  // namespace ostrel
