#pragma once
// The two status fields under the plot: their default texts (what is drawn, which slice, which
// cells) and the coordinate read-outs of a click and of a measuring drag, to the character.

#include <QPointF>
#include <QString>

#include <string>
#include <vector>

#include "records/AdequateStation.h"

namespace ostrel {

class MyDocument;
struct PickOutcome;

struct StatusTexts {
    QString lower;
    QString upper;
};

// "Hold MB1 and drag to see coordinates." (or, after a strain-at-point pick, what the pick gave)
// and, when cells are shown, their description.
QString lowerFieldString(const MyDocument& doc);
// What a strain-at-point pick gave, in words: the estimate made, where and from which stations, or
// why there is none and what to change in the Strain at a Point panel.
QString pickOutcomeText(const PickOutcome& outcome);
// The slice, the colouring quantity of the cells and the glyph parts shown.
QString upperFieldString(const MyDocument& doc);

// The name of the first nearest plotted station to the real point (x2, x1) when it lies within three
// line widths (3 / sqrt(zoom) drawing units), else the empty string.
std::string codeOfStationAtPoint(const std::vector<AdequateStation>& stations, const QPointF& x2x1, double scalePlot,
                                 double zoomFactor);

// The read-out of a click at the real point P (x2, x1) with `stationName` the station there (may be
// empty). `utmLl` receives the geographic conversion when one is made.
StatusTexts clickTexts(const MyDocument& doc, const QPointF& p, const std::string& stationName,
                       QPointF* utmLl = nullptr);
// The read-out of a measuring drag from P1 to P2 (real points (x2, x1)): both points, the distance
// and the azimuth of P2 seen from P1.
StatusTexts measureTexts(const MyDocument& doc, const QPointF& p1, const QPointF& p2, const std::string& stationName,
                         QPointF* utmLl = nullptr);
// The azimuth of P2 seen from P1 (real points (x2, x1)) in degrees, 0 to 360, clockwise from the
// first axis.
double azimuthDegrees(const QPointF& p1, const QPointF& p2);

}  // namespace ostrel
