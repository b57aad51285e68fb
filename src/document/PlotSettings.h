#pragma once
// The appearance of a document's plot: colours, symbol, scales, colour-scale limits, layer
// switches and cell display. The document owns one and saves it; the plot scene reads it.

#include <QColor>
#include <QRectF>
#include <QString>

#include <vector>

#include "records/Strain.h"

namespace ostrel {

// What turns the plot into a map for a paper or a talk. Changed from the window as one undoable step.
struct MapSettings {
    // Axes or graticule, distance scale bar and north arrow around the plot.
    bool showFrame = true;

    // Glyphs scaled to the data, the legend, the title, the colour scale on the map and legible labels.
    // Principal axes, shear planes, ellipses and displacement vectors sized so that the largest shown
    // result fills about one cell or the typical station spacing, lengths following magnitude, vectors
    // with arrowheads; off, the fixed scales of the plot settings apply. On for documents made in the
    // window, off for older saved documents.
    bool autoScale = false;
    // What each colour and glyph means, with reference lengths when the glyphs are scaled to the data.
    bool showLegend = true;
    // Drawn above the map when not empty.
    QString title;
    // The colour scale of the cells on the map: round ticks, the quantity's name and unit.
    bool showColorScale = true;
    // Station names that would overlap are left out; names and stations keep full opacity over cells,
    // names with a white halo.
    bool legibleLabels = true;

    // ---- Overlays: vector layers from the user's GIS files, drawn over the cells in list order.
    struct Overlay {
        QString path;  // the file, as saved with the document
        QColor color = QColor(64, 64, 64);
        double width = 1.0;  // line width in drawing units
        bool operator==(const Overlay&) const = default;
    };
    std::vector<Overlay> overlays;
    // ---- End of overlays.

    bool operator==(const MapSettings&) const = default;
};

struct PlotSettings {
    QColor backgroundColor = Qt::white;
    int stationsSymbol = 2;
    QColor stationsColor = Qt::black;
    QColor labelsColor = Qt::black;
    QColor displColor = Qt::black;
    QColor extensionAxesColor = Qt::red;
    QColor shorteningAxesColor = Qt::blue;
    QColor rLColor = Qt::green;
    QColor lLColor = Qt::magenta;
    QColor polygonsColor = Qt::black;
    int colorRamp = 0;
    double scaleDispl = 1.0;
    double scalePASP = 1.0;
    double basicTickLength = 20.0;
    double scaleSymbols = 1.0;
    double penSizeFP = 1.0;
    int scaleLimits = 0;  // 0 automatic, 1 automatic and symmetric, 2 user limits
    double minScaleBar = 0.0;
    double maxScaleBar = 0.0;
    double rangeScaleBar = 0.0;

    bool showStations = true;
    bool showLabels = false;
    bool showDisplVectors = false;
    bool showPolygons = true;
    bool showExtensionAxes = true;
    bool showShorteningAxes = true;
    bool showMaxShearStrain = false;
    bool showRotationArcs = false;
    bool showEllipses = false;
    bool showStereonets = true;
    bool showBestFit = true;
    bool showStrainAtPoints = true;
    bool showCells = true;
    bool showGrid = true;
    bool showStrainAtStations = true;

    int insignificantResults = 0;  // 0 draw all, 1 mark, 2 leave out, 3 grey out (InsignificantMode)
    int colorOfCells = 1;          // cell quantity code, 0 none
    int cellInterval = 1;
    bool userDefinedScale = false;
    QRectF userDefinedRect{0, 0, 100, 100};
    MapSettings map;

    // Errors scaled by the square root of their fit's reduced chi-square (the document's error
    // scaling, for strain of `significanceDimension` dimensions), so that the map judges
    // significance as the table does. Set from the document for each drawing; not saved.
    bool scaledSignificance = false;
    int significanceDimension = 2;

    // True when the result's magnitude of the quantity that colours the cells (the extension when
    // none does) is below its error; an absent result is insignificant, equality is significant.
    bool isInsignificant(const Strain* strain) const;
    bool isInsignificant(const std::optional<Strain>& strain) const {
        return isInsignificant(strain ? &*strain : nullptr);
    }

    bool operator==(const PlotSettings&) const = default;
};

}  // namespace ostrel
