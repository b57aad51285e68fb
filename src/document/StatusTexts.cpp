// The two status fields under the plot: their default texts (what is drawn), the read-out of a
// click and the measurement of a drag, and the name of the station at a point.

#include <cmath>

#include "document/MyDocument.h"
#include "records/NumberText.h"

namespace ostrel {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The degree sign that follows each geographic coordinate.
const char* const kDeg = "\u00B0";

}  // namespace

// Starts from the drag hint and its two tabs, and returns only that hint while no kind of cells is
// chosen, no cells exist or the cells are hidden. Otherwise it appends the method's name and
// parameters, and any non-empty coordinatesFormat_ labels the distances in km.
QString MyDocument::lowerFieldString() const {
    QString out = QStringLiteral("Hold MB1 and drag to see coordinates.\t\t");
    if (kindOfCells_ == 0 || cells_.empty() || !plot_.showCells) return out;
    const bool km = !coordinatesFormat_.empty();
    switch (KindOfCells(kindOfCells_)) {
    case KindOfCells::Delaunay:
        out += QStringLiteral("Delaunay. ");
        // The minimum angle is shown only when distorted triangles are excluded, the only case in
        // which the triangulation is given it.
        if (paramDelaunay_.excludeDistorted) out += text(cformat("Minimum angle = %.2f", paramDelaunay_.minAngle));
        break;
    case KindOfCells::GridNearestNeighbor:
        out += QStringLiteral("Nearest Neighbor. ");
        out += text(cformat(km ? "Grid spacing (km) = %.2f. " : "Grid spacing = %.2f. ", paramNearestNeighbor_.spacing));
        out += text(cformat("Neighbors = %d. ", paramNearestNeighbor_.neighbours));
        out += text(cformat(km ? "Max. distance (km) = %.2f. " : "Max. distance = %.2f. ",
                            paramNearestNeighbor_.maxDistance));
        break;
    case KindOfCells::GridDistanceWeighted:
        out += QStringLiteral("Distance Weighted. ");
        out += text(cformat(km ? "Grid spacing (km) = %.2f. " : "Grid spacing = %.2f. ", paramDistWeighted_.spacing));
        // The neighbour count shown here is the number of adequate stations, not a parameter.
        out += text(cformat("Neighbors = %d. ", int(adeqStations_.size())));
        out += text(cformat(km ? "Alpha (km) = %.2f. " : "Alpha = %.2f. ", paramDistWeighted_.alpha));
        break;
    case KindOfCells::None: break;
    }
    return out;
}

