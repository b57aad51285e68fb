/*
 * Implements a QPaintEngine that keeps the painter state QPainter hands it through updateState and
 * replays paths, polygons and images onto a cairo context, plus a QPaintDevice that owns that
 * engine and reports its size in points at 72 dpi. Each draw call wraps its work in
 * cairo_save/cairo_restore and applies the stored clip before the stored transform, so no state
 * carries over between calls and the clip, kept in device coordinates, is not transformed twice.
 * Pixmaps are routed through drawImage, and colours come from the pen's and brush's single colour.
 */
#include "plot/CairoPaintDevice.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>

#include <cairo.h>

#include <cmath>
#include <vector>

namespace ostrel {

class CairoPaintEngine : public QPaintEngine {
public:
    // The feature flags tell QPainter which work it may hand to this engine unchanged; gradients
    // and composition modes are not among them.
    explicit CairoPaintEngine(cairo_t* cr)
        : QPaintEngine(PrimitiveTransform | PatternTransform | PixmapTransform | PainterPaths | Antialiasing |
                       AlphaBlend | ConstantOpacity | MaskedBrush),
          cr_(cr) {}

    // begin and end do nothing; the cairo context is created and finished by the caller, which
    // must keep it alive for the device's lifetime.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts QPainter marks dirty are copied, so each field keeps its last value until it
    // is marked changed again.
    void updateState(const QPaintEngineState& state) override {
        QPaintEngine::DirtyFlags dirty = state.state();
        if (dirty & DirtyPen) pen_ = state.pen();
        if (dirty & DirtyBrush) brush_ = state.brush();
        if (dirty & DirtyTransform) transform_ = state.transform();
        if (dirty & DirtyOpacity) opacity_ = state.opacity();
        if (dirty & DirtyHints) antialias_ = state.renderHints() & QPainter::Antialiasing;
        if (dirty & DirtyClipEnabled) clipEnabled_ = state.isClipEnabled();
        // The clip is stored already mapped by the current transform, i.e. in device coordinates;
        // the transform test runs first, so when both are dirty in one call the new transform is
        // the one used. A new clip path or region replaces the stored one whatever the clip
        // operation, and any operation but NoClip enables clipping.
        if (dirty & DirtyClipPath) {
            clipPath_ = transform_.map(state.clipPath());
            clipEnabled_ = state.clipOperation() != Qt::NoClip;
        }
        if (dirty & DirtyClipRegion) {
            QPainterPath p;
            p.addRegion(state.clipRegion());
            clipPath_ = transform_.map(p);
            clipEnabled_ = state.clipOperation() != Qt::NoClip;
        }
    }

    void drawPath(const QPainterPath& path) override { fillAndStroke(path, true); }

    // With no points nothing is drawn; a polyline is left open and only stroked, while other modes
    // are closed and filled with the fill rule matching the mode.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (count < 1) return;
        QPainterPath path;
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i) path.lineTo(points[i]);
        if (mode != PolylineMode) path.closeSubpath();
        fillAndStroke(path, mode != PolylineMode);
    }

    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    // A null image or an empty source rectangle draws nothing. Premultiplied ARGB32 matches the
    // pixel layout cairo's ARGB32 format expects, and the surface borrows img's bits, so img must
    // outlive the surface; both are local and the surface is destroyed last.
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override {
        if (image.isNull() || sr.width() <= 0 || sr.height() <= 0) return;
        QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            img.bits(), CAIRO_FORMAT_ARGB32, img.width(), img.height(), static_cast<int>(img.bytesPerLine()));
        cairo_save(cr_);
        applyClip();
        applyTransform();
        // Maps the source rectangle onto the target: translate to r's corner, scale by r/sr, then
        // offset the source by -sr so sr's corner lands at the origin. For example, sr 100×50
        // drawn into r 200×100 at (10, 20) scales by 2 and puts source pixel (sr.x, sr.y) at (10,
        // 20).
        cairo_translate(cr_, r.x(), r.y());
        cairo_scale(cr_, r.width() / sr.width(), r.height() / sr.height());
        cairo_set_source_surface(cr_, surface, -sr.x(), -sr.y());
        cairo_rectangle(cr_, 0, 0, sr.width(), sr.height());
        cairo_clip(cr_);
        // Images take the painter's opacity here, since setSource is not used for them.
        cairo_paint_with_alpha(cr_, opacity_);
        cairo_restore(cr_);
        cairo_surface_destroy(surface);
    }

