#pragma once
// The plot of one document as a scene that draws onto any QPainter: coloured cells, strain glyphs of
// every kind of result, stations with labels and displacement vectors, the selection, polygons, the
// stations of a strain-at-point estimate and the outline being dragged. The interactive view, the
// command line and every export share this one drawing path.

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/MouseTool.h"
#include "document/OverlayPlotLines.h"
#include "document/PlotSettings.h"
#include "engine/TheOperator.h"
#include "plot/PlotMapping.h"
#include "plot/StrainGlyphs.h"
#include "records/Cell.h"
#include "records/Strain.h"

class QPainter;

namespace ostrel {

struct LegendInput;

// What drawing reads from the document at each redraw. The spans refer to the document's own lists
// and must stay valid while the scene draws.
struct PlotSource {
    std::string referenceFrame = "i";
    int dimension = 2;
    bool f3DAs2D = false;
    std::span<const Cell> cells;
    KindOfCells kindOfCells = KindOfCells::None;
    std::span<const Strain> bestFitForAll, bestFitForSelected, strainAtPoints, strainAtStations;
    bool isHorizontal = true;
    std::vector<double> paramStrainAtPoint;
    bool drawAlphaCircles = false;  // the search circles of a distance-weighted strain-at-point estimate
    std::string coordinatesFormat;
    bool ratesPerYear = false;  // the displacements are velocities per year
    // The projection zone of geographic ("LL") and grid ("UTM") data, for the map frame.
    std::optional<ZoneTriple> zone;
};

class PlotScene {
public:
    PlotScene();

    PlotSettings& settings() { return settings_; }
    const PlotSettings& settings() const { return settings_; }
    void setSettings(const PlotSettings& s) { settings_ = s; }
    PlotMapping& mapping() { return mapping_; }
    const PlotMapping& mapping() const { return mapping_; }

    // Dense layers drawn in bulk (stations stamped, a grid's fills as device pixels, a field's glyphs
    // pen by pen); off, every symbol, cell and glyph is drawn shape by shape, the reference the bulk
    // drawing is measured and compared against. On by default.
    void setRasterShortcuts(bool on) { rasterShortcuts_ = on; }

    // The current magnification: line widths and symbols shrink with its square root.
    double zoomFactor() const { return zoomFactor_; }
    void setZoomFactor(double z) { zoomFactor_ = z; }

    // Display lists. Each setter copies the list and rebuilds the per-station lists.
    void setAdeqStations(const std::vector<AdequateStation>& stations);
    void setAdeqSelStations(const std::vector<AdequateStation>& stations);
    void setNearestStationsPoint(const std::vector<AdequateStation>& stations);
    void removeNearestStationsPoint() { nearest_.assign({}); }
    // The stations an outlier screen named, ringed on the map.
    void setOutlierStations(const std::vector<AdequateStation>& stations) { outliers_.assign(stations); }
    // Polygons with their vertices stored as (x2, x1).
    void setPolygons(const std::vector<std::vector<QPointF>>& polygons) { polygons_ = polygons; }

    // The lines of the overlays listed in the settings' map overlays, in the same order (null: not drawn).
    void setOverlayLines(std::vector<std::shared_ptr<const OverlayPlotLines>> lines) {
        overlayLines_ = std::move(lines);
    }

    // Tool mode (10: zoom rectangle, drawn dashed) and the outline being dragged, in drawing coordinates.
    void setCursorInt(MouseTool c) { cursorInt_ = c; }
    void setDragMousePath(const QPainterPath& p) { dragMousePath_ = p; }
    // A snapshot drawn in place of the full scene while a mouse drag is in progress.
    void setHolderViewImage(const QImage& image, const QRectF& visibleRect) {
        holderViewImage_ = image;
        holderVisibleRect_ = visibleRect;
    }
    void clearHolderViewImage() { holderViewImage_ = QImage(); }
    // The part of the drawing a window shows (drawing coordinates), magnified by the zoom factor.
    // The map's decorations (graticule and its labels, distance bar, north arrow, colour scale,
    // legend, title) are then laid out in that view at their own fixed size, so that they stay in
    // sight and legible at every zoom and scroll position. None (exports of the whole drawing): they
    // are laid out over the whole drawing, scaled with it.
    void setPanelsView(const std::optional<QRectF>& visible) { panelsView_ = visible; }

