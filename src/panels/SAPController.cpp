/*
 * Builds the strain-at-a-point panel from MethodControls plus three point options and fills them
 * from the document's ParamStrainAtPoint. Start writes them back and arms the plot's
 * strain-at-point tool; the computation follows later, when the user picks a point on the plot.
 * The strain-at-stations panel shares the same ParamStrainAtPoint but writes only the method part
 * of it.
 */
#include "panels/SAPController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "document/MyDocument.h"
#include "panels/MethodControls.h"

namespace ostrel {

SAPController::SAPController(AppController* app, QWidget* parent)
    : DocumentPanel(QStringLiteral("StrainAtPoint"), app, parent),
      method_(new MethodControls(content())),
      paste_(new QCheckBox(QStringLiteral("Keep the point"), content())),
      addReplace_(new QButtonGroup(this)),
      writeReport_(new QCheckBox(QStringLiteral("Write report"), content())),
      start_(new QPushButton(QStringLiteral("Start"), content())) {
    setWindowTitle(QStringLiteral("Strain at a Point"));
    auto* add = new QRadioButton(QStringLiteral("Add to earlier points"), content());
    auto* replace = new QRadioButton(QStringLiteral("Replace earlier points"), content());
    // Ids 0 and 1 are what fillFromDocument and startStrainAtPoint map to replacePoints false and
    // true.
    addReplace_->addButton(add, 0);
    addReplace_->addButton(replace, 1);
    add->setChecked(true);
    auto* layout = new QVBoxLayout(content());
    layout->addWidget(method_);
    layout->addWidget(paste_);
    auto* row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(replace);
    layout->addLayout(row);
    layout->addWidget(writeReport_);
    layout->addWidget(start_, 0, Qt::AlignRight);
    start_->setDefault(true);
    connect(method_, &MethodControls::methodChanged, this, [this] {
        // rebind runs first, so the nearest-or-weighted switch reads the document that is bound
        // now.
        rebind();
        method_->setNearestOrWeighted(currentDocument());
    });
    connect(start_, &QPushButton::clicked, this, &SAPController::startStrainAtPoint);
}

void SAPController::fillFromDocument() {
    const ParamStrainAtPoint& p = currentDocument()->paramStrainAtPoint();
    method_->fill(p, *currentDocument(), unitText());
    paste_->setChecked(p.keepPoint);
    addReplace_->button(p.replacePoints ? 1 : 0)->setChecked(true);
    writeReport_->setChecked(p.writeReport);
}

void SAPController::startStrainAtPoint() {
    // The panel closes before the document is read, and rebind then picks the document that Start
    // applies to; without a document nothing is stored or armed.
    close();
    rebind();
    MyDocument* doc = currentDocument();
    if (!doc) return;
    // The method fields are applied over the stored parameters, and the three point options are
    // then set on that result before it is stored.
    ParamStrainAtPoint p = method_->applied(doc->paramStrainAtPoint());
    p.keepPoint = paste_->isChecked();
    p.replacePoints = addReplace_->checkedId() == 1;
    p.writeReport = writeReport_->isChecked();
    doc->setParamStrainAtPoint(p);
    startStrainAtPointWithoutPanel();
}

void SAPController::startStrainAtPointWithoutPanel() {
    rebind();
    // The pick happens on the plot: the tool is armed only while the plot is shown.
    armPlotTool(MouseTool::StrainAtPoint);
}

}  // namespace ostrel
