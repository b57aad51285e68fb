#pragma once
// What a document keeps of its map: the appearance settings, the outline that limits the cells,
// the tab shown, the armed mouse tool and the size of the plot view that shows it.

#include <QPolygonF>
#include <QSizeF>

#include <optional>

#include "document/MouseTool.h"
#include "document/PlotSettings.h"

namespace ostrel {

struct PlotState {
    PlotSettings plot;
    // The outline that limits the cells, in the computation frame as the plot shows it: x along
    // the frame's second axis (easting-like), y along its first (northing-like). Empty: no limit.
    QPolygonF cellsOutline;
    int currentTab = 0;  // a MyDocument::Tab
    MouseTool cursorInt = MouseTool::Click;
    // The plot view's size in drawing units, reported by the view; none without a view.
    std::optional<QSizeF> viewSize;
};

}  // namespace ostrel
