#include "StrainTicks.h"

#include <algorithm>
#include <cmath>

#include "KmlText.h"
#include "engine/TheOperator.h"
#include "records/NumberText.h"

namespace ostrel {
namespace {

struct Zone {
    int zoneLong, zoneLat;
    double lambda0;
};

// Zone numbers arrive as doubles and are used truncated, as integers.
Zone zoneOf(double utmZone1, double utmZone2, double lambda0) {
    auto truncated = [](double v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1000.0, 1000.0)) : 0; };
    return {truncated(utmZone1), truncated(utmZone2), lambda0};
}

// A placemark with one straight segment of half length `half` (plot units) at azimuth `azimuth`
// (degrees clockwise from north) through the strain's location. Empty when an end point cannot be
// placed on the globe (a non-finite location, angle or length), since "nan" is no coordinate.
std::string segment(const Strain& strain, const Zone& zone, const std::string& description, const char* style,
                    double azimuth, double half, double scaleReal) {
    const double e = strain.x2, n = strain.x1;
    const double dE = std::sin(azimuth / TheOperator::radian) * half * scaleReal;
    const double dN = std::cos(azimuth / TheOperator::radian) * half * scaleReal;
    const Pair a = TheOperator::llForEasting(e + dE, n + dN, zone.zoneLong, zone.zoneLat, zone.lambda0);
    const Pair b = TheOperator::llForEasting(e - dE, n - dN, zone.zoneLong, zone.zoneLat, zone.lambda0);
    if (!kmltext::isFinite(a) || !kmltext::isFinite(b)) return {};
    std::string text = "\t\t<Placemark>\n\t\t\t<description>" + description + "</description>\n";
    text += cformat(
        "\t\t\t<styleUrl>%s</styleUrl>\n\t\t\t<LineString>\n\t\t\t\t<tessellate>1</tessellate>\n"
        "\t\t\t\t<coordinates>\n",
        style);
    text += kmltext::coordinateLine(a);
    text += kmltext::coordinateLine(b);
    text += "\t\t\t\t</coordinates>\n\t\t\t</LineString>\n\t\t</Placemark>\n";
    return text;
}

// A grid trend as an azimuth from true north.
double trueAzimuth(double trend, double convergence) {
    if (convergence == 0) return trend;
    double a = trend - convergence;
    if (a < 0) a += 360;
    if (a >= 360) a -= 360;
    return a;
}

}  // namespace

std::string extTickString(const Strain& strain, double utmZone1, double utmZone2, double lambda0,
                          const std::string& heading, double scaleReal, double scalePASP, double basicTickLength,
                          double convergence) {
    const std::string description =
        heading + cformat(
                      "Extension magnitude = %.4e; Extension error = %.4e; Orientation = %.2f; "
                      "Orientation error = %.2f",
                      strain.emax, strain.emaxErr, trueAzimuth(strain.trendEmax, convergence), strain.trendEmaxErr);
    const char* style = std::fabs(strain.emax) > strain.emaxErr ? "#extN" : "#extNT";
    const double half = std::max(0.0, 1 + scalePASP * strain.emax) * basicTickLength / 2;
    return segment(strain, zoneOf(utmZone1, utmZone2, lambda0), description, style, strain.trendEmax, half, scaleReal);
}

std::string shTickString(const Strain& strain, double utmZone1, double utmZone2, double lambda0,
                         const std::string& heading, double scaleReal, double scalePASP, double basicTickLength,
                         double convergence) {
    const std::string description =
        heading + cformat(
                      "Shortening magnitude = %.4e; Shortening error = %.4e; Orientation = %.2f; "
                      "Orientation error = %.2f",
                      strain.emin, strain.eminErr, trueAzimuth(strain.trendEmin, convergence), strain.trendEminErr);
    const char* style = std::fabs(strain.emin) > strain.eminErr ? "#shN" : "#shNT";
    // A shortening is negative, so its tick is shorter than the basic length, down to nothing.
    const double half = std::max(0.0, 1 + scalePASP * strain.emin) * basicTickLength / 2;
    return segment(strain, zoneOf(utmZone1, utmZone2, lambda0), description, style, strain.trendEmin, half, scaleReal);
}

std::string maxShTickString(const Strain& strain, double utmZone1, double utmZone2, double lambda0,
                            const std::string& heading, double scaleReal, double scalePASP, double basicTickLength,
                            double convergence) {
    const Zone zone = zoneOf(utmZone1, utmZone2, lambda0);
    const bool significant = std::fabs(strain.maxSh) > strain.maxShErr;
    // Unlike the extension and shortening ticks, the planes' length is not clamped at zero.
    const double half = (1 + scalePASP * strain.maxSh) * basicTickLength / 2;

    double right = strain.trendEmax + strain.maxShOr;
    if (right >= 360) right -= 360;
    double left = strain.trendEmax - strain.maxShOr;
    if (left < 0) left += 360;

    std::string text =
        segment(strain, zone,
                heading + cformat("RL shear plane: Shear magnitude = %.4e; Shear error = %.4e; Orientation = %.2f",
                                  strain.maxSh, strain.maxShErr, trueAzimuth(right, convergence)),
                significant ? "#rlN" : "#rlNT", right, half, scaleReal);
    text += segment(strain, zone,
                    heading + cformat("LL shear plane: Shear magnitude = %.4e; Shear error = %.4e; Orientation = %.2f",
                                      strain.maxSh, strain.maxShErr, trueAzimuth(left, convergence)),
                    significant ? "#llN" : "#llNT", left, half, scaleReal);
    return text;
}

}  // namespace ostrel
