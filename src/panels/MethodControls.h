#pragma once
// The method controls that the strain-at-a-point and strain-at-stations panels share: nearest
// neighbours (a number of neighbours within a maximum distance) or distance weighting (every
// adequate station, weighted by the factor alpha), with the distance unit.

#include <QWidget>

class QButtonGroup;
class QLabel;

namespace ostrel {

class MyDocument;
class NumberField;
struct ParamStrainAtPoint;

class MethodControls : public QWidget {
    Q_OBJECT

public:
    explicit MethodControls(QWidget* parent = nullptr);

    QButtonGroup* computationMatrix() const { return computationMatrix_; }
    NumberField* neighborsTextField() const { return neighbors_; }
    QLabel* distAlphaLabelTextField() const { return distAlphaLabel_; }
    NumberField* distAlphaTextField() const { return distAlpha_; }
    QLabel* unitsTextField() const { return units_; }

    // Method, neighbours and distance or alpha from the list; then the method's label and field.
    void fill(const ParamStrainAtPoint& p, const MyDocument& doc, const QString& unit);
    // The label and neighbours field of the chosen method: weighting uses every adequate station
    // (their number is shown, not editable); nearest neighbours shows the document's own number.
    void setNearestOrWeighted(const MyDocument* doc);
    // The list with the method, neighbours and distance of the controls and `p`'s other elements.
    ParamStrainAtPoint applied(ParamStrainAtPoint p);

signals:
    void methodChanged();

private:
    QButtonGroup* computationMatrix_;
    NumberField* neighbors_;
    QLabel* distAlphaLabel_;
    NumberField* distAlpha_;
    QLabel* units_;
};

}  // namespace ostrel