// In 3D the text first names the section being drawn: an arbitrary slice by point and orientation,
// the surface that follows the topography, or an axis-aligned slice with its fixed coordinate. The
// strain part follows only once strain is computed.
QString MyDocument::upperFieldString() const {
    QString out;
    if (dimension_ == 3) {
        if (altSlice_) {
            // The slice point in real coordinates, from its fractions of the stations' ranges.
            out += text(cformat("X = %.2f. Y = %.2f. Z = %.2f. ", arrayLim_[2] + xSlice_ * arrayLim_[5],
                                arrayLim_[3] + ySlice_ * arrayLim_[6], arrayLim_[4] + zSlice_ * arrayLim_[7]));
            out += text(cformat("Strike = %.2f. Dip = %.2f. ", strikeSlice_, dipSlice_));
        } else if (slice3D_ == "avgZ") {
            out += QStringLiteral("x1-x2 surface. x3 fits stations topography ");
        } else {
            // Any slice3D_ other than "XZ" or "YZ" is reported as the x1-x2 slice.
            out += slice3D_ == "XZ"   ? QStringLiteral("x1-x3 Slice. x2 = ")
                   : slice3D_ == "YZ" ? QStringLiteral("x2-x3 Slice. x1 = ")
                                      : QStringLiteral("x1-x2 Slice. x3 = ");
            // datum3D_ is a fraction of the range arrayLim_[1] above arrayLim_[0]: with 100, 50
            // and 0.4 the text reads "120.00. ".
            out += text(cformat("%.2f. ", arrayLim_[0] + datum3D_ * arrayLim_[1]));
        }
    }
    if (!strainComputed_) return out;
    const bool cellsShown = kindOfCells_ != 0 && !cells_.empty() && plot_.showCells;
    static const char* const quantities[] = {
        "Gridded extension. ",          "Gridded extension err. ",  "Gridded shortening. ",
        "Gridded shortening err. ",     "Gridded max. shear strain. ", "Gridded max. shear strain err. ",
        "Gridded dilatation. ",         "Gridded dilat. err. ",     "Gridded rotation. ",
        "Gridded rot. err. "};
    // colorOfCells picks the gridded quantity by its position in the table, so 7 gives "Gridded
    // dilatation. ". Values outside 1 to 10, such as 0, add no name.
    if (cellsShown && plot_.colorOfCells >= 1 && plot_.colorOfCells <= 10)
        out += QString::fromLatin1(quantities[plot_.colorOfCells - 1]);
    // The glyph names are listed only when at least one kind of result is both switched on and
    // non-empty. A kind that is switched on but has no results does not count.
    const bool shown = (plot_.showBestFit && (!bestFitForAll_.empty() || !bestFitForSelected_.empty())) ||
                       (plot_.showStrainAtPoints && !strainAtPoints_.empty()) ||
                       (plot_.showStrainAtStations && !strainAtStations_.empty()) || cellsShown;
    if (!shown) return out;
    // For a 3D computation only the stereonet switch is reported. In 2D each switched-on glyph is
    // named, in this fixed order.
    if (computationDimension() == 3) {
        if (plot_.showStereonets) out += QStringLiteral("Stereonets. ");
    } else {
        if (plot_.showExtensionAxes) out += QStringLiteral("Extension axes. ");
        if (plot_.showShorteningAxes) out += QStringLiteral("Shortening axes. ");
        if (plot_.showMaxShearStrain) out += QStringLiteral("Max. shear strain planes. ");
        if (plot_.showRotationArcs) out += QStringLiteral("Rotation arcs. ");
        if (plot_.showEllipses) out += QStringLiteral("Ellipses. ");
    }
    return out;
}

// Takes x2 before x1. It scans the stations that have both plot positions for the least
// straight-line distance in frame units. That distance is turned into drawing units by scalePlot
// and accepted only up to 3/sqrt(zoomFactor). Example: zoomFactor 4 allows 1.5, so at scalePlot
// 100 a station 0.01 away (1.0) is named, while one 0.02 away (2.0) gives an empty string.
std::string MyDocument::codeOfStationAtPoint(double x2, double x1, double zoomFactor, double scalePlot) const {
    const AdequateStation* best = nullptr;
    double bestDistance = 0;
    for (const AdequateStation& s : adeqStations_) {
        if (!s.x1fp() || !s.x2fp()) continue;
        const double d = std::sqrt((x2 - *s.x2fp()) * (x2 - *s.x2fp()) + (x1 - *s.x1fp()) * (x1 - *s.x1fp()));
        if (!best || d < bestDistance) {  // the first of equally near stations wins
            best = &s;
            bestDistance = d;
        }
    }
    if (!best || bestDistance * scalePlot > 3 / std::sqrt(zoomFactor)) return {};
    return best->stationName();
}

int MyDocument::signedAvUtmZone() const {
    // A zoneLat below 10 negates the longitude zone: zoneLong 33 gives -33 with zoneLat 5, and 33
    // with zoneLat 12.
    return avUtmZone_.zoneLat < 10 ? -avUtmZone_.zoneLong : avUtmZone_.zoneLong;
}

