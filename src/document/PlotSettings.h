#pragma once
// The appearance of a document's plot: colours, sizes, layer switches and the cell colouring. A value
// type owned by the document, read by the plot scene and saved with the document's plot parameters.

#include "document/CellColoring.h"

namespace ostrel {

struct PlotSettings {
    Rgba backgroundColor{1, 1, 1, 1};
    // 0 open square, 1 filled square, 2 open circle, 3 filled circle, 4 open triangle,
    // 5 filled triangle; any other value draws an open triangle.
    int stationsSymbol = 2;
    Rgba stationsColor{0, 0, 0, 1};
    Rgba labelsColor{0, 0, 0, 1};
    Rgba displColor{0, 0, 0, 1};
    Rgba extensionAxesColor{1, 0, 0, 1};
    Rgba shorteningAxesColor{0, 0, 1, 1};
    Rgba rLColor{0, 1, 0, 1};
    Rgba lLColor{1, 0, 1, 1};
    Rgba polygonsColor{0, 0, 0, 1};
    int colorRamp = 0;
    double scaleDispl = 1.0;       // displacement vector exaggeration
    double scalePASP = 1.0;        // exaggeration of principal axes and shear planes
    double basicTickLength = 20.0; // glyph size in drawing units
    double scaleSymbols = 1.0;     // station symbol size factor
    double penSizeFP = 1.0;        // polygon line width factor

    bool showStations = true;
    bool showPolygons = true;
    bool showExtensionAxes = true;
    bool showShorteningAxes = true;
    bool showStereonets = true;
    bool showBestFit = true;
    bool showStrainAtPoints = true;
    bool showStrainAtStations = true;
    bool showCells = true;
    bool showGrid = true;
    bool showLabels = false;
    bool showDisplVectors = false;
    bool showMaxShearStrain = false;
    bool showRotationArcs = false;
    bool showEllipses = false;

    int cellInterval = 1;          // glyph of every n-th cell and every n-th station result
    int insignificantResults = 0;  // 0 draw all, 1 mark insignificant cells, 2 leave them out
    int colorOfCells = 1;          // quantity code that colours the cells, 0 none
    bool drawAlphaCircles = false; // search circles of a distance-weighted strain-at-point estimate

    // Colour limits of the cells (recomputed by setLimitsScaleBar, kept in user-defined mode).
    ScaleBarLimits limits;
    int scaleLimits = 0;           // 0 automatic, 1 symmetric about zero, 2 user-defined

    bool operator==(const PlotSettings&) const = default;
};

}  // namespace ostrel
