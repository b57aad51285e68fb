#pragma once
// The KML export of a document: what its plot shows, for geographic and UTM data in a horizontal
// view, handed to the KML writer with the plot's own cell colours.

#include <QString>

#include <optional>

#include "kml/KmlDocument.h"

namespace ostrel {

class MyDocument;
struct PlotSettings;

// The writer's input for the document as it stands; `path` becomes the document's name and
// `scalePlot` (plot units per metre) sets the length of the strain ticks.
KmlInput kmlInputForDocument(const MyDocument& doc, const QString& path, double scalePlot);
// The same with other appearance settings than the document's (the document is left as it is).
KmlInput kmlInputForDocument(const MyDocument& doc, const QString& path, double scalePlot, const PlotSettings& plot);

// Brings the document's derived state up to date (asking the plot to redraw when anything ran),
// then writes the KML text to `path` atomically. False with `error` when the document cannot be
// exported (its coordinates are neither "LL" nor "UTM", or the view is not horizontal) or the file
// cannot be written; the message names the file.
bool saveKML(MyDocument& doc, const QString& path, double scalePlot, QString* error);
// The same drawn with the given appearance settings instead of the document's.
bool saveKML(MyDocument& doc, const QString& path, double scalePlot, const PlotSettings& plot, QString* error);

// The two halves of saveKML, so that the text can be made and written on another thread: the
// writer's input (a copy of what it shows) once the document is up to date, or nothing with
// `error` when it cannot be exported; `plot` null means the document's own settings.
std::optional<KmlInput> kmlExportInput(MyDocument& doc, const QString& path, double scalePlot, const PlotSettings* plot,
                                       QString* error);
// The KML text of `input` written to `path` atomically; false with `error` naming the file.
bool writeKmlFile(const KmlInput& input, const QString& path, QString* error);

}  // namespace ostrel
