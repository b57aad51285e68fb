// The plot's display switches and cell colouring as the menus change them.

#include "document/ChangeMapSettings.h"
#include "document/MyDocument.h"

namespace ostrel {

void MyDocument::changePlotSettings(const std::function<void(PlotSettings&)>& change) {
    const PlotSettings before = view_.plot;
    change(view_.plot);
    if (view_.plot == before) return;
    // The colour limits span the cells that are shown and coloured, so they follow these switches.
    if (view_.plot.colorOfCells != before.colorOfCells || view_.plot.showCells != before.showCells ||
        view_.plot.insignificantResults != before.insignificantResults)
        setLimitsScaleBar();
    emit plotNeedsRedraw();
    settingChanged();
}

void MyDocument::setMapSettings(const MapSettings& map, const QString& actionName) {
    if (map == view_.plot.map) return;
    undoStack_.push(new ChangeMapSettings(this, view_.plot.map, map, actionName));
}

void MyDocument::applyMapSettings(const MapSettings& map) {
    // The undo stack marks the document changed; no change count of its own.
    view_.plot.map = map;
    refreshOverlays();
    emit plotNeedsRedraw();
    emit settingsChanged();
}

}  // namespace ostrel
