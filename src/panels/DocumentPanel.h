#pragma once
// What every application-wide panel shares: a floating tool window named after its layout, bound
// to the document of the front document window (`currentDocument`) and rebound whenever another
// document window comes to the front or the last one closes. Without a document the panel shows
// nothing and does nothing.

#include <QPointer>
#include <QWidget>

#include <functional>

#include "document/MouseTool.h"

class QGridLayout;
class QLabel;

namespace ostrel {

class AppController;
class MyDocument;
enum class StrainJobKind;

class DocumentPanel : public QWidget {
    Q_OBJECT

public:
    // `app` may be null (tests): the panel is then bound with setMainWindow only.
    DocumentPanel(const QString& windowName, AppController* app, QWidget* parent = nullptr);

    MyDocument* currentDocument() const;
    // Binds to `doc` (null: none) and refills the controls from it.
    void setMainWindow(MyDocument* doc);
    // Shows the panel bound to the front document.
    void showWindow();

protected:
    // Fills the controls from the bound document (never called without one).
    virtual void fillFromDocument() = 0;
    // Called after binding, with or without a document (subclasses connect the document's signals).
    virtual void documentBound() {}
    // Runs a document driver through its window (progress panel, views refreshed), or directly
    // when the document has no window.
    void runDriver(const std::function<void()>& driver, bool cancellable = false);
    // Runs a strain computation through the window (on a worker thread, with progress and Cancel),
    // or directly when the document has no window.
    void runJob(StrainJobKind kind);
    // Arms the plot's mouse tool `tool` when the plot is shown; false when another tab is.
    bool armPlotTool(MouseTool tool);
    // Binds to the front document again (the start actions do this before they act).
    void rebind();
    // Starts a cell computation: with `byMouse` and the plot shown, arms the plot's outline tool
    // `tool` so that the user draws the outline; otherwise takes the plot's present outline as the
    // cells' outline (unless `reuseOutline`) and runs the computation `kind` at once.
    void startCells(bool byMouse, bool reuseOutline, StrainJobKind kind);
    // Adds a row "label: field unit" to `grid`; the field's accessible name is the label.
    static void addRow(QGridLayout* grid, int row, const QString& label, QWidget* field, QLabel* unit = nullptr);
    // "km" for geographic and UTM data, nothing for plain coordinates.
    QString unitText() const;
    AppController* appController() const { return app_; }
    // The panel's controls, disabled while no document is bound.
    QWidget* content() const { return content_; }

private:
    AppController* app_;
    QPointer<MyDocument> doc_;
    QWidget* content_;
};

// Shows `text` in the unit label beside a field (its buddy) and names it for screen readers with
// the field and the unit: "Grid spacing in km", or "... in data units" when blank.
void showUnit(QLabel* unit, const QString& text);

}  // namespace ostrel
