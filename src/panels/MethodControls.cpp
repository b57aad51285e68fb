/*
 * Offers the choice between nearest neighbours and distance weighting as two radio buttons with
 * ids 0 and 1, a neighbours field, and one shared field for distance or alpha with its unit. fill
 * shows a parameter list and then calls setNearestOrWeighted, which relabels the shared field and
 * sets the neighbours field for the chosen method. applied commits both fields and writes them
 * into a copy of the list it is given. Each button click emits methodChanged.
 */
#include "panels/MethodControls.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

#include "document/MyDocument.h"
#include "panels/DocumentPanel.h"
#include "panels/NumberField.h"

namespace ostrel {

// Neighbours must be whole and at least 3; the distance or alpha must be at least 0; neither has
// an upper limit.
MethodControls::MethodControls(QWidget* parent)
    : QWidget(parent),
      computationMatrix_(new QButtonGroup(this)),
      neighbors_(new NumberField(NumberField::Style::Integer, 3, std::nullopt, this)),
      distAlphaLabel_(new QLabel(QStringLiteral("Max. Distance to Station"), this)),
      distAlpha_(new NumberField(NumberField::Style::Fixed2, 0, std::nullopt, this)),
      units_(new QLabel(this)) {
    auto* nearest = new QRadioButton(QStringLiteral("Nearest neighbors"), this);
    auto* weighted = new QRadioButton(QStringLiteral("Distance weighted"), this);
    computationMatrix_->addButton(nearest, 0);
    computationMatrix_->addButton(weighted, 1);
    nearest->setChecked(true);
    auto* neighborsLabel = new QLabel(QStringLiteral("Number of neighbors"), this);
    neighborsLabel->setBuddy(neighbors_);
    distAlphaLabel_->setBuddy(distAlpha_);
    neighbors_->setAccessibleName(neighborsLabel->text());
    units_->setBuddy(distAlpha_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(nearest, 0, 0);
    grid->addWidget(weighted, 0, 1, 1, 2);
    grid->addWidget(neighborsLabel, 1, 0);
    grid->addWidget(neighbors_, 1, 1);
    grid->addWidget(distAlphaLabel_, 2, 0);
    grid->addWidget(distAlpha_, 2, 1);
    grid->addWidget(units_, 2, 2);
    connect(computationMatrix_, &QButtonGroup::idClicked, this, &MethodControls::methodChanged);
}

void MethodControls::fill(const ParamStrainAtPoint& p, const MyDocument& doc, const QString& unit) {
    units_->setText(unit);
    // kDistanceWeighted selects button 1; every other method selects button 0.
    computationMatrix_->button(p.method == ParamStrainAtPoint::kDistanceWeighted ? 1 : 0)->setChecked(true);
    neighbors_->setValue(p.neighbours);
    distAlpha_->setValue(p.distance);
    setNearestOrWeighted(&doc);
}

void MethodControls::setNearestOrWeighted(const MyDocument* doc) {
    const bool weighted = computationMatrix_->checkedId() == 1;
    distAlphaLabel_->setText(weighted ? QStringLiteral("Distance weighting factor alpha")
                                      : QStringLiteral("Max. Distance to Station"));
    distAlpha_->setAccessibleName(distAlphaLabel_->text());
    showUnit(units_, units_->text());
    neighbors_->setEnabled(!weighted);
    // Without a document, only the label and the enabling change, and the neighbours field keeps
    // its value.
    if (!doc) return;
    // With weighting, the disabled field shows the number of adequate stations: 25 stations shows
    // 25.
    if (weighted)
        neighbors_->setValue(double(doc->adeqStationsForPlot().size()));
    else if (doc->paramStrainAtPoint().method == ParamStrainAtPoint::kNearestNeighbours)
        neighbors_->setValue(doc->paramStrainAtPoint().neighbours);
    else  // the stored number counts the weighted stations: the grid's number of neighbours instead
        neighbors_->setValue(doc->paramNearestNeighbor().neighbours);
}

ParamStrainAtPoint MethodControls::applied(ParamStrainAtPoint p) {
    // Committing first takes any typed but unconfirmed text; invalid text reverts to the last good
    // value before the values are read.
    neighbors_->commit();
    distAlpha_->commit();
    // The method is stored as the checked button's id, 1 or 0.
    p.method = computationMatrix_->checkedId() == 1 ? 1 : 0;
    p.neighbours = int(neighbors_->value());
    p.distance = distAlpha_->value();
    return p;
}

}  // namespace ostrel
