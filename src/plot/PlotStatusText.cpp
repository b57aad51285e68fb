/*
 * Builds the wording of the two status fields under the plot, reading the document without
 * changing it. `lowerFieldString` and `upperFieldString` give the resting texts: the last
 * strain-at-point pick or a hint, the cell description, the slice and the glyph parts shown.
 * `pickOutcomeText` turns a `PickOutcome` into one sentence per kind of result. `clickTexts` and
 * `measureTexts` format the coordinate read-outs of a click and of a drag, and
 * `codeOfStationAtPoint` finds the station name that those read-outs can append. Every text is
 * built as a UTF-8 `std::string` with `cformat` and converted to `QString` once at the end.
 */
#include "plot/PlotStatusText.h"

#include <cmath>
#include <limits>

#include "document/MyDocument.h"
#include "document/StrainJob.h"
#include "engine/TheOperator.h"
#include "records/FrameAxes.h"
#include "records/NumberText.h"

namespace ostrel {

namespace {

// The degree sign as UTF-8, placed after each geographic value in the read-outs.
const char* const kDegree = "\u00B0";

// The length is passed explicitly, so the whole string is converted as UTF-8 without relying on a
// terminating zero.
QString text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// An index past the end reads 0.0, so a short parameter list prints zeros rather than reading out
// of bounds; for example element({2.5}, 2) is 0.0.
double element(const std::vector<double>& list, std::size_t i) { return i < list.size() ? list[i] : 0.0; }

// The zone of the read-outs: negative in the southern hemisphere (latitude bands below 10).
int readOutZone(const MyDocument& doc) {
    const ZoneTriple& z = doc.avUtmZone();
    // For example zoneLat 5 and zoneLong 33 read as zone -33; zoneLat 12 reads as 33.
    return z.zoneLat < 10 ? -z.zoneLong : z.zoneLong;
}

// Converts an easting/northing point to (printed longitude, latitude) using the document's average
// UTM zone and its central meridian.
QPointF geographic(const MyDocument& doc, const QPointF& p) {
    const ZoneTriple& z = doc.avUtmZone();
    const Pair ll = TheOperator::llForEasting(p.x(), p.y(), z.zoneLong, z.zoneLat, z.lambda0);
    return {TheOperator::printedLongitude(ll.first), ll.second};
}

// Takes the text by value and returns the extended copy; an empty name leaves it unchanged.
QString withStation(QString lower, const std::string& name) {
    if (!name.empty()) lower += QStringLiteral("  Station: ") + text(name);
    return lower;
}

// Only three-dimensional data have a slice to describe; otherwise the upper field starts empty.
std::string sliceText(const MyDocument& doc) {
    if (doc.dimension() != 3) return {};
    const ParMD c = doc.parMD();
    const SliceExtent& lim = doc.sliceExtent();
    if (c.altSlice) {
        // The slice point in real coordinates: its fractions of the stations' ranges from their minima.
        return cformat("X = %.2f. Y = %.2f. Z = %.2f. ", c.xSlice * lim.range[0] + lim.min[0],
                       c.ySlice * lim.range[1] + lim.min[1], c.zSlice * lim.range[2] + lim.min[2]) +
               cformat("Strike = %.2f. Dip = %.2f. ", c.strikeSlice, c.dipSlice);
    }
    // Any `slice3D` value other than "avgZ", "XZ" and "YZ" is described as the x1-x2 slice.
    if (c.slice3D == "avgZ") return "x1-x2 surface. x3 fits stations topography ";
    const char* head = c.slice3D == "XZ"   ? "x1-x3 Slice. x2 = "
                       : c.slice3D == "YZ" ? "x2-x3 Slice. x1 = "
                                           : "x1-x2 Slice. x3 = ";
    // The datum is a fraction of the normal axis' range measured from its minimum: datum 0.5,
    // minimum 100 and range 40 print "120.00. ".
    return head + cformat("%.2f. ", c.datum3D * lim.normalRange + lim.normalMin);
}

std::string distanceText(const PickOutcome& o) {
    // The flag picks only the unit label; the value is printed unconverted.
    return cformat(o.kilometres ? "%.2f km" : "%.2f data units", o.distance);
}

// Why the stations found give no strain, for a reader who knows the geology rather than the fit.
std::string failureText(const PickOutcome& o) {
    // A failure kind not listed, or none, falls through to the generic wording below.
    switch (o.failure) {
        case FitFailure::tooFewStations:
            return cformat("too few stations carry weight there (a fit takes at least %d)", int(o.needed));
        case FitFailure::singular:
            return "they lie on a line or too close together to fix the strain";
        case FitFailure::notConverged:
            return "the principal strains could not be found";
        case FitFailure::notFinite:
            return "the numbers went out of range";
        case FitFailure::none:
            break;
    }
    return "the fit failed";
}

}  // namespace

// Each kind of outcome gives one sentence; all but TooFewUsable name the picked position in
// parentheses, and the advices name the panel where the settings live.
QString pickOutcomeText(const PickOutcome& o) {
    using Kind = PickOutcome::Kind;
    const std::string where = "(" + o.position + ")";
    const char* const panel = " in Strain > Strain at a Point\u2026";
    std::string s;
    switch (o.kind) {
        case Kind::Estimated:
            s = "Strain at point " + where + ": estimated from ";
            // With weighting, `distance` is the alpha of the weighting; otherwise it is the search
            // radius around the point.
            s += o.weighted ? cformat("all %d stations, weighted by distance with alpha = ", int(o.stations)) +
                                  distanceText(o) + "."
                            : cformat("the %d nearest stations within ", int(o.stations)) + distanceText(o) + ".";
            if (o.illConditioned) s += " The fit is ill-conditioned: its errors are large in some direction.";
            // Only a released pick tells whether the point stays on the map or how to keep it.
            if (o.released)
                s += o.kept ? " Kept on the map."
                            : std::string(" Shown only while the button is held; tick \"Keep the point\"") + panel +
                                  " to keep it.";
            break;
        case Kind::TooFewUsable:
            // The verb agrees with the count: one station gives "there is 1", three give "there
            // are 3".
            s = cformat("No strain at a point: a fit takes at least %d usable stations and there %s %d.", int(o.needed),
                        o.stations == 1 ? "is" : "are", int(o.stations));
            break;
        case Kind::TooFewNearby:
            s = "No strain at point " + where + ": ";
            // Zero stations get their own wording instead of "only 0 stations lie".
            s += o.stations == 0 ? "no station lies within " + distanceText(o)
                                 : cformat("only %d %s within ", int(o.stations),
                                           o.stations == 1 ? "station lies" : "stations lie") +
                                       distanceText(o);
            s += cformat(
                     " and the estimate takes the %d nearest. Raise \"Max. Distance to Station\" or lower "
                     "\"Number of neighbors\"",
                     int(o.needed)) +
                 panel + ".";
            break;
        case Kind::FitFailed:
            s = "No strain at point " + where +
                cformat(": the %d stations found do not determine the strain; ", int(o.stations)) + failureText(o) +
                ".";
            break;
        case Kind::BeyondTheData:
            // Here `distance` is alpha: `%g` prints the support radius in alphas, and its product
            // with alpha gives the same radius in km or data units.
            s = "No strain at point " + where +
                ": it lies beyond the data. Distance weighting estimates strain only where stations surround the "
                "point within " +
                cformat(o.kilometres ? "%g alpha (%.2f km)." : "%g alpha (%.2f data units).", kSupportRadius,
                        kSupportRadius * o.distance);
            break;
    }
    return text(s);
}

QString lowerFieldString(const MyDocument& doc) {
    // The two tabs separate the pick or hint from the cell description that may follow.
    std::string s = doc.lastPick() ? pickOutcomeText(*doc.lastPick()).toStdString() + "\t\t"
                                   : "Hold MB1 and drag to see coordinates.\t\t";
    // Cells are described only when there are some and the map shows them.
    if (doc.cells().empty() || !doc.plotSettings().showCells) return text(s);
    // A non-empty coordinates format means real coordinates, so spacings and distances are
    // labelled in km.
    const bool km = !doc.coordinatesFormat().empty();
    switch (doc.kindOfCells()) {
        case KindOfCells::Delaunay: {
            s += "Delaunay. ";
            const auto p = doc.paramDelaunay().toList();
            // The minimum angle is printed only when the first Delaunay parameter is exactly 1.
            if (element(p, 0) == 1) s += cformat("Minimum angle = %.2f", element(p, 1));
            break;
        }
        case KindOfCells::GridNearestNeighbor: {
            const auto p = doc.paramNearestNeighbor().toList();
            s += "Nearest Neighbor. ";
            s += cformat(km ? "Grid spacing (km) = %.2f. " : "Grid spacing = %.2f. ", element(p, 0));
            // The neighbour count is stored as a double and truncated for printing.
            s += cformat("Neighbors = %d. ", static_cast<int>(element(p, 1)));
            s += cformat(km ? "Max. distance (km) = %.2f. " : "Max. distance = %.2f. ", element(p, 2));
            break;
        }
        case KindOfCells::GridDistanceWeighted: {
            const auto p = doc.paramDistWeighted().toList();
            s += "Distance Weighted. ";
            s += cformat(km ? "Grid spacing (km) = %.2f. " : "Grid spacing = %.2f. ", element(p, 0));
            // For distance weighting the count printed is the number of plotted adequate stations,
            // not a value from the parameter list.
            s += cformat("Neighbors = %d. ", static_cast<int>(doc.adeqStationsForPlot().size()));
            s += cformat(km ? "Alpha (km) = %.2f. " : "Alpha = %.2f. ", element(p, 1));
            break;
        }
        case KindOfCells::None:
            break;
    }
    return text(s);
}

QString upperFieldString(const MyDocument& doc) {
    std::string s = sliceText(doc);
    // Without computed strain only the slice text is shown.
    if (!doc.strainComputed()) return text(s);
    const PlotSettings& st = doc.plotSettings();
    static const char* const quantities[10] = {"Gridded extension. ",         "Gridded extension err. ",
                                               "Gridded shortening. ",        "Gridded shortening err. ",
                                               "Gridded max. shear strain. ", "Gridded max. shear strain err. ",
                                               "Gridded dilatation. ",        "Gridded dilat. err. ",
                                               "Gridded rotation. ",          "Gridded rot. err. "};
    const bool cellsShown = !doc.cells().empty() && st.showCells;
    // `colorOfCells` 1 to 10 picks the entry at colorOfCells - 1 (3 gives "Gridded shortening. ");
    // any other value adds no quantity.
    if (cellsShown && st.colorOfCells >= 1 && st.colorOfCells <= 10) s += quantities[st.colorOfCells - 1];
    const bool bestFit = !doc.bestFitForAll().empty() || !doc.bestFitForSelected().empty();
    // The glyph parts are listed only when at least one kind of strain result, or the cells, is
    // actually drawn.
    const bool anyShown = (bestFit && st.showBestFit) || (!doc.strainAtPoints().empty() && st.showStrainAtPoints) ||
                          (!doc.strainAtStations().empty() && st.showStrainAtStations) || cellsShown;
    if (!anyShown) return text(s);
    // Three-dimensional results are drawn as stereonets only; otherwise each ticked
    // two-dimensional part is named in a fixed order.
    if (doc.computationDimension() == 3) {
        if (st.showStereonets) s += "Stereonets. ";
    } else {
        if (st.showExtensionAxes) s += "Extension axes. ";
        if (st.showShorteningAxes) s += "Shortening axes. ";
        if (st.showMaxShearStrain) s += "Max. shear strain planes. ";
        if (st.showRotationArcs) s += "Rotation arcs. ";
        if (st.showEllipses) s += "Ellipses. ";
    }
    return text(s);
}

// A linear scan skips stations lacking either coordinate; the strict comparison keeps the first of
// equally near stations.
std::string codeOfStationAtPoint(const std::vector<AdequateStation>& stations, const QPointF& x2x1, double scalePlot,
                                 double zoomFactor) {
    const AdequateStation* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const AdequateStation& s : stations) {
        if (!s.x1fp() || !s.x2fp()) continue;
        // The point's x is compared with the map's horizontal position and its y with the vertical
        // one.
        const MapPoint m = mapPointOf(*s.x1fp(), *s.x2fp());
        const double d = std::hypot(x2x1.x() - m.horizontal, x2x1.y() - m.vertical);
        if (d < bestDistance) {
            bestDistance = d;
            best = &s;
        }
    }
    // The distance in real units is scaled to drawing units and must not exceed 3 / sqrt(zoom):
    // zoom 4 allows 1.5. The negated test also rejects a NaN distance.
    if (!best || !(bestDistance * scalePlot <= 3 / std::sqrt(zoomFactor))) return {};
    return best->stationName();
}

