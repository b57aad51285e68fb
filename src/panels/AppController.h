#pragma once
// The application controller: the open document windows, new and open with the recent files,
// the "Preferences" window, quitting with every unsaved document asked about, and the enabling
// of the commands that need a front document with enough usable stations.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

#include "document/MouseTool.h"
#include "panels/DocumentWindow.h"
#include "panels/PreferencesDialog.h"

class QMenu;
class QWidget;

namespace ostrel {

class DelaunayController;
class InspectorPanel;
class MyDocument;
enum class StrainJobKind;
class NearestController;
class PlotView;
class SAPController;
class SASController;
class ScaleBarController;
class ScaleLimitsController;
class WeightedController;

class AppController : public QObject {
    Q_OBJECT

public:
    explicit AppController(QObject* parent = nullptr);
    ~AppController() override;

    // Opens the given files, or an empty document when there are none and the preference asks for it.
    void start(const QStringList& files);

    DocumentWindow* newDocument();
    // Asks for a file and opens it.
    void openDocument(QWidget* parent);
    // Opens a saved document (".ostrel") or a station file in a new window; when the file cannot
    // be read nothing opens and the message says why.
    DocumentWindow* openPath(const QString& path, QWidget* parent = nullptr);
    void showPreferencePanel();
    PreferencesDialog* preferences() const { return preferences_; }
    // Closes every window, each asking about unsaved changes; stops at the first Cancel.
    bool quit();
    void about(QWidget* parent);

    QStringList recentFiles() const;
    void fillRecentMenu(QMenu* menu);
    void noteRecentFile(const QString& path);

    // Enabling of the strain commands that act on every station or cell and of the panels that
    // start them: they need 3 adequate stations in 2D and 4 in 3D; triangles are for 2D only.
    bool panelCommandEnabled(const char* name, const MyDocument* doc) const;

    QList<DocumentWindow*> windows() const;

    // The document window in front (the one the panels act on), or none.
    DocumentWindow* frontWindow() const { return front_; }
    MyDocument* frontDocument() const;
    // Brings `w` (null: none) to the front for the panels.
    void setFrontWindow(DocumentWindow* w);
    // Runs a driver of `doc` through its window (progress panel, then every view refreshed).
    void runDriver(MyDocument* doc, const std::function<void()>& driver, bool cancellable);
    // Runs a strain computation of `doc` through its window (worker thread, progress, Cancel,
    // then every view refreshed), or directly when it has no window.
    void runJob(MyDocument* doc, StrainJobKind kind);
    // Arms the mouse tool `tool` of `doc`'s plot (the pointer follows).
    void armPlotTool(MyDocument* doc, MouseTool tool);
    // The plot of `doc`'s window, or none.
    PlotView* plotViewOf(const MyDocument* doc) const;

    // The panel commands: each creates its panel on first use and shows it.
    void showInspectorPanel();
    InspectorPanel* inspectorPanel();
    void showSAPPanel();
    void showSASPanel();
    void showDelaunayPanel();
    void showNearestPanel();
    void showWeightedPanel();
    // Arms the strain-at-a-point tool of the front document with its present settings.
    void sAPWithoutPanel();
    SAPController* sapController();
    SASController* sasController();
    DelaunayController* delaunayController();
    NearestController* nearestController();
    WeightedController* weightedController();
    void showScaleBarPanel();
    void showScaleLimitsPanel();
    ScaleBarController* scaleBarController();
    ScaleLimitsController* scaleLimitsController();

signals:
    // Another document window came to the front, or the last one closed (null).
    void frontDocumentChanged(MyDocument* doc);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DocumentWindow* makeWindow();
    void placeBesideInspector(DocumentWindow* w) const;
    void windowGone(QObject* gone);

    QList<QPointer<DocumentWindow>> windows_;
    QPointer<PreferencesDialog> preferences_;
    QPointer<DocumentWindow> front_;
    QPointer<InspectorPanel> inspector_;
    QPointer<SAPController> sap_;
    QPointer<SASController> sas_;
    QPointer<DelaunayController> delaunay_;
    QPointer<NearestController> nearest_;
    QPointer<WeightedController> weighted_;
    QPointer<ScaleBarController> scaleBar_;
    QPointer<ScaleLimitsController> scaleLimits_;
    int untitledCount_ = 0;
};

}  // namespace ostrel
