#pragma once
// Hands a document's current state to the plot: the scene's display lists, settings and plot
// rectangle, what drawing reads from the document, and the scale bar's values.

#include "plot/PlotScene.h"
#include "plot/ScaleBarScene.h"

namespace ostrel {

class MyDocument;

// Copies the document's plotted stations, selection, strain-at-point stations, polygons and
// appearance settings into the scene.
void updateSceneFromDocument(PlotScene& scene, const MyDocument& doc);

// What drawing reads from the document; refers to the document's lists, so it is valid while the
// document is unchanged.
PlotSource plotSourceForDocument(const MyDocument& doc);

// The scale bar of the document's cells with the given settings (the document's own by default):
// drawn whenever a quantity colours the cells and the limits span a range, shown cells or not.
ScaleBarScene scaleBarForDocument(const MyDocument& doc, const PlotSettings& settings);

}  // namespace ostrel
