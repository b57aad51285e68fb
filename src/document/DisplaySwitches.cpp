// The plot's display switches and cell colouring as the menus change them.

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

}  // namespace ostrel
