#pragma once
// The "Weighted" panel: the spacing of the distance-weighted grid and its weighting factor alpha
// (every adequate station counts; their number is shown), and the outline of the gridded region;
// its start button grids the region or arms the outline tool.

#include "panels/DocumentPanel.h"

class QLabel;
class QPushButton;

namespace ostrel {

class NumberField;
class OutlineControls;

class WeightedController : public DocumentPanel {
    Q_OBJECT

public:
    explicit WeightedController(AppController* app, QWidget* parent = nullptr);

    NumberField* spacingTextField() const { return spacing_; }
    QLabel* units1TextField() const { return units1_; }
    NumberField* neighborsTextField() const { return neighbors_; }
    NumberField* alphaTextField() const { return alpha_; }
    QLabel* units2TextField() const { return units2_; }
    OutlineControls* outline() const { return outline_; }
    QPushButton* startButton() const { return start_; }

    void startWeighted();

protected:
    void fillFromDocument() override;

private:
    NumberField* spacing_;
    QLabel* units1_;
    NumberField* neighbors_;
    NumberField* alpha_;
    QLabel* units2_;
    OutlineControls* outline_;
    QPushButton* start_;
};

}  // namespace ostrel
