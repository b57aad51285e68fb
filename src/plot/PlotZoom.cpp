/*
 * Tracks the view's magnification, the frame size that grows with it and the origin of the visible
 * part of the drawing. Every zoom call funnels into `zoomByFactor`, which clamps the magnification
 * to 0.2 to 50, scales the frame by the same factor actually applied and recentres with
 * `scrollPointToCentre`. `visibleRect` is derived from the viewport and magnification, so the
 * origin is the only scroll state kept.
 */
#include "plot/PlotZoom.h"

#include <algorithm>
#include <array>

#include "records/NumberText.h"

namespace ostrel {

PlotZoom::PlotZoom(const QSizeF& bounds, const QSizeF& viewport)
    : bounds_(bounds), viewport_(viewport), frame_(bounds) {}

void PlotZoom::setViewportSize(const QSizeF& viewport) {
    viewport_ = viewport;
    // The origin is kept and only clamped again, so the visible part stays inside the drawing at
    // the new viewport size.
    scrollPointToCentre(centredPointInDocView());
}

QRectF PlotZoom::visibleRect() const {
    // Capped at the bounds, so a viewport larger than the zoomed drawing shows the whole drawing.
    QSizeF size(std::min(viewport_.width() / zoomFactor_, bounds_.width()),
                std::min(viewport_.height() / zoomFactor_, bounds_.height()));
    return QRectF(visibleOrigin_, size);
}

bool PlotZoom::zoomToFitRect(const QRectF& r) {
    // The factor is relative to the current frame: frame 800x600 and a rect of 400x600 give 0.5.
    return zoomByFactor(std::min(r.width() / frame_.width(), r.height() / frame_.height()));
}

bool PlotZoom::zoomToRect(const QRectF& r) {
    if (r.width() <= 0 || r.height() <= 0) return false;
    QRectF vis = visibleRect();
    // The factor makes the rect fill the visible part on its tighter side: visible 800x600 and a
    // rect of 200x100 give min(4, 6) = 4, centred on the rect.
    return zoomByFactor(std::min(vis.width() / r.width(), vis.height() / r.height()), r.center());
}

bool PlotZoom::zoomByFactor(double f, const QPointF& p) {
    // A factor of 1, zero, negative or NaN changes nothing.
    if (f == 1.0 || !(f > 0)) return false;
    double z = f * zoomFactor_;
    if (z < kMinZoom || z > kMaxZoom) {
        z = std::clamp(z, kMinZoom, kMaxZoom);
        // The factor is recomputed from the clamped magnification so the frame grows by what was
        // actually applied.
        f = z / zoomFactor_;
    }
    if (z == zoomFactor_) return false;
    zoomFactor_ = z;
    frame_ = QSizeF(frame_.width() * f, frame_.height() * f);
    scrollPointToCentre(p);
    return true;
}

QPointF PlotZoom::centredPointInDocView() const { return visibleRect().center(); }

void PlotZoom::scrollPointToCentre(const QPointF& p) {
    QRectF vis = visibleRect();
    // Like a scroll view, the visible part never leaves the drawing.
    double x = std::clamp(p.x() - vis.width() / 2, 0.0, std::max(0.0, bounds_.width() - vis.width()));
    double y = std::clamp(p.y() - vis.height() / 2, 0.0, std::max(0.0, bounds_.height() - vis.height()));
    visibleOrigin_ = QPointF(x, y);
}

std::string PlotZoom::title() const {
    // The percentage is truncated, but a magnification reached through several factors (2 as four
    // wheel steps of 2^(1/4)) carries rounding noise that must not read one percent less.
    return cformat("%i %%", static_cast<int>(zoomFactor_ * 100 + 1e-9));
}

std::optional<double> PlotZoom::magnificationForTag(int tag) {
    static constexpr std::array<double, 11> values = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0, 10.0, 20.0};
    // Tags outside 0 to 10 have no magnification.
    if (tag < 0 || tag >= static_cast<int>(values.size())) return std::nullopt;
    return values[tag];
}

}  // namespace ostrel
