/*
 * A panel for the document's nearest-neighbour grid parameters: spacing and maximum distance with
 * the distance unit, the number of neighbours, and the outline choices. fillFromDocument copies
 * ParamNearestNeighbor into the fields. Start, the default button, commits the fields, stores a
 * new parameter list in the document and passes the outline choices to startCells with the
 * GridNearestNeighbor job kind.
 */
#include "panels/NearestController.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/MyDocument.h"
#include "panels/NumberField.h"
#include "panels/OutlineControls.h"

namespace ostrel {

NearestController::NearestController(AppController* app, QWidget* parent)
    : DocumentPanel(QStringLiteral("Nearest"), app, parent),
      spacing_(new NumberField(NumberField::Style::Fixed2, 0, std::nullopt, content())),
      units1_(new QLabel(content())),
      neighbors_(new NumberField(NumberField::Style::Integer, 3, std::nullopt, content())),
      distance_(new NumberField(NumberField::Style::Fixed2, 0, std::nullopt, content())),
      units2_(new QLabel(content())),
      outline_(new OutlineControls(content())),
      start_(new QPushButton(QStringLiteral("Start"), content())) {
    setWindowTitle(QStringLiteral("Nearest Neighbor Grid"));
    auto* layout = new QVBoxLayout(content());
    auto* grid = new QGridLayout;
    addRow(grid, 0, QStringLiteral("Grid spacing"), spacing_, units1_);
    addRow(grid, 1, QStringLiteral("Number of neighbors"), neighbors_);
    addRow(grid, 2, QStringLiteral("Max. distance"), distance_, units2_);
    layout->addLayout(grid);
    layout->addWidget(outline_);
    layout->addWidget(start_, 0, Qt::AlignRight);
    start_->setDefault(true);
    connect(start_, &QPushButton::clicked, this, &NearestController::startNearest);
}

void NearestController::fillFromDocument() {
    const ParamNearestNeighbor& p = currentDocument()->paramNearestNeighbor();
    showUnit(units1_, unitText());
    showUnit(units2_, unitText());
    spacing_->setValue(p.spacing);
    neighbors_->setValue(p.neighbours);
    distance_->setValue(p.maxDistance);
    outline_->fill(p.outlineByMouse, p.reuseOutline);
}

void NearestController::startNearest() {
    // The panel closes and rebinds before it reads the current document; without a document
    // nothing is stored or started.
    close();
    rebind();
    MyDocument* doc = currentDocument();
    if (!doc) return;
    // Committing takes typed but unconfirmed text; invalid text reverts to the last good value,
    // which is then used.
    for (NumberField* f : {spacing_, neighbors_, distance_}) f->commit();
    const ParamNearestNeighbor p{.spacing = spacing_->value(),
                                 .neighbours = int(neighbors_->value()),
                                 .maxDistance = distance_->value(),
                                 .outlineByMouse = outline_->mouseButton()->isChecked(),
                                 .reuseOutline = outline_->oldPathButton()->isChecked()};
    // The document gets the new list before startCells runs.
    doc->setParamNearestNeighbor(p);
    startCells(p.outlineByMouse, p.reuseOutline, StrainJobKind::GridNearestNeighbor);
}

}  // namespace ostrel
