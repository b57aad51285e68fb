#pragma once
// A paint device that replays QPainter drawing onto a cairo context, so the plot's one drawing path
// also produces cairo's vector outputs (Encapsulated PostScript). Paths, polygons, text (as glyph
// outlines) and images are supported with solid pens and brushes, opacity and antialiasing;
// gradients and composition modes are not used by the plot and not supported.

#include <QPaintDevice>
#include <QSizeF>

#include <memory>

typedef struct _cairo cairo_t;

namespace ostrel {

class CairoPaintEngine;

class CairoPaintDevice : public QPaintDevice {
public:
    // `cr` must outlive the device; `size` is the page size in points (one drawing unit each).
    CairoPaintDevice(cairo_t* cr, const QSizeF& size);
    ~CairoPaintDevice() override;

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSizeF size_;
    std::unique_ptr<CairoPaintEngine> engine_;
};

}  // namespace ostrel