private:
    // QTransform's m11, m12, m21, m22, dx, dy line up with cairo's xx, yx, xy, yy, x0, y0;
    // cairo_transform multiplies this onto whatever matrix the caller set on the context.
    void applyTransform() {
        cairo_matrix_t m;
        cairo_matrix_init(&m, transform_.m11(), transform_.m12(), transform_.m21(), transform_.m22(), transform_.dx(),
                          transform_.dy());
        cairo_transform(cr_, &m);
    }

    // Called before applyTransform, because the stored clip is already in device coordinates;
    // cairo_clip intersects with any existing clip and is undone by the caller's cairo_restore.
    void applyClip() {
        if (!clipEnabled_ || clipPath_.isEmpty()) return;
        addPath(clipPath_);
        cairo_set_fill_rule(
            cr_, clipPath_.fillRule() == Qt::WindingFill ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr_);
    }

    // Qt stores a cubic as a CurveToElement holding the first control point followed by two
    // CurveToDataElements holding the second control point and the end point, so a curve consumes
    // three elements and stray data elements are skipped.
    void addPath(const QPainterPath& path) {
        cairo_new_path(cr_);
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            switch (e.type) {
                case QPainterPath::MoveToElement:
                    cairo_move_to(cr_, e.x, e.y);
                    break;
                case QPainterPath::LineToElement:
                    cairo_line_to(cr_, e.x, e.y);
                    break;
                case QPainterPath::CurveToElement: {
                    const QPainterPath::Element& c2 = path.elementAt(i + 1);
                    const QPainterPath::Element& end = path.elementAt(i + 2);
                    cairo_curve_to(cr_, e.x, e.y, c2.x, c2.y, end.x, end.y);
                    i += 2;
                    break;
                }
                case QPainterPath::CurveToDataElement:
                    break;
            }
        }
    }

    // The painter's constant opacity multiplies the colour's alpha: alpha 0.5 at opacity 0.4 gives
    // 0.2.
    void setSource(const QColor& color) {
        QColor c = color.toRgb();
        cairo_set_source_rgba(cr_, c.redF(), c.greenF(), c.blueF(), c.alphaF() * opacity_);
    }

    // Fills first with cairo_fill_preserve so the same path can then be stroked; when neither a
    // brush nor a visible pen is set, nothing is pushed onto the cairo state at all.
    void fillAndStroke(const QPainterPath& path, bool fill) {
        const bool doFill = fill && brush_.style() != Qt::NoBrush;
        const bool doStroke = pen_.style() != Qt::NoPen && pen_.brush().style() != Qt::NoBrush;
        if (!doFill && !doStroke) return;
        cairo_save(cr_);
        applyClip();
        applyTransform();
        cairo_set_antialias(cr_, antialias_ ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        addPath(path);
        if (doFill) {
            cairo_set_fill_rule(
                cr_, path.fillRule() == Qt::WindingFill ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            setSource(brush_.color());
            cairo_fill_preserve(cr_);
        }
        if (doStroke) {
            setSource(pen_.color());
            const double width = pen_.widthF();
            if (pen_.isCosmetic()) {
                // A cosmetic pen keeps its width in device units whatever the transform.
                cairo_identity_matrix(cr_);
                // Cairo keeps the path in device space once it is built, so resetting the matrix
                // here changes only how the width and dashes are measured; a zero cosmetic width
                // becomes one device unit.
                cairo_set_line_width(cr_, width > 0 ? width : 1.0);
            } else {
                cairo_set_line_width(cr_, width);
            }
            switch (pen_.capStyle()) {
                case Qt::FlatCap:
                    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
                    break;
                case Qt::RoundCap:
                    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
                    break;
                default:
                    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
            }
            switch (pen_.joinStyle()) {
                case Qt::RoundJoin:
                    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
                    break;
                case Qt::BevelJoin:
                    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_BEVEL);
                    break;
                default:
                    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
            }
            // The pen's miter limit is doubled before it goes to cairo, so Qt's default limit of 2
            // becomes 4.
            cairo_set_miter_limit(cr_, pen_.miterLimit() * 2);
            // Qt's dash pattern is measured in pen widths, so it is scaled by the width (1 for a
            // zero width); Qt::DashLine's pattern of 4 and 2 at width 2 becomes 8 on, 4 off.
            if (pen_.style() != Qt::SolidLine) {
                const double unit = width > 0 ? width : 1.0;
                std::vector<double> dashes;
                for (double d : pen_.dashPattern()) dashes.push_back(d * unit);
                cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), pen_.dashOffset() * unit);
            }
            cairo_stroke_preserve(cr_);
        }
        // The current path is not part of the state cairo_restore brings back, so it is cleared
        // here to leave the context without a path.
        cairo_new_path(cr_);
        cairo_restore(cr_);
    }

    // Borrowed; the engine never destroys the context.
    cairo_t* cr_;
    QPen pen_;
    QBrush brush_;
    QTransform transform_;
    double opacity_ = 1.0;
    bool antialias_ = true;
    bool clipEnabled_ = false;
    QPainterPath clipPath_;
};

CairoPaintDevice::CairoPaintDevice(cairo_t* cr, const QSizeF& size)
    : size_(size), engine_(std::make_unique<CairoPaintEngine>(cr)) {}

CairoPaintDevice::~CairoPaintDevice() = default;

QPaintEngine* CairoPaintDevice::paintEngine() const { return engine_.get(); }

// One drawing unit is one point at 72 dpi: a width of 595.3 points reports 596 pixels and rounds
// to 210 mm (595.3 × 25.4 / 72 ≈ 210.0).
int CairoPaintDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
        case PdmWidth:
            return static_cast<int>(std::ceil(size_.width()));
        case PdmHeight:
            return static_cast<int>(std::ceil(size_.height()));
        case PdmWidthMM:
            return static_cast<int>(std::round(size_.width() * 25.4 / 72));
        case PdmHeightMM:
            return static_cast<int>(std::round(size_.height() * 25.4 / 72));
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // With a pixel ratio of 1, the scaled ratio is simply Qt's fixed scale factor.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
    }
}

}  // namespace ostrel
