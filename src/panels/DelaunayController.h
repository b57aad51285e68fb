#pragma once
// The "Delaunay" panel: whether distorted triangles are left out and their minimum angle, and the
// outline of the triangulated region; its start button triangulates or arms the outline tool.

#include "panels/DocumentPanel.h"

class QCheckBox;
class QPushButton;

namespace ostrel {

class NumberField;
class OutlineControls;

class DelaunayController : public DocumentPanel {
    Q_OBJECT

public:
    explicit DelaunayController(AppController* app, QWidget* parent = nullptr);

    QCheckBox* excludeButton() const { return exclude_; }
    NumberField* minAngleTextField() const { return minAngle_; }
    OutlineControls* outline() const { return outline_; }
    QPushButton* startButton() const { return start_; }

    void startDelaunay();

protected:
    void fillFromDocument() override;

private:
    QCheckBox* exclude_;
    NumberField* minAngle_;
    OutlineControls* outline_;
    QPushButton* start_;
};

}  // namespace ostrel
