#pragma once
// The inspector's map controls: the map frame, glyphs scaled to the data, the legend, the colour
// scale on the map, legible labels, the title and the overlays (one row per GIS file, with the selected
// one's colour and line width). Each change goes to the document as one undoable step.

#include <QWidget>

#include "document/PlotSettings.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ostrel {

class ColorWell;
class NumberField;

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
    QListWidget* overlayList() const { return overlays_; }
    QPushButton* addOverlayButton() const { return addOverlay_; }
    QPushButton* removeOverlayButton() const { return removeOverlay_; }
    ColorWell* overlayColorWell() const { return overlayColor_; }
    NumberField* overlayWidthField() const { return overlayWidth_; }
    // Shows `map` without sending anything back.
    void fill(const MapSettings& map);

signals:
    // The settings as the controls now show them, with the name of the undo step.
    void mapChanged(const MapSettings& map, const QString& actionName);
    // The user asked to add an overlay (the file is chosen and read by the window's command).
    void addOverlayRequested();

private:
    // The row of the selected overlay, or -1.
    int selectedOverlay() const;
    // Colour and width of the selected overlay; both disabled without one, like Remove.
    void showSelectedOverlay();
    // Sends the settings with the selected overlay changed by `change`.
    template <class Change>
    void changeSelectedOverlay(const QString& actionName, Change change);

    MapSettings shown_;
    QCheckBox* frame_;
    QCheckBox* autoScale_;
    QCheckBox* legend_;
    QCheckBox* colorScale_;
    QCheckBox* legible_;
    QLineEdit* title_;
    QListWidget* overlays_;
    QPushButton* addOverlay_;
    QPushButton* removeOverlay_;
    ColorWell* overlayColor_;
    NumberField* overlayWidth_;
};

}  // namespace ostrel
