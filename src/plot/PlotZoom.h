#pragma once
// Zoom of the plot as a pure view magnification, modelled without a scroll view: the drawing keeps
// its unzoomed bounds and coordinates, the frame grows with the magnification, and the visible part
// of the drawing is the viewport divided by the magnification, scrolled so a chosen point is centred.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <string>

namespace ostrel {

class PlotZoom {
public:
    static constexpr double kMinZoom = 0.2;
    static constexpr double kMaxZoom = 50.0;

    // `bounds`: the drawing's size in drawing units; `viewport`: the size of the visible area on screen.
    PlotZoom(const QSizeF& bounds = {800, 600}, const QSizeF& viewport = {800, 600});

    double zoomFactor() const { return zoomFactor_; }
    const QSizeF& bounds() const { return bounds_; }
    QSizeF frameSize() const { return frame_; }
    void setViewportSize(const QSizeF& viewport);
    // The visible part of the drawing, in drawing coordinates.
    QRectF visibleRect() const;

    // Each returns whether the magnification changed.
    bool zoomIn() { return zoomByFactor(2.0); }
    bool zoomOut() { return zoomByFactor(0.5); }
    bool zoomActual() { return zoomValue(1.0); }
    bool zoomValue(double v) { return zoomByFactor(v / zoomFactor_); }
    bool zoomFitInWindow() { return zoomToFitRect(QRectF(QPointF(0, 0), viewport_)); }
    bool zoomToFitRect(const QRectF& r);
    bool zoomToRect(const QRectF& drawingRect);
    bool zoomByFactor(double f) { return zoomByFactor(f, centredPointInDocView()); }
    // Magnifies by f (the result clamped to 0.2 to 50) and scrolls so p is centred.
    bool zoomByFactor(double f, const QPointF& p);
    QPointF centredPointInDocView() const;
    void scrollPointToCentre(const QPointF& p);

    // The zoom pop-up's title: the integer percentage, a blank and "%".
    std::string title() const;
    // The magnification of a zoom pop-up item's tag, nothing for an unknown tag.
    static std::optional<double> magnificationForTag(int tag);

private:
    QSizeF bounds_, viewport_, frame_;
    QPointF visibleOrigin_{0, 0};
    double zoomFactor_ = 1.0;
};

}  // namespace ostrel
