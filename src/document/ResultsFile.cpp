// The strain results file: every result as one tab-separated row, located and oriented in the
// stations' own axes (longitude and latitude for geographic data).

#include <cmath>

#include "document/MyDocument.h"
#include "document/SaveFile.h"
#include "records/FrameAxes.h"
#include "records/NumberText.h"

namespace ostrel {

Strain MyDocument::toReference(const Strain& s, const bridge::Axis& axis) const {
    Strain c;
    if (data_.dimension == 2) {
        // The stations' axes are the map's: x1 easting-like, x2 northing-like.
        const MapPoint m = mapPointOf(s.x1, s.x2);
        c.x1 = m.horizontal;
        c.x2 = m.vertical;
        c.trendEmax = s.trendEmax;
        c.trendEmin = s.trendEmin;
        c.rotAxisT = s.rotAxisT;
        c.rotAxisP = s.rotAxisP;
        c.rotation = s.rotation;
        return c;
    }
    const bridge::Vec3 x = bridge::toReference({s.x1, s.x2, s.x3}, axis);
    c.x1 = x[0];
    c.x2 = x[1];
    c.x3 = x[2];
    auto carry = [&](double trend, double plunge, double& outTrend, double& outPlunge) {
        const bridge::Axis line = bridge::lineFromDirCos(bridge::toNED(bridge::dirCosOfLine(trend, plunge), axis));
        outTrend = line[0];
        outPlunge = line[1];
    };
    carry(s.trendEmax, s.plungeEmax, c.trendEmax, c.plungeEmax);
    carry(s.trendEint, s.plungeEint, c.trendEint, c.plungeEint);
    carry(s.trendEmin, s.plungeEmin, c.trendEmin, c.plungeEmin);
    const auto [rot, rotation] = TheOperator::rotationToReference(s.rotAxisT, s.rotAxisP, s.rotation, axis);
    c.rotAxisT = rot[0];
    c.rotAxisP = rot[1];
    c.rotation = rotation;
    return c;
}

std::string MyDocument::positionText(double p1, double p2, double z) const {
    Strain at;
    at.x1 = p1;
    at.x2 = p2;
    at.x3 = z;
    // Located as the results file locates a row: carried back from the view into the stations' axes.
    const Strain c = toReference(at, poleOfSlice());
    const std::string height = data_.dimension == 3 ? cformat(", x3 = %.4f", c.x3) : std::string();
    if (data_.coordinatesFormat == "LL") {
        const ZoneTriple& zone = derived_.avUtmZone;
        const Pair ll = TheOperator::llForEasting(c.x1, c.x2, zone.zoneLong, zone.zoneLat, zone.lambda0);
        return cformat("longitude = %.4f\u00B0, latitude = %.4f\u00B0", TheOperator::printedLongitude(ll.first),
                       ll.second) +
               height;
    }
    if (data_.coordinatesFormat == "UTM") return cformat("easting = %.2f m, northing = %.2f m", c.x1, c.x2) + height;
    return cformat("x1 = %.4f, x2 = %.4f", c.x1, c.x2) + height;
}

QString MyDocument::strainResultsText() { return QString::fromStdString(strainResultsUtf8()); }

std::string MyDocument::strainResultsUtf8() {
    std::string text;
    produceStrainResults([&](std::string_view piece) {
        text += piece;
        return true;
    });
    return text;
}

bool MyDocument::produceStrainResults(const std::function<bool(std::string_view)>& sink) {
    if (bringUpToDate()) emit plotNeedsRedraw();
    // The text goes out in pieces of about a megabyte, so a file of millions of rows is never
    // held whole in memory.
    constexpr std::size_t kPiece = 1 << 20;
    std::string text;
    text.reserve(kPiece + 512);
    bool ok = true;
    auto flush = [&] {
        if (ok && !text.empty()) ok = sink(text);
        text.clear();
    };
    const bool threeD = data_.dimension == 3 && !settings_.f3DAs2D;
    text = data_.dimension == 2 ? "2D Strain\n\n" : threeD ? "3D Strain\n\n" : "3D Data but 2D Strain\n\n";
    const char* header =
        threeD ? "x\ty\tz\temax\ttrend\tplunge\teint\ttrend\tplunge\temin\ttrend\tplunge\tmaxShear\tmaxShearOr\tdilatio"
                 "n\trotation\ttrend\tplunge\n"
               : "x\ty\temax\ttrend\temin\ttrend\tmaxShear\tmaxShearOr\tdilation\trotation\ttrend\tplunge\n";
    const bridge::Axis axis = poleOfSlice();
    const bool ll = data_.coordinatesFormat == "LL";
    const bool earth = onEarth();
    if (ll)
        derived_.avUtmZone =
            TheOperator::avUtmZoneOfStations(data_.stations, settings_.referenceFrame == "f" ? "f" : "i");

    auto row = [&](const Strain& s, bool bestFit) {
        Strain c = toReference(s, axis);
        double x = c.x1, y = c.x2;
        if (earth) {
            // Trends computed in the grid become azimuths from true north at the row's location.
            const double convergence = convergenceAtGridPoint(x, y);
            auto turn = [&](double& trend, double plunge) {
                if (std::fabs(plunge) >= 90.0 - 1e-9) return;  // a vertical line has no azimuth
                trend -= convergence;
                if (trend < 0) trend += 360.0;
                if (trend >= 360.0) trend -= 360.0;
            };
            turn(c.trendEmax, threeD ? c.plungeEmax : 0.0);
            turn(c.trendEint, threeD ? c.plungeEint : 0.0);
            turn(c.trendEmin, threeD ? c.plungeEmin : 0.0);
            turn(c.rotAxisT, c.rotAxisP);
        }
        if (ll) {
            derived_.utmLl = TheOperator::llForEasting(x, y, derived_.avUtmZone.zoneLong, derived_.avUtmZone.zoneLat,
                                                       derived_.avUtmZone.lambda0);
            x = TheOperator::printedLongitude(derived_.utmLl.first);
            y = derived_.utmLl.second;
        }
        // The row as "%.4f" positions, "%.4e" strains and rotation, "%.2f" angles, tab-separated,
        // written without printf: results files hold hundreds of thousands of rows.
        auto position = [&](double v) { appendFixed(text, v, 4), text += '\t'; };
        auto value = [&](double v) { appendScientific(text, v, 4), text += '\t'; };
        auto angle = [&](double v) { appendFixed(text, v, 2), text += '\t'; };
        position(x), position(y);
        if (threeD) {
            position(c.x3);
            value(s.emax), angle(c.trendEmax), angle(c.plungeEmax);
            value(s.eint), angle(c.trendEint), angle(c.plungeEint);
            value(s.emin), angle(c.trendEmin), angle(c.plungeEmin);
        } else {
            value(s.emax), angle(c.trendEmax);
            value(s.emin), angle(c.trendEmin);
        }
        value(s.maxSh), angle(s.maxShOr);
        value(s.dilation), value(c.rotation);
        angle(c.rotAxisT), angle(c.rotAxisP);
        text.back() = '\n';
        if (bestFit) text += '\n';
        if (text.size() >= kPiece) flush();
    };

    if (!results_.bestFitForAll.empty()) {
        text += "Best fit for all:\n\n";
        text += header;
        row(results_.bestFitForAll.front(), true);
    }
    if (!results_.bestFitForSelected.empty()) {
        text += "Best fit for selected:\n\n";
        text += header;
        row(results_.bestFitForSelected.front(), true);
    }
    if (!results_.strainAtPoints.empty() || !results_.strainAtStations.empty()) {
        text += "Strain at points and stations:\n\n";
        text += header;
        for (const Strain& s : results_.strainAtPoints) row(s, false);
        for (const Strain& s : results_.strainAtStations) row(s, false);
        text += "\n";
    }
    if (!results_.cells.empty()) {
        text += "Strain in cells:\n\n";
        text += header;
        const PlotSettings significance = withErrorScaling(view_.plot);
        for (const Cell& cell : results_.cells) {
            if (!cell.strain) continue;
            if (view_.plot.insignificantResults == 2 && significance.isInsignificant(&*cell.strain)) continue;
            row(*cell.strain, false);
        }
        text += "\n";
    }
    flush();
    return ok;
}

bool MyDocument::writeStrainToText(const QString& path, QString* error) {
    // A failed write is reported, so that nobody takes a missing file for a written one; until
    // the last piece is written the destination keeps its old contents.
    QString reason;
    const bool written = saveFileAtomically(
        path,
        [&](const PieceWriter& write) {
            return produceStrainResults(
                [&](std::string_view piece) { return write(QByteArrayView(piece.data(), qsizetype(piece.size()))); });
        },
        &reason);
    if (!written && error) *error = QStringLiteral("%1: %2").arg(path, reason);
    return written;
}

}  // namespace ostrel