StatusTexts clickTexts(const MyDocument& doc, const QPointF& p, const std::string& stationName, QPointF* utmLl) {
    const std::size_t n = doc.adeqStationsForPlot().size();
    StatusTexts t;
    // A geographic read-out needs at least one station, the "LL" format and a horizontal view;
    // `utmLl` is written only in that case.
    if (n >= 1 && doc.coordinatesFormat() == "LL" && doc.isHorizontal()) {
        const QPointF ll = geographic(doc, p);
        if (utmLl) *utmLl = ll;
        t.lower = text(cformat("P1 = %.2f%s, %.2f%s", ll.x(), kDegree, ll.y(), kDegree));
        t.upper = text(cformat("P1 = %.2f, %.2f  UTM zone = %i.     Stations = %i", p.x(), p.y(), readOutZone(doc),
                               static_cast<int>(n)));
    } else {
        t.lower = text(cformat("P1 = %.2f, %.2f", p.x(), p.y()));
        // With no stations the upper field stays empty.
        if (n > 0) t.upper = text(cformat("Stations = %i", static_cast<int>(n)));
    }
    t.lower = withStation(t.lower, stationName);
    return t;
}

// Measured clockwise from the northing axis: dE 1 and dN 1 give 45, dE 1 and dN -1 give -45 + 180
// = 135, and dE -1 and dN 1 give -45 + 360 = 315.
double azimuthDegrees(const QPointF& p1, const QPointF& p2) {
    const double dE = p2.x() - p1.x(), dN = p2.y() - p1.y();
    // No movement has no direction; it reads 0 rather than a quotient of zeros.
    if (dE == 0 && dN == 0) return 0.0;
    // A zero dN with non-zero dE makes the quotient infinite, so atan gives +90 or -90, which the
    // steps below turn into 90 or 270.
    double angle = std::atan(dE / dN) * 180.0 / M_PI;
    if (p2.y() < p1.y()) angle += 180.0;
    if (angle < 0) angle += 360.0;
    return angle;
}

