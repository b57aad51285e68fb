#pragma once
// One document's window: the plot, stations and strain-history tabs, the station and coordinates
// format controls, the add and remove buttons, the menu bar with every command enabled and checked
// by the document's rules, the file commands with their questions, undo and redo, and the
// progress panel.

#include <QMainWindow>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "document/MouseTool.h"
#include "plot/PlotExport.h"
#include "stationfiles/StationFileReader.h"

class QAction;
class QButtonGroup;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace ostrel {

class AppController;
class MyDocument;
class PlotTab;
class PlotView;
class ProgressPanel;
class StationTableModel;
class StationTableView;
enum class StrainJobKind;
struct PlotSettings;

class DocumentWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit DocumentWindow(AppController* controller, int untitledNumber = 1);
    ~DocumentWindow() override;

    MyDocument* document() const { return doc_; }
    const QString& filePath() const { return filePath_; }
    // The menu action whose name is `name` ("bestFitForAll:", "saveDocument", ...), or nullptr.
    QAction* action(const QString& name) const;
    QTabWidget* tabs() const { return tabs_; }
    StationTableView* table() const { return table_; }
    StationTableModel* tableModel() const { return model_; }
    QPlainTextEdit* historyView() const { return historyView_; }
    PlotTab* plotTab() const { return plotTab_; }
    ProgressPanel* progressPanel() const { return progress_; }
    QButtonGroup* stationsFormatMatrix() const { return formatGroup_; }
    QButtonGroup* coordinatesFormatMatrix() const { return coordinatesGroup_; }
    QLineEdit* utmZoneTextField() const { return zoneField_; }
    QPushButton* addStationButton() const { return addButton_; }
    QPushButton* removeStationButton() const { return removeButton_; }

    // Loads a saved document into this (new) window, read and decoded off the window's thread with
    // the progress panel and Cancel; false with `error` when it cannot be read, false with an empty
    // `error` when cancelled.
    bool openDocumentFile(const QString& path, QString* error);
    // Reads a station file off the window's thread, with the progress panel and Cancel; nothing
    // when cancelled.
    std::optional<StationsReadResult> readStationFile(const QString& path);
    // The whole flow of a station file chosen or dropped: read, refuse with "Cannot read file", or
    // install at once into an empty document, or ask whether to replace or add.
    void loadStationsFromFile(const QString& path);
    void installReadStations(const StationsReadResult& read);
    // Makes this new window the document of a station file just opened, not modified.
    void openReadStations(const StationsReadResult& read);
    // Tells what the reader accepted but the user should know (duplicate names, errors or speeds
    // that look wrong), in one sheet; nothing when there is nothing to tell.
    void tellReaderWarnings(const StationsReadResult& read);

    // The name an untitled document shows (the station file it was opened from).
    void setSuggestedName(const QString& name);
    // Saving; false when the user cancelled or the write failed (the failure was reported).
    bool saveDocument();
    bool saveDocumentAs();
    // Re-reads every view from the document and re-validates the menus.
    void refreshAll();
    // Enabling and check marks of every menu item for the document's present state.
    void updateActions();
    // Runs a document driver with the progress panel; `cancellable` offers its Cancel button.
    void runDriver(const std::function<void()>& driver, bool cancellable = false);
    // Runs a strain computation on a worker thread over the document's snapshot, with the progress
    // panel and Cancel for the long ones; a cancelled computation leaves the document as it was.
    void runJob(StrainJobKind kind);
    // Screens the active stations for outliers, rings those named on the map and says which.
    void flagOutliers();

signals:
    // The window saved or opened a file (for Open Recent).
    void fileUsed(const QString& path);
    // The window is being destroyed (emitted first thing in its destructor).
    void closing(ostrel::DocumentWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTabs();
    QWidget* buildStationsTab();
    // The menu bar's items, in order, and the loop that builds the menus from them.
    struct MenuEntry;
    static const MenuEntry kMenuEntries[];
    void buildMenus();
    QAction* addCommand(QMenu* menu, const QString& text, const QString& name, std::function<void()> run,
                        const QKeySequence& shortcut = {}, bool checkable = false);
    void connectDocument();
    void updateTitle();
    void updateFormatControls();
    void applyFormatColumns();
    void refreshHistory();
    // The status line: stations, format, coordinates, usable and selected stations.
    QString summary() const;
    // Runs `work` on a worker thread while the window takes no input and the progress panel shows
    // `text` and (when `determinate`) the share of 100 the work reports; nothing when the user
    // cancelled.
    template <class T>
    std::optional<T> runOffThread(const QString& text, bool cancellable, bool determinate,
                                  std::function<T(const std::atomic<bool>&, std::atomic<double>&)> work);
    // Recomputes the results that a change of data or settings left behind, on a worker thread
    // with the progress panel and Cancel; false when cancelled (the former results stay).
    bool recomputeStrain();
    // Runs the document changes that waited for work on another thread to end.
    void runDeferredDrivers();
    // Brings the derived state up to date before an export, redrawing when anything ran; false
    // when the user cancelled the recomputation.
    bool bringUpToDateForExport();
    QString baseName() const;
    void tell(const QString& title, const QString& text);

    // Menu commands.
    void loadStationsFromText();
    void loadPolygonsFromText();
    void writeStationsToText();
    void writeStrainToText();
    void saveKML();
    void savePlot(PictureFormat format);
    void revertDocumentToSaved();
    void addStation();
    void removeStation();
    void copyRows();
    void undo();
    void redo();
    void setUtmZoneFromField();
    void changeDisplay(const std::function<void(struct PlotSettings&)>& change);
    // Lasso tools 1 to 6: select, activate or deactivate the stations inside or outside.
    void startLasso(MouseTool tool);
    void toggleDisplay(bool PlotSettings::*field);
    // Colours the cells by quantity 1 to 11, or not at all when it is the quantity shown.
    void colourCellsBy(int quantity);
    // Marks (1), leaves out (2) or greys out (3) insignificant results, or stops doing so.
    void toggleInsignificantResults(int mode);
    void onPlot(void (PlotView::*command)());
    void zoomRectangle();
    void toggleMapFrame();
    // Adds the lines of a GIS file chosen by the user over the plot; a file that cannot be read is
    // refused with the reason.
    void addOverlay();
    void removeOverlays();

    AppController* controller_;
    MyDocument* doc_;
    QString filePath_;
    int untitledNumber_;
    QString suggestedName_;
    QTabWidget* tabs_ = nullptr;
    PlotTab* plotTab_ = nullptr;
    StationTableView* table_ = nullptr;
    StationTableModel* model_ = nullptr;
    QPlainTextEdit* historyView_ = nullptr;
    QButtonGroup* formatGroup_ = nullptr;
    QButtonGroup* coordinatesGroup_ = nullptr;
    QLineEdit* zoneField_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    ProgressPanel* progress_ = nullptr;
    std::map<QString, QAction*> actions_;
    bool syncingSelection_ = false;
    bool cancellableWork_ = false;
    bool recomputeQueued_ = false;  // a recomputation of out-of-date results is on its way
    bool busy_ = false;
    // Document changes asked for while work ran on another thread, with their cancellability.
    std::vector<std::pair<std::function<void()>, bool>> deferredDrivers_;
};

}  // namespace ostrel
