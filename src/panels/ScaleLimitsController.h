#pragma once
// The "ScaleLimits" panel: the plot rectangle found from the stations (automatic) or fixed by the
// user, with the scale (real units per drawing unit) that goes with it. Editing the limits
// recomputes the scale; editing the scale moves the maximum corner; the rectangle is applied when
// the panel is confirmed and spans a positive width and height.

#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include "panels/DocumentPanel.h"
#include "panels/PlotView.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace ostrel {

class NumberField;

class ScaleLimitsController : public DocumentPanel {
    Q_OBJECT

public:
    explicit ScaleLimitsController(AppController* app, QWidget* parent = nullptr);

    // The scale (real units per drawing unit) that fits a W x H rectangle into a plot of `bounds`:
    // the larger extent fills 90 % of the plot's corresponding side. 1 when W or H is not positive.
    static double scaleForLimits(double width, double height, const QSizeF& bounds);

    QRadioButton* automaticButton() const { return automatic_; }
    QRadioButton* userDefinedButton() const { return userDefined_; }
    QLabel* unitsTextField() const { return units_; }
    NumberField* scaleTextField() const { return scale_; }
    NumberField* minXTextField() const { return minX_; }
    NumberField* maxXTextField() const { return maxX_; }
    NumberField* minYTextField() const { return minY_; }
    NumberField* maxYTextField() const { return maxY_; }
    QPushButton* applyButton() const { return apply_; }

    // Fills the panel from the document and its plot as drawn now.
    void updateScaleLimits();
    // The mode buttons: user-defined enables the fields; automatic fills them with the rectangle
    // the stations give and disables them.
    void updateTextFields(bool userDefined);
    // The limits were edited: the scale follows.
    void updateScaleTextField();
    // The scale was edited: the maximum corner moves, the minimum corner stays.
    void updateMaxLimitsTextFields();
    // Closes the panel and applies the mode and the rectangle to the front document.
    void changeUserDefinedScale();

protected:
    void fillFromDocument() override;
    void documentBound() override;

private:
    PlotView* plotView() const;
    QSizeF plotBounds() const;
    void setFieldsEnabled(bool enabled);
    void showRect(const QRectF& r);

    QRadioButton* automatic_;
    QRadioButton* userDefined_;
    QLabel* units_;
    NumberField* scale_;
    NumberField* minX_;
    NumberField* maxX_;
    NumberField* minY_;
    NumberField* maxY_;
    QPushButton* apply_;
    QPointer<PlotView> boundView_;
};

}  // namespace ostrel
