/*
 * Base of the floating tool panels that act on one document at a time. Each panel follows the
 * controller's frontDocumentChanged through setMainWindow, which swaps the watched document,
 * enables the content only while one is bound and refills the controls; showWindow and rebind bind
 * to the front document on demand. Jobs and drivers go through the controller when there is one,
 * else run directly on the document.
 */
#include "panels/DocumentPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "document/MyDocument.h"
#include "panels/AppController.h"

namespace ostrel {

DocumentPanel::DocumentPanel(const QString& windowName, AppController* app, QWidget* parent)
    : QWidget(parent, Qt::Tool), app_(app), content_(new QWidget(this)) {
    setObjectName(windowName);
    setWindowTitle(windowName);
    setAccessibleName(windowName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    if (app_)
        connect(app_, &AppController::frontDocumentChanged, this, [this](MyDocument* doc) { setMainWindow(doc); });
}

MyDocument* DocumentPanel::currentDocument() const { return doc_; }

void DocumentPanel::setMainWindow(MyDocument* doc) {
    if (doc_ != doc) {
        // Only the old document's connections to this panel are dropped; the new one's destroyed
        // signal unbinds the panel on its own.
        if (doc_) doc_->disconnect(this);
        doc_ = doc;
        if (doc_) connect(doc_, &QObject::destroyed, this, [this] { setMainWindow(nullptr); });
    }
    // These run even when the document is unchanged, so a repeated call refreshes the controls
    // from the document.
    content_->setEnabled(doc_ != nullptr);
    documentBound();
    if (doc_) fillFromDocument();
}

void DocumentPanel::rebind() {
    // The same document keeps what the user has entered; another one fills the controls afresh.
    if (app_ && app_->frontDocument() != doc_) setMainWindow(app_->frontDocument());
}

void DocumentPanel::showWindow() {
    setMainWindow(app_ ? app_->frontDocument() : doc_.data());
    show();
    raise();
}

void DocumentPanel::runDriver(const std::function<void()>& driver, bool cancellable) {
    if (!doc_) return;
    if (app_)
        app_->runDriver(doc_, driver, cancellable);
    else
        driver();
}

void DocumentPanel::runJob(StrainJobKind kind) {
    if (!doc_) return;
    if (app_)
        app_->runJob(doc_, kind);
    else
        doc_->installStrainJob(runStrainJob(doc_->strainJob(kind)));
}

void DocumentPanel::startCells(bool byMouse, bool reuseOutline, StrainJobKind kind) {
    if (!doc_) return;
    // Every kind other than Delaunay and GridNearestNeighbor gets the distance-weighted outline
    // tool.
    const MouseTool outlineTool = kind == StrainJobKind::Delaunay              ? MouseTool::DelaunayOutline
                                  : kind == StrainJobKind::GridNearestNeighbor ? MouseTool::NearestNeighborOutline
                                                                               : MouseTool::DistWeightedOutline;
    if (byMouse) {
        if (armPlotTool(outlineTool)) return;
        // No plot to draw on: the cells are computed at once within the outline kept from before.
    } else if (!reuseOutline) {
        // Without an outline drawn now or kept from before, every station counts.
        doc_->setCellsOutline({});
    }
    runJob(kind);
}

void DocumentPanel::addRow(QGridLayout* grid, int row, const QString& label, QWidget* field, QLabel* unit) {
    auto* l = new QLabel(label, field->parentWidget());
    l->setBuddy(field);
    // The field's accessible name is set before showUnit, which builds the unit's name from it.
    field->setAccessibleName(label);
    grid->addWidget(l, row, 0);
    grid->addWidget(field, row, 1);
    if (unit) {
        unit->setBuddy(field);
        showUnit(unit, unit->text());
        grid->addWidget(unit, row, 2);
    }
}

bool DocumentPanel::armPlotTool(MouseTool tool) {
    // False unless the document shows its plot tab; startCells then runs the job at once.
    if (!doc_ || doc_->currentTab() != MyDocument::PlotTab) return false;
    if (app_)
        app_->armPlotTool(doc_, tool);
    else
        doc_->setCursorInt(tool);
    return true;
}

void showUnit(QLabel* unit, const QString& text) {
    unit->setText(text);
    const QString field = unit->buddy() ? unit->buddy()->accessibleName() : QString();
    // Example: for the field "Minimum angle" and an empty unit text this gives "Minimum angle in
    // data units".
    unit->setAccessibleName(field + QStringLiteral(" in ") + (text.isEmpty() ? QStringLiteral("data units") : text));
}

QString DocumentPanel::unitText() const {
    // Kilometres whenever the document has a coordinates format, no unit otherwise.
    return doc_ && !doc_->coordinatesFormat().empty() ? QStringLiteral("km") : QString();
}

}  // namespace ostrel
