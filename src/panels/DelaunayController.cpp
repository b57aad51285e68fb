/*
 * Builds the Delaunay panel's controls and, on Start, writes them into the bound document's
 * Delaunay parameters before handing over to startCells, which either arms the outline tool or
 * runs the triangulation. fillFromDocument copies those parameters back into the controls whenever
 * the panel binds to a document.
 */
#include "panels/DelaunayController.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/MyDocument.h"
#include "panels/NumberField.h"
#include "panels/OutlineControls.h"

namespace ostrel {

DelaunayController::DelaunayController(AppController* app, QWidget* parent)
    : DocumentPanel(QStringLiteral("Delaunay"), app, parent),
      exclude_(new QCheckBox(QStringLiteral("Exclude distorted triangles"), content())),
      // An angle of a triangle: 0 to 60 degrees (every triangle has one of at most 60).
      minAngle_(new NumberField(NumberField::Style::Fixed2, 0, 60, content())),
      outline_(new OutlineControls(content())),
      start_(new QPushButton(QStringLiteral("Start"), content())) {
    setWindowTitle(QStringLiteral("Delaunay Triangles"));
    auto* layout = new QVBoxLayout(content());
    layout->addWidget(exclude_);
    auto* grid = new QGridLayout;
    addRow(grid, 0, QStringLiteral("Minimum angle (degrees)"), minAngle_);
    layout->addLayout(grid);
    layout->addWidget(outline_);
    layout->addWidget(start_, 0, Qt::AlignRight);
    start_->setDefault(true);
    connect(start_, &QPushButton::clicked, this, &DelaunayController::startDelaunay);
}

void DelaunayController::fillFromDocument() {
    const ParamDelaunay& p = currentDocument()->paramDelaunay();
    exclude_->setChecked(p.excludeDistorted);
    minAngle_->setValue(p.minAngle);
    outline_->fill(p.outlineByMouse, p.reuseOutline);
}

void DelaunayController::startDelaunay() {
    // The panel closes first; rebind then switches to the front document if it changed, and a
    // changed document refills the controls, so its own stored parameters are used rather than
    // what was typed for the previous one.
    close();
    rebind();
    MyDocument* doc = currentDocument();
    if (!doc) return;
    minAngle_->commit();
    const ParamDelaunay p{.excludeDistorted = exclude_->isChecked(),
                          .minAngle = minAngle_->value(),
                          .outlineByMouse = outline_->mouseButton()->isChecked(),
                          .reuseOutline = outline_->oldPathButton()->isChecked()};
    // Stored in the document before starting, whether the job runs now or after an outline is
    // drawn.
    doc->setParamDelaunay(p);
    startCells(p.outlineByMouse, p.reuseOutline, StrainJobKind::Delaunay);
}

}  // namespace ostrel
