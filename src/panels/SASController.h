#pragma once
// The "StrainAtStations" panel: the method, number of neighbours and distance or alpha of strain
// at every station; its start button computes it.

#include "panels/DocumentPanel.h"

class QPushButton;

namespace ostrel {

class MethodControls;

class SASController : public DocumentPanel {
    Q_OBJECT

public:
    explicit SASController(AppController* app, QWidget* parent = nullptr);

    MethodControls* method() const { return method_; }
    QPushButton* startButton() const { return start_; }

    void strainAtStations();

protected:
    void fillFromDocument() override;

private:
    MethodControls* method_;
    QPushButton* start_;
};

}  // namespace ostrel