StatusTexts measureTexts(const MyDocument& doc, const QPointF& p1In, const QPointF& p2In,
                         const std::string& stationName, QPointF* utmLl) {
    const int n = static_cast<int>(doc.adeqStationsForPlot().size());
    const std::string& format = doc.coordinatesFormat();
    QPointF p1 = p1In, p2 = p2In;
    // The distance is taken in the units of the points as given, before any geographic conversion.
    double distance = std::hypot(p2.x() - p1.x(), p2.y() - p1.y());
    // The angle is computed from the unconverted points, so it is the azimuth in plot coordinates,
    // not a geodesic bearing.
    const double angle = azimuthDegrees(p1, p2);
    StatusTexts t;
    // Without stations or a coordinates format the read-out gives the bare numbers with no unit.
    if (n < 1 || format.empty()) {
        t.lower = text(cformat("P1 = %.2f, %.2f  P2 = %.2f, %.2f  Dist. = %.2f  Angle = %.2f", p1.x(), p1.y(), p2.x(),
                               p2.y(), distance, angle));
        t.upper = text(cformat("Stations = %i", n));
    } else if (format == "LL") {
        // Real coordinates are read as metres, so dividing by 1000 gives the kilometres printed
        // below.
        distance /= 1000;
        if (doc.isHorizontal()) {
            t.upper = text(cformat("P1 = %.2f, %.2f  P2 = %.2f, %.2f  UTM zone = %i.     Stations = %i", p1.x(), p1.y(),
                                   p2.x(), p2.y(), readOutZone(doc), n));
            p1 = geographic(doc, p1);
            p2 = geographic(doc, p2);
            // `utmLl` receives the geographic position of P2, the end of the drag.
            if (utmLl) *utmLl = p2;
        }
        t.lower = text(cformat("P1 = %.2f%s, %.2f%s  P2 = %.2f%s, %.2f%s  Dist. (km) = %.2f  Angle = %.2f", p1.x(),
                               kDegree, p1.y(), kDegree, p2.x(), kDegree, p2.y(), kDegree, distance, angle));
    } else {
        distance /= 1000;
        t.lower = text(cformat("P1 = %.2f, %.2f  P2 = %.2f, %.2f  Dist. (km) = %.2f  Angle = %.2f", p1.x(), p1.y(),
                               p2.x(), p2.y(), distance, angle));
        // Only the "UTM" format adds the station count; other formats leave the upper field empty.
        if (format == "UTM") t.upper = text(cformat("Stations = %i", n));
    }
    t.lower = withStation(t.lower, stationName);
    return t;
}

}  // namespace ostrel
