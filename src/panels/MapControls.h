#pragma once
// The inspector's map controls: the map frame switch. Each change goes to the document as one
// undoable step.

#include <QWidget>

#include "document/PlotSettings.h"

class QCheckBox;

namespace ostrel {

class MapControls : public QWidget {
    Q_OBJECT

public:
    explicit MapControls(QWidget* parent = nullptr);

    QCheckBox* frameButton() const { return frame_; }
    // Shows `map` without sending anything back.
    void fill(const MapSettings& map);

signals:
    // The settings as the controls now show them, with the name of the undo step.
    void mapChanged(const MapSettings& map, const QString& actionName);

private:
    MapSettings shown_;
    QCheckBox* frame_;
};

}  // namespace ostrel
