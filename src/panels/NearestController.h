#pragma once
// The "Nearest" panel: the spacing of the nearest-neighbour grid, the number of neighbours and
// their maximum distance, and the outline of the gridded region; its start button grids the
// region or arms the outline tool.

#include "panels/DocumentPanel.h"

class QLabel;
class QPushButton;

namespace ostrel {

class NumberField;
class OutlineControls;

class NearestController : public DocumentPanel {
    Q_OBJECT

public:
    explicit NearestController(AppController* app, QWidget* parent = nullptr);

    NumberField* spacingTextField() const { return spacing_; }
    QLabel* units1TextField() const { return units1_; }
    NumberField* neighborsTextField() const { return neighbors_; }
    NumberField* distanceTextField() const { return distance_; }
    QLabel* units2TextField() const { return units2_; }
    OutlineControls* outline() const { return outline_; }
    QPushButton* startButton() const { return start_; }

    void startNearest();

protected:
    void fillFromDocument() override;

private:
    NumberField* spacing_;
    QLabel* units1_;
    NumberField* neighbors_;
    NumberField* distance_;
    QLabel* units2_;
    OutlineControls* outline_;
    QPushButton* start_;
};

}  // namespace ostrel
