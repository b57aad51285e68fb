#pragma once
// Pictures of the plot (or of the scale bar) as PDF, Encapsulated PostScript, SVG or PNG. Each format
// replays the same drawing function on its own paint device, at one drawing unit per point (per
// pixel for PNG), and the file is written atomically.

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace ostrel {

enum class PictureFormat { Pdf, Eps, Svg, Png };

// The format named by a file's extension (case-insensitive), or nothing for another extension.
std::optional<PictureFormat> pictureFormatForPath(const QString& path);

using DrawFunction = std::function<void(QPainter&)>;

// The picture's bytes, or an empty array with `error` set when rendering fails.
QByteArray pictureData(PictureFormat format, const QSizeF& size, const DrawFunction& draw, QString* error = nullptr);

// Renders and writes the picture; on failure returns false with a message naming the file.
bool writePicture(const QString& path, PictureFormat format, const QSizeF& size, const DrawFunction& draw,
                  QString* error = nullptr);

}  // namespace ostrel
