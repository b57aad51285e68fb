#pragma once
// How real coordinates of the plotted stations become drawing coordinates: the plot rectangle
// (automatic from the stations or fixed by the user), the scale and the origins that centre the
// rectangle in the view. Drawing coordinates have their origin at the lower left, y upwards.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <vector>

#include "records/AdequateStation.h"
#include "records/FrameAxes.h"

namespace ostrel {

class PlotMapping {
public:
    // Maximum x2fp, minimum x2fp, maximum x1fp, minimum x1fp of the plotted stations, in this order.
    void setLimitsForAdeqStations(const std::array<double, 4>& limits) { limitsForAdeqStations_ = limits; }
    const std::array<double, 4>& limitsForAdeqStations() const { return limitsForAdeqStations_; }
    // The limits of a station list (stations without plot coordinates do not count).
    static std::array<double, 4> limitsOfStations(const std::vector<AdequateStation>& stations);

    bool userDefinedScale() const { return userDefinedScale_; }
    void setUserDefinedScale(bool v) { userDefinedScale_ = v; }
    // Plot rectangle in real coordinates: x along x2, y along x1.
    const QRectF& userDefinedRect() const { return userDefinedRect_; }
    void setUserDefinedRect(const QRectF& r) { userDefinedRect_ = r; }

    // Recomputes the rectangle (unless user-defined), the scale and the origins for a view of the
    // given bounds showing `stationCount` stations. A rectangle without extent (a single station at
    // the origin, or a user rectangle of zero size) keeps the scale at 1 and centres its corner.
    void setScaleAndOrigin(const QSizeF& bounds, std::size_t stationCount);
    // The rectangle the automatic rule chooses for these stations and bounds, without storing it.
    static QRectF automaticScaleRect(const std::vector<AdequateStation>& stations, const QSizeF& bounds);

    double scalePlot() const { return scalePlot_; }
    // orInX, orInY, orInXP, orInYP, scalePlot.
    std::array<double, 5> scaleAndOrigin() const { return {orInX_, orInY_, orInXP_, orInYP_, scalePlot_}; }

    // (x1, x2) in real coordinates to the drawing point (horizontal, vertical).
    QPointF pointForPoint(double x1, double x2) const {
        const MapPoint m = mapPointOf(x1, x2);
        return {(m.horizontal - orInX_) * scalePlot_ + orInXP_, (m.vertical - orInY_) * scalePlot_ + orInYP_};
    }
    // Its input is (x1, x2), in the order the plot keeps its station points.
    QPointF pointForPoint(const QPointF& x1x2) const { return pointForPoint(x1x2.x(), x1x2.y()); }
    QPointF pointForStation(const AdequateStation& s) const {
        return pointForPoint(s.x1fp().value_or(0), s.x2fp().value_or(0));
    }
    // A drawing point back to real coordinates, kept in drawing order: (x2, x1).
    QPointF realForPoint(const QPointF& p) const {
        return {(p.x() - orInXP_) / scalePlot_ + orInX_, (p.y() - orInYP_) / scalePlot_ + orInY_};
    }

    // The mapping onto a view of part of the drawing: `visible` (drawing coordinates) magnified by
    // `zoom`, with the view's own origin at its lower-left corner.
    PlotMapping viewedThrough(const QRectF& visible, double zoom) const {
        PlotMapping view = *this;
        view.scalePlot_ = scalePlot_ * zoom;
        view.orInXP_ = (orInXP_ - visible.x()) * zoom;
        view.orInYP_ = (orInYP_ - visible.y()) * zoom;
        return view;
    }

private:
    std::array<double, 4> limitsForAdeqStations_{0, 0, 0, 0};
    bool userDefinedScale_ = false;
    QRectF userDefinedRect_{0, 0, 100, 100};
    double scalePlot_ = 1.0;
    double orInX_ = 0, orInY_ = 0, orInXP_ = 0, orInYP_ = 0;
};

}  // namespace ostrel
