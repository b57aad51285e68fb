/*
 * Lays out the distance-weighted grid panel, loads its fields from the current document's
 * weighted-grid parameters in fillFromDocument, and in startWeighted reads them back into a
 * ParamDistWeighted that is stored on the document before startCells runs with the
 * grid-distance-weighted job kind. The neighbour field only displays a count taken from the
 * document and is never read back into the parameters.
 */
#include "panels/WeightedController.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/MyDocument.h"
#include "panels/NumberField.h"
#include "panels/OutlineControls.h"

namespace ostrel {

WeightedController::WeightedController(AppController* app, QWidget* parent)
    : DocumentPanel(QStringLiteral("Weighted"), app, parent),
      spacing_(new NumberField(NumberField::Style::Fixed2, 0, std::nullopt, content())),
      units1_(new QLabel(content())),
      neighbors_(new NumberField(NumberField::Style::Integer, 3, std::nullopt, content())),
      alpha_(new NumberField(NumberField::Style::Fixed2, 0, std::nullopt, content())),
      units2_(new QLabel(content())),
      outline_(new OutlineControls(content())),
      start_(new QPushButton(QStringLiteral("Start"), content())) {
    setWindowTitle(QStringLiteral("Distance Weighted Grid"));
    auto* layout = new QVBoxLayout(content());
    auto* grid = new QGridLayout;
    addRow(grid, 0, QStringLiteral("Grid spacing"), spacing_, units1_);
    addRow(grid, 1, QStringLiteral("Number of neighbors"), neighbors_);
    addRow(grid, 2, QStringLiteral("Distance weighting factor alpha"), alpha_, units2_);
    // Every adequate station takes part in a weighted estimate: their number is shown, not chosen.
    neighbors_->setReadOnly(true);
    // Disabling it as well as making it read-only keeps it from taking focus and shows it greyed
    // out, so it is not mistaken for an input.
    neighbors_->setEnabled(false);
    layout->addLayout(grid);
    layout->addWidget(outline_);
    layout->addWidget(start_, 0, Qt::AlignRight);
    start_->setDefault(true);
    connect(start_, &QPushButton::clicked, this, &WeightedController::startWeighted);
}

void WeightedController::fillFromDocument() {
    const ParamDistWeighted& p = currentDocument()->paramDistWeighted();
    showUnit(units1_, unitText());
    showUnit(units2_, unitText());
    spacing_->setValue(p.spacing);
    // The count of adequate stations is shown as a number, for example 25 stations show as 25.
    neighbors_->setValue(double(currentDocument()->adeqStationsForPlot().size()));
    alpha_->setValue(p.alpha);
    outline_->fill(p.outlineByMouse, p.reuseOutline);
}

void WeightedController::startWeighted() {
    close();
    rebind();
    // The document is looked up only after close() and rebind(); with no current document nothing
    // is stored and no job starts.
    MyDocument* doc = currentDocument();
    if (!doc) return;
    spacing_->commit();
    alpha_->commit();
    // Only spacing, alpha and the two outline flags are stored; the two flags are also passed
    // unchanged to startCells.
    const ParamDistWeighted p{.spacing = spacing_->value(),
                              .alpha = alpha_->value(),
                              .outlineByMouse = outline_->mouseButton()->isChecked(),
                              .reuseOutline = outline_->oldPathButton()->isChecked()};
    doc->setParamDistWeighted(p);
    startCells(p.outlineByMouse, p.reuseOutline, StrainJobKind::GridDistanceWeighted);
}

}  // namespace ostrel
