// The plot's display switches and cell colouring as the menus change them.

#include "document/ChangeMapSettings.h"
#include "document/MyDocument.h"

namespace ostrel {

void MyDocument::changePlotSettings(const std::function<void(PlotSettings&)>& change) {
    const PlotSettings before = plot_;
    change(plot_);
    if (plot_ == before) return;
    // The colour limits span the cells that are shown and coloured, so they follow these switches.
    if (plot_.colorOfCells != before.colorOfCells || plot_.showCells != before.showCells ||
        plot_.insignificantResults != before.insignificantResults)
        setLimitsScaleBar();
    emit plotNeedsRedraw();
    settingChanged();
}

void MyDocument::setMapSettings(const MapSettings& map, const QString& actionName) {
    if (map == plot_.map) return;
    undoStack_.push(new ChangeMapSettings(this, plot_.map, map, actionName));
}

void MyDocument::applyMapSettings(const MapSettings& map) {
    // The undo stack marks the document changed; no change count of its own.
    plot_.map = map;
    refreshOverlays();
    emit plotNeedsRedraw();
    emit settingsChanged();
}

}  // namespace ostrel
