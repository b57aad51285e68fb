#pragma once
// The "StrainAtPoint" panel: the method (nearest neighbours or distance weighting) with its number
// of neighbours and distance or alpha, whether the picked point is kept, whether a pick adds to or
// replaces earlier points, and whether a report is written; its start button arms the plot's
// strain-at-a-point tool.

#include "panels/DocumentPanel.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;

namespace ostrel {

class MethodControls;

class SAPController : public DocumentPanel {
    Q_OBJECT

public:
    explicit SAPController(AppController* app, QWidget* parent = nullptr);

    MethodControls* method() const { return method_; }
    QCheckBox* pasteButton() const { return paste_; }
    QButtonGroup* addReplaceMatrix() const { return addReplace_; }
    QCheckBox* writeReportButton() const { return writeReport_; }
    QPushButton* startButton() const { return start_; }

    void startStrainAtPoint();
    // Arms the strain-at-a-point tool with the document's present settings, the panel unshown.
    void startStrainAtPointWithoutPanel();

protected:
    void fillFromDocument() override;

private:
    MethodControls* method_;
    QCheckBox* paste_;
    QButtonGroup* addReplace_;
    QCheckBox* writeReport_;
    QPushButton* start_;
};

}  // namespace ostrel
