#pragma once
// The inspector's map controls: the map frame, glyphs scaled to the data, the legend, the colour
// scale on the map, legible labels and the title. Each change goes to the document as one undoable
// step.

#include <QWidget>

#include "document/PlotSettings.h"

class QCheckBox;
class QLineEdit;

namespace ostrel {

class MapControls : public QWidget {
    Q_OBJECT

public:
    explicit MapControls(QWidget* parent = nullptr);

    QCheckBox* frameButton() const { return frame_; }
    QCheckBox* autoScaleButton() const { return autoScale_; }
    QCheckBox* legendButton() const { return legend_; }
    QCheckBox* colorScaleButton() const { return colorScale_; }
    QCheckBox* legibleLabelsButton() const { return legible_; }
    QLineEdit* titleField() const { return title_; }
    // Shows `map` without sending anything back.
    void fill(const MapSettings& map);

signals:
    // The settings as the controls now show them, with the name of the undo step.
    void mapChanged(const MapSettings& map, const QString& actionName);

private:
    MapSettings shown_;
    QCheckBox* frame_;
    QCheckBox* autoScale_;
    QCheckBox* legend_;
    QCheckBox* colorScale_;
    QCheckBox* legible_;
    QLineEdit* title_;
};

}  // namespace ostrel