    // Draws the whole scene for a view of the given bounds (drawing units) onto `painter`, whose
    // coordinate system has its origin at the top left of the bounds with y downwards (the usual
    // device convention). Recomputes the scale and origins first.
    void drawRect(QPainter& painter, const QSizeF& bounds, const PlotSource& doc);
    // Draws only `region` (drawing coordinates, origin at its lower-left corner) of the scene, with
    // the region's top-left corner at the painter's origin: the exported part of a zoomed view.
    void drawRegion(QPainter& painter, const QSizeF& bounds, const QRectF& region, const PlotSource& doc);

private:
    struct StationList {
        std::vector<QPointF> points;  // (x1, x2); NaN when a coordinate is absent
        std::vector<QPointF> displ;   // (u1, u2); NaN when absent
        std::vector<QString> labels;
        std::vector<OptionalNumber> radii;
        void assign(const std::vector<AdequateStation>& list);
    };

    struct Drawing;
    struct Decorations;

    // The layers of a drawing, from the bottom up.
    void drawBackground(QPainter& painter, const Drawing& d) const;
    void drawDragSnapshot(QPainter& painter, const Drawing& d) const;
    void drawBestFit(QPainter& painter, const Drawing& d) const;
    void drawStrainAtPointsButLast(QPainter& painter, const Drawing& d) const;
    // Best fits and picked points over a field of glyphs: larger, with a halo, above everything else.
    void drawEmphasisedSingles(QPainter& painter, const Drawing& d) const;
    void drawEmphasisedSingle(QPainter& painter, const Drawing& d, const Strain& s) const;
    void drawStrainAtStations(QPainter& painter, const Drawing& d) const;
    void drawStations(QPainter& painter, const Drawing& d) const;
    void drawOutlierRings(QPainter& painter, const Drawing& d) const;
    void drawPolygons(QPainter& painter, const Drawing& d) const;
    void drawNearestStations(QPainter& painter, const Drawing& d) const;
    void drawLastStrainAtPoint(QPainter& painter, const Drawing& d) const;
    Decorations decorationsFor(const Drawing& d) const;
    void drawMapFrameOver(QPainter& painter, const Drawing& d, const Decorations& v) const;
    void drawPanels(QPainter& painter, const Drawing& d, const Decorations& v) const;
    void drawDragOutline(QPainter& painter, const Drawing& d) const;
    // One list of stations: symbols, labels and displacement vectors.
    void drawStationList(QPainter& painter, const Drawing& d, const StationList& list, const QColor& symbolColor,
                         const QColor& labelColor, const QColor& vectorColor, bool allowFill) const;
    void drawLegibleLabels(QPainter& painter, const Drawing& d, const StationList& list, const QColor& color) const;
    void drawLabels(QPainter& painter, const Drawing& d, const StationList& list, const QColor& color) const;
    void drawDisplacementVectors(QPainter& painter, const Drawing& d, const StationList& list,
                                 const QColor& color) const;
    LegendInput legendInput(const Drawing& d, double glyphZoom) const;

    void drawGlyph(QPainter& painter, const Strain& s, const GlyphContext& ctx, bool threeD) const;
    void drawCells(QPainter& painter, const PlotSource& doc, const GlyphContext& ctx, bool threeD) const;
    std::optional<QColor> cellFill(const Cell& cell, const ScaleBarLimits& limits) const;
    bool drawGridAsPicture(QPainter& painter, const PlotSource& doc, double lw) const;
    bool fieldGlyphsLegible(const QPainter& painter, const GlyphContext& ctx, bool threeD) const;
    void drawOverlays(QPainter& painter, const QSizeF& bounds, double lw) const;
    void drawStationSymbols(QPainter& painter, const StationList& list, const QColor& color, bool allowFill,
                            double symbolSize, double radiusFactor, double lw, double halo = 0) const;
    // The glyph sizes that fit the shown results in a view of `bounds`.
    GlyphScale glyphScaleFor(const PlotSource& doc, const QSizeF& bounds, bool threeD);
    // The sizes of best fits and picked points drawn apart from a field of glyphs `field`.
    GlyphScale singleResultScaleFor(const PlotSource& doc, const GlyphScale& field, const QSizeF& bounds,
                                    bool threeD) const;
    // The typical distance between the plotted stations (real units), kept while they stay the same.
    double stationSpacing();

    PlotSettings settings_;
    PlotMapping mapping_;
    double zoomFactor_ = 1.0;
    StationList adeq_, sel_, nearest_, outliers_;
    std::size_t spacingKey_ = 0;
    double spacing_ = -1;  // below zero: not yet measured
    std::vector<std::vector<QPointF>> polygons_;
    std::vector<std::shared_ptr<const OverlayPlotLines>> overlayLines_;
    MouseTool cursorInt_ = MouseTool::Click;
    QPainterPath dragMousePath_;
    QImage holderViewImage_;
    QRectF holderVisibleRect_;
    std::optional<QRectF> panelsView_;
    bool rasterShortcuts_ = true;
};

}  // namespace ostrel
