/*
 * Edits the plot's scale and limits. The panel shows the rectangle and scale held by the mapping
 * of the document's PlotView, and switches between automatic and user-defined. As values are
 * entered, it keeps the scale field and the limit fields in step through scaleForLimits. Apply
 * stores the mode and the rectangle in the plot settings. It listens to the bound view's
 * plotLimitsChanged, so a redraw that moves the limits refills the panel. Without a plot view it
 * shows the stored rectangle and a scale of 1.
 */
#include "panels/ScaleLimitsController.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

#include "document/MyDocument.h"
#include "panels/AppController.h"
#include "panels/NumberField.h"
#include "panels/PlotView.h"
#include "plot/PlotMapping.h"

namespace ostrel {

ScaleLimitsController::ScaleLimitsController(AppController* app, QWidget* parent)
    : DocumentPanel(QStringLiteral("ScaleLimits"), app, parent),
      automatic_(new QRadioButton(QStringLiteral("Automatic"), content())),
      userDefined_(new QRadioButton(QStringLiteral("User-defined"), content())),
      units_(new QLabel(content())),
      scale_(new NumberField(NumberField::Style::Fixed6, 0, std::nullopt, content())),
      minX_(new NumberField(NumberField::Style::Fixed6, std::nullopt, std::nullopt, content())),
      maxX_(new NumberField(NumberField::Style::Fixed6, std::nullopt, std::nullopt, content())),
      minY_(new NumberField(NumberField::Style::Fixed6, std::nullopt, std::nullopt, content())),
      maxY_(new NumberField(NumberField::Style::Fixed6, std::nullopt, std::nullopt, content())),
      apply_(new QPushButton(QStringLiteral("Apply"), content())) {
    setWindowTitle(QStringLiteral("Scale Limits"));
    auto* modes = new QButtonGroup(this);
    modes->addButton(automatic_, 0);
    modes->addButton(userDefined_, 1);
    automatic_->setChecked(true);
    auto* layout = new QVBoxLayout(content());
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(automatic_);
    modeRow->addWidget(userDefined_);
    modeRow->addStretch();
    layout->addLayout(modeRow);
    auto* grid = new QGridLayout;
    addRow(grid, 0, QStringLiteral("Units"), units_);
    addRow(grid, 1, QStringLiteral("Scale (per point)"), scale_);
    addRow(grid, 2, QStringLiteral("Minimum X"), minX_);
    addRow(grid, 3, QStringLiteral("Maximum X"), maxX_);
    addRow(grid, 4, QStringLiteral("Minimum Y"), minY_);
    addRow(grid, 5, QStringLiteral("Maximum Y"), maxY_);
    layout->addLayout(grid);
    layout->addWidget(apply_, 0, Qt::AlignRight);
    apply_->setDefault(true);
    // Clicking User-defined only enables the fields; clicking Automatic also shows the rectangle
    // and scale that automatic mode would compute.
    connect(modes, &QButtonGroup::idClicked, this, [this](int tag) { updateTextFields(tag == 1); });
    for (NumberField* f : {minX_, maxX_, minY_, maxY_})
        connect(f, &NumberField::valueEntered, this, &ScaleLimitsController::updateScaleTextField);
    // Limits and scale drive each other: a typed limit recomputes the scale, and a typed scale
    // moves both maxima while the minima stay fixed.
    connect(scale_, &NumberField::valueEntered, this, &ScaleLimitsController::updateMaxLimitsTextFields);
    connect(apply_, &QPushButton::clicked, this, &ScaleLimitsController::changeUserDefinedScale);
}

double ScaleLimitsController::scaleForLimits(double width, double height, const QSizeF& bounds) {
    // Negative, zero or NaN sizes give 1; the negated comparisons are what catch NaN.
    if (!(width > 0) || !(height > 0)) return 1.0;
    // The longer side of the limits fills 90% of the matching side of the drawing. For example,
    // width 500 and height 1000 with bounds of 800 by 400 give 1000 / (0.9 × 400) ≈ 2.78 data
    // units per drawing unit.
    const double scale = width < height ? height / (0.9 * bounds.height()) : width / (0.9 * bounds.width());
    // Empty bounds divide by zero and give an infinite scale, which this line turns into 1.
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

PlotView* ScaleLimitsController::plotView() const {
    AppController* app = appController();
    return app && currentDocument() ? app->plotViewOf(currentDocument()) : nullptr;
}

QSizeF ScaleLimitsController::plotBounds() const {
    const PlotView* view = plotView();
    return view ? view->drawingBounds() : QSizeF();
}

void ScaleLimitsController::documentBound() {
    // A drawing that changes the rectangle or the scale refills the panel.
    PlotView* view = plotView();
    // Binding the same view again changes nothing, so repeated binds do not stack connections; the
    // old view is fully disconnected from this panel before the new one is connected.
    if (view == boundView_) return;
    if (boundView_) boundView_->disconnect(this);
    boundView_ = view;
    if (view) connect(view, &PlotView::plotLimitsChanged, this, &ScaleLimitsController::updateScaleLimits);
}

void ScaleLimitsController::fillFromDocument() {
    // The plot's rectangle and scale as it would draw them now.
    if (PlotView* view = plotView()) view->updateMapping();
    updateScaleLimits();
}

void ScaleLimitsController::updateScaleLimits() {
    MyDocument* doc = currentDocument();
    if (!doc) return;
    const bool user = doc->plotSettings().userDefinedScale;
    (user ? userDefined_ : automatic_)->setChecked(true);
    units_->setText(doc->coordinatesFormat().empty() ? QStringLiteral("units") : QStringLiteral("m"));
    if (PlotView* view = plotView()) {
        const PlotMapping& m = view->scene().mapping();
        showRect(m.userDefinedRect());
        // The mapping's scalePlot is shown inverted: 0.5 shows as 2.
        scale_->setValue(1.0 / m.scalePlot());
    } else {
        showRect(doc->plotSettings().userDefinedRect);
        scale_->setValue(1.0);
    }
    setFieldsEnabled(user);
}

void ScaleLimitsController::updateTextFields(bool userDefined) {
    setFieldsEnabled(userDefined);
    MyDocument* doc = currentDocument();
    // Switching to User-defined recomputes nothing, so the fields keep the limits last shown as a
    // starting point.
    if (userDefined || !doc) return;
    const QSizeF bounds = plotBounds();
    const QRectF r = PlotMapping::automaticScaleRect(doc->adeqStationsForPlot(), bounds);
    showRect(r);
    scale_->setValue(scaleForLimits(r.width(), r.height(), bounds));
}

void ScaleLimitsController::updateScaleTextField() {
    const double w = maxX_->value() - minX_->value(), h = maxY_->value() - minY_->value();
    scale_->setValue(currentDocument() ? scaleForLimits(w, h, plotBounds()) : 1.0);
}

void ScaleLimitsController::updateMaxLimitsTextFields() {
    const double w = maxX_->value() - minX_->value(), h = maxY_->value() - minY_->value();
    // Limits without a positive width and height have no scale to stretch: the fields stay.
    if (!(w > 0) || !(h > 0) || !currentDocument()) return;
    const double current = scaleForLimits(w, h, plotBounds());
    const double s = scale_->value();
    // Each maximum is stretched by the typed scale over the scale of the present limits. Take
    // bounds of 600 by 400, X 0 to 540 and Y 0 to 300: the present scale is 540 / 540 = 1, and
    // typing 2 gives max X 1080 and max Y 600.
    maxX_->setValue(minX_->value() + w * s / current);
    maxY_->setValue(minY_->value() + h * s / current);
}

void ScaleLimitsController::changeUserDefinedScale() {
    close();
    // Every field is committed before rebind and before any value is read below.
    for (NumberField* f : {scale_, minX_, maxX_, minY_, maxY_}) f->commit();
    rebind();
    MyDocument* doc = currentDocument();
    if (!doc) return;
    const double x = minX_->value(), y = minY_->value();
    const double w = maxX_->value() - x, h = maxY_->value() - y;
    // Limits without a positive width and height store nothing at all, not even a switch to
    // Automatic; for example min X 10 and max X 10 give a width of 0.
    if (!(w > 0) || !(h > 0)) return;
    const bool user = userDefined_->isChecked();
    doc->changePlotSettings([&](PlotSettings& p) {
        p.userDefinedScale = user;
        // Back to automatic: the stored rectangle stays (the plot finds its own).
        if (user) p.userDefinedRect = QRectF(x, y, w, h);
    });
}

void ScaleLimitsController::setFieldsEnabled(bool enabled) {
    for (NumberField* f : {scale_, minX_, maxX_, minY_, maxY_}) f->setEnabled(enabled);
}

// The fields hold the corners, while the rectangle holds an origin and a size.
void ScaleLimitsController::showRect(const QRectF& r) {
    minX_->setValue(r.x());
    maxX_->setValue(r.x() + r.width());
    minY_->setValue(r.y());
    maxY_->setValue(r.y() + r.height());
}

}  // namespace ostrel