// Builds the click read-out. With at least one station, the "LL" format and a horizontal view, the
// lower field shows the point in degrees and the upper one shows the projected point, the signed
// zone and the station count. Otherwise the coordinates appear unconverted, and the upper field
// holds only the count, or stays empty when there are no stations.
StatusTexts MyDocument::pointReadOut(double x2, double x1, const std::string& stationName) const {
    const int n = int(adeqStations_.size());
    StatusTexts t;
    if (n >= 1 && coordinatesFormat_ == "LL" && isHorizontal()) {
        const Pair ll = TheOperator::llForEasting(x2, x1, avUtmZone_.zoneLong, avUtmZone_.zoneLat, avUtmZone_.lambda0);
        t.lower = text(cformat("P1 = %.2f%s, %.2f%s", ll.first, kDeg, ll.second, kDeg));
        t.upper = text(cformat("P1 = %.2f, %.2f  UTM zone = %i.     Stations = %i", x2, x1, signedAvUtmZone(), n));
    } else {
        t.lower = text(cformat("P1 = %.2f, %.2f", x2, x1));
        if (n > 0) t.upper = text(cformat("Stations = %i", n));
    }
    if (!stationName.empty()) t.lower += QStringLiteral("  Station: ") + text(stationName);
    return t;
}

// Builds the drag read-out from P1 to P2. Distance and azimuth are computed once, from the
// coordinates as given, before any conversion to degrees.
StatusTexts MyDocument::measurementReadOut(double p1x2, double p1x1, double p2x2, double p2x1,
                                           const std::string& stationName) const {
    const int n = int(adeqStations_.size());
    const double dE = p2x2 - p1x2, dN = p2x1 - p1x1;
    double distance = std::sqrt(dE * dE + dN * dN);
    // The azimuth of P2 seen from P1, clockwise from north in [0, 360).
    double angle = std::atan(dE / dN) * TheOperator::radian;
    // atan only covers -90 to 90, so a P2 south of P1 is moved into the southern half and negative
    // angles wrap. dE=-1, dN=1 gives -45, then 315. dE=1, dN=-1 gives -45+180 = 135. dN=0 with
    // dE<0 gives atan(-inf) = -90, then 270.
    if (p2x1 < p1x1) angle += 180;
    if (angle < 0) angle += 360;
    StatusTexts t;
    // With no stations or no coordinate format the units are left unnamed. Any format divides the
    // distance by 1000 and labels it in km.
    if (n < 1 || coordinatesFormat_.empty()) {
        t.lower = text(cformat("P1 = %.2f, %.2f  P2 = %.2f, %.2f  Dist. = %.2f  Angle = %.2f", p1x2, p1x1, p2x2,
                               p2x1, distance, angle));
        t.upper = text(cformat("Stations = %i", n));
    } else {
        distance /= 1000;
        if (coordinatesFormat_ == "LL") {
            if (isHorizontal()) {
                // The upper field is built before the points are overwritten, so it keeps the
                // projected coordinates while the lower field gets the converted ones.
                t.upper = text(cformat("P1 = %.2f, %.2f  P2 = %.2f, %.2f  UTM zone = %i.     Stations = %i", p1x2,
                                       p1x1, p2x2, p2x1, signedAvUtmZone(), n));
                const ZoneTriple& z = avUtmZone_;
                const Pair a = TheOperator::llForEasting(p1x2, p1x1, z.zoneLong, z.zoneLat, z.lambda0);
                const Pair b = TheOperator::llForEasting(p2x2, p2x1, z.zoneLong, z.zoneLat, z.lambda0);
                p1x2 = a.first;
                p1x1 = a.second;
                p2x2 = b.first;
                p2x1 = b.second;
            }
            t.lower = text(cformat("P1 = %.2f%s, %.2f%s  P2 = %.2f%s, %.2f%s  Dist. (km) = %.2f  Angle = %.2f", p1x2,
                                   kDeg, p1x1, kDeg, p2x2, kDeg, p2x1, kDeg, distance, angle));
        } else {
            t.lower = text(cformat("P1 = %.2f, %.2f  P2 = %.2f, %.2f  Dist. (km) = %.2f  Angle = %.2f", p1x2, p1x1,
                                   p2x2, p2x1, distance, angle));
            // Only the "UTM" format reports the station count here; other formats leave the upper
            // field empty.
            if (coordinatesFormat_ == "UTM") t.upper = text(cformat("Stations = %i", n));
        }
    }
    if (!stationName.empty()) t.lower += QStringLiteral("  Station: ") + text(stationName);
    return t;
}

}  // namespace ostrel
