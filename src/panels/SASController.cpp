/*
 * Builds the strain-at-stations panel from MethodControls alone and shares the document's
 * ParamStrainAtPoint with the strain-at-a-point panel. It fills from those parameters, and on
 * Start it writes the method fields back and runs the StrainAtStations job through runJob.
 */
#include "panels/SASController.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "document/MyDocument.h"
#include "panels/MethodControls.h"

namespace ostrel {

SASController::SASController(AppController* app, QWidget* parent)
    : DocumentPanel(QStringLiteral("StrainAtStations"), app, parent),
      method_(new MethodControls(content())),
      start_(new QPushButton(QStringLiteral("Start"), content())) {
    setWindowTitle(QStringLiteral("Strain at Stations"));
    auto* layout = new QVBoxLayout(content());
    layout->addWidget(method_);
    layout->addWidget(start_, 0, Qt::AlignRight);
    start_->setDefault(true);
    connect(method_, &MethodControls::methodChanged, this, [this] {
        rebind();
        method_->setNearestOrWeighted(currentDocument());
    });
    connect(start_, &QPushButton::clicked, this, &SASController::strainAtStations);
}

void SASController::fillFromDocument() {
    method_->fill(currentDocument()->paramStrainAtPoint(), *currentDocument(), unitText());
}

void SASController::strainAtStations() {
    // Closing, rebinding and the null check come before any write, as in the point panel; without
    // a document nothing is stored and no job runs.
    close();
    rebind();
    MyDocument* doc = currentDocument();
    if (!doc) return;
    // The point settings (keep, replace, report) stay the document's own.
    doc->setParamStrainAtPoint(method_->applied(doc->paramStrainAtPoint()));
    runJob(StrainJobKind::StrainAtStations);
}

}  // namespace ostrel
