/*
 * Renders a drawing callback into the bytes of a PDF, EPS, SVG or PNG picture and writes them to a
 * file. pictureData checks the size and hands it to one renderer per format. Each renderer sets up
 * a paint device of that size at 72 units per inch, so one drawing unit is one point, then begins
 * a QPainter, calls the callback and ends it. A renderer reports failure by returning an empty
 * array and passing a message through setError. writePicture treats empty data as failure, puts
 * the path in front of the message, and only then saves.
 */
#include "plot/PlotExport.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cairo-ps.h>
#include <cairo.h>

#include <cmath>

#include "document/SaveFile.h"
#include "plot/CairoPaintDevice.h"

namespace ostrel {

namespace {

// The error pointer may be null, and then the message is dropped.
void setError(QString* error, const QString& message) {
    if (error) *error = message;
}

// Cairo's stream callback: it appends each chunk to the QByteArray passed as closure, and always
// reports success, so no stream error comes from here.
cairo_status_t appendToByteArray(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    return CAIRO_STATUS_SUCCESS;
}

QByteArray pdfData(const QSizeF& size, const DrawFunction& draw, QString* error) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Ostrel"));
        // At 72 dots per inch one drawing unit equals one point, which matches the page size given
        // in points below.
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // ExactMatch keeps the requested size instead of snapping to the nearest standard page.
        writer.setPageSize(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch));
        QPainter painter;
        if (!painter.begin(&writer)) {
            setError(error, QStringLiteral("cannot start the PDF picture"));
            return {};
        }
        draw(painter);
        painter.end();
    }
    return data;
}

QByteArray svgData(const QSizeF& size, const DrawFunction& draw, QString* error) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setResolution(72);
    // The pixel size is rounded up, while the view box keeps the fractional size so drawing units
    // map exactly: 100.5 wide gives 101 pixels and a view box 100.5 wide.
    generator.setSize(QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))));
    generator.setViewBox(QRectF(QPointF(0, 0), size));
    generator.setTitle(QStringLiteral("Ostrel plot"));
    QPainter painter;
    if (!painter.begin(&generator)) {
        setError(error, QStringLiteral("cannot start the SVG picture"));
        return {};
    }
    draw(painter);
    painter.end();
    return data;
}

QByteArray pngData(const QSizeF& size, const DrawFunction& draw, QString* error) {
    QImage image(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())),
                 QImage::Format_ARGB32_Premultiplied);
    // The image is null when it cannot be allocated, for example for a very large size.
    if (image.isNull()) {
        setError(error, QStringLiteral("cannot allocate a picture of this size"));
        return {};
    }
    // Without this fill the background would not be white.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        draw(painter);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        setError(error, QStringLiteral("cannot encode the PNG picture"));
        return {};
    }
    return data;
}

QByteArray epsData(const QSizeF& size, const DrawFunction& draw, QString* error) {
    QByteArray data;
    cairo_surface_t* surface =
        cairo_ps_surface_create_for_stream(appendToByteArray, &data, size.width(), size.height());
    cairo_ps_surface_set_eps(surface, 1);
    // PostScript has no transparency: translucent parts are rasterised at this resolution.
    cairo_surface_set_fallback_resolution(surface, 300, 300);
    cairo_ps_surface_dsc_comment(surface, "%%Title: Ostrel plot");
    // A failed painter.begin is not reported on its own; only cairo's status decides failure.
    cairo_t* cr = cairo_create(surface);
    {
        CairoPaintDevice device(cr, size);
        QPainter painter;
        if (painter.begin(&device)) {
            draw(painter);
            painter.end();
        }
    }
    // The context's status is read before the context is destroyed. The surface's status is
    // consulted only if the context succeeded, so the first error is the one reported.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing the surface flushes the remaining output through appendToByteArray, so `data` is
    // complete before it is returned.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        setError(error, QStringLiteral("cannot render the EPS picture: %1").arg(cairo_status_to_string(status)));
        return {};
    }
    return data;
}

}  // namespace

std::optional<PictureFormat> pictureFormatForPath(const QString& path) {
    // Only the last suffix counts, in lower case: "Map.PDF" gives Pdf, and a name without a dot
    // gives nothing.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"pdf") return PictureFormat::Pdf;
    if (ext == u"eps") return PictureFormat::Eps;
    if (ext == u"svg") return PictureFormat::Svg;
    if (ext == u"png") return PictureFormat::Png;
    return std::nullopt;
}

QByteArray pictureData(PictureFormat format, const QSizeF& size, const DrawFunction& draw, QString* error) {
    // The test is written negated so that NaN sizes fail too; accepted sizes run from 1 to 100000
    // on each side.
    if (!(size.width() >= 1 && size.height() >= 1 && size.width() <= 100000 && size.height() <= 100000)) {
        setError(error, QStringLiteral("picture size %1x%2 is out of range").arg(size.width()).arg(size.height()));
        return {};
    }
    switch (format) {
        case PictureFormat::Pdf:
            return pdfData(size, draw, error);
        case PictureFormat::Eps:
            return epsData(size, draw, error);
        case PictureFormat::Svg:
            return svgData(size, draw, error);
        case PictureFormat::Png:
            return pngData(size, draw, error);
    }
    return {};
}

bool writePicture(const QString& path, PictureFormat format, const QSizeF& size, const DrawFunction& draw,
                  QString* error) {
    QString why;
    // The message is collected locally so it can be wrapped with the path.
    QByteArray data = pictureData(format, size, draw, &why);
    if (data.isEmpty()) {
        setError(
            error,
            QStringLiteral("cannot write %1: %2").arg(path, why.isEmpty() ? QStringLiteral("empty picture") : why));
        return false;
    }
    if (!saveFileAtomically(path, data, &why)) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(path, why));
        return false;
    }
    return true;
}

}  // namespace ostrel
