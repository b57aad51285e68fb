// Geographic <-> UTM / UPS conversion of TheOperator. Constants and series coefficients are those
// of WGS 84 (a = 6378137 m, e^2 = 0.006694379988634892); the series coefficients are evaluated in
// double precision from e^2 once and written out, so that results do not depend on the compiler's
// evaluation order.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TheOperator.h"

namespace ostrel {
namespace {

constexpr double kA = 6378137.0;
constexpr double kE2 = 0.006694379988634892;
constexpr double kE = 0.08181919083341568;
constexpr double kEp2 = 0.006739496740749636;
constexpr double kAOneMinusE2 = 6335439.327302428;
constexpr double kRectifyingRadius = 6367449.145963225;
constexpr double kK0 = 0.9996;
constexpr double kFalseEasting = 500000.0;
constexpr double kFalseNorthingSouth = 10000000.0;
constexpr double kTwoAK0Polar = 12679736.356;  // 2 a k0 with k0 = 0.994
constexpr double kPolarFalseOrigin = 2000000.0;
constexpr double kOnePlusE = 1.0818191908334156;
constexpr double kOneMinusE = 0.9181808091665843;

double polarConstant() {
    // sqrt((1+e)^(1+e) (1-e)^(1-e)), Snyder eq. 21-33 denominator.
    return std::sqrt(std::pow(kOnePlusE, kOnePlusE) * std::pow(kOneMinusE, kOneMinusE));
}

// Polar stereographic distance from the pole for latitude phi (radians, towards the pole).
double polarRho(double phi) {
    const double s = std::sin(phi);
    const double t = std::sqrt(((1 - s) / (1 + s)) * std::pow((1 + kE * s) / (1 - kE * s), kE));
    return kTwoAK0Polar * t / polarConstant();
}

// Latitude (radians) from the polar stereographic distance rho, by the series of Snyder eq. 3-5
// refined with the fixed-point iteration of eq. 7-9.
double polarLatitude(double rho) {
    const double pi = TheOperator::pai;
    const double t = rho * polarConstant() / kTwoAK0Polar;
    const double chi = pi / 2 - 2 * std::atan(t);
    double phi = chi + 0.0033565514681222312 * std::sin(2 * chi) + 6.571872707829303e-6 * std::sin(4 * chi) +
                 1.764564337507487e-8 * std::sin(6 * chi) + 5.3284784399558646e-11 * std::sin(8 * chi);
    // The iteration converges in a handful of steps; the cap only guards against NaN input.
    for (int i = 0; i < 100; ++i) {
        const double s = std::sin(phi);
        const double next = pi / 2 - 2 * std::atan(t * std::pow((1 - kE * s) / (1 + kE * s), 0.04090959541670784));
        const bool done = std::fabs(next - phi) <= 1e-14;
        phi = next;
        if (done) break;
    }
    return phi;
}

// Truncation towards zero, saturating far outside the globe: a mistyped coordinate in a station
// file must give a meaningless zone, not an undefined conversion. NaN gives 0.
int truncateToInt(double value) {
    constexpr double limit = 1e9;
    if (std::isnan(value)) return 0;
    if (value > limit) return static_cast<int>(limit);
    if (value < -limit) return static_cast<int>(-limit);
    return static_cast<int>(value);
}

}  // namespace

ZoneTriple TheOperator::zoneForLongitude(double longitude, double latitude) {
    const int z = truncateToInt((longitude + 180.0) / 6.0);
    double band = (latitude + 80.0) * 0.125;
    band = band >= 0 ? band + 0.5 : band - 0.5;
    ZoneTriple zone;
    zone.zoneLong = z + 1;
    zone.zoneLat = truncateToInt(band);
    zone.lambda0 = (6.0 * z - 180.0 + 3.0) * pai / 180.0;
    return zone;
}

double TheOperator::lambda0ForZoneLong(int zoneLong, int /*zoneLat*/) {
    return (6.0 * (zoneLong - 1) - 180.0 + 3.0) * pai / 180.0;
}

Pair TheOperator::utmForLongitude(double longitude, double latitude, int /*zoneLong*/, int zoneLat, double lambda0) {
    const double phi = latitude * pai / 180.0;
    const double lambda = longitude * pai / 180.0;
    // The latitude zone, not the point, chooses the projection and the hemisphere, exactly as in
    // llForEasting: every point of a data set is then projected alike and converts back. Deciding
    // per point would put a 10000 km jump into data that cross the equator and would send southern
    // points of a zone centred between 4 S and the equator (and polar points near the 80 S and 84 N
    // edges) to the wrong latitude on the way back.
    const double band = 8.0 * zoneLat - 80.0;
    if (band > 84.0) {
        const double rho = polarRho(phi);
        return {kPolarFalseOrigin + rho * std::sin(lambda - lambda0),
                kPolarFalseOrigin - rho * std::cos(lambda - lambda0)};
    }
    if (band < -80.0) {
        const double rho = polarRho(-phi);
        return {kPolarFalseOrigin - rho * std::sin(lambda0 - lambda),
                kPolarFalseOrigin + rho * std::cos(lambda0 - lambda)};
    }
    // Snyder eqs. 8-9 to 8-11 with eqs. 4-20 (N), 3-21 (M).
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi), tanPhi = std::tan(phi);
    const double T = tanPhi * tanPhi;
    const double C = kEp2 * cosPhi * cosPhi;
    // The longitude difference is taken the short way round, so that a network across the
    // antimeridian projects as one piece.
    const double A = std::remainder(lambda - lambda0, 2 * pai) * cosPhi;
    const double N = kA / std::sqrt(1 - kE2 * sinPhi * sinPhi);
    const double M = kA * (0.9983242984531728 * phi - 0.0025146070599518957 * std::sin(2 * phi) +
                           2.639046593146935e-6 * std::sin(4 * phi) - 3.4180460842883174e-9 * std::sin(6 * phi));
    const double A2 = A * A, A3 = A2 * A, A4 = A3 * A, A5 = A4 * A, A6 = A5 * A;
    const double easting =
        kK0 * N * (A + (1 - T + C) * A3 / 6 + (5 - 18 * T + T * T + 72 * C - 0.3908908109634789) * A5 / 120) +
        kFalseEasting;
    double northing = kK0 * (M + N * tanPhi *
                                     (A2 / 2 + (5 - T + 9 * C + 4 * C * C) * A4 / 24 +
                                      (61 - 58 * T + T * T + 600 * C - 2.22403392444738) * A6 / 720));
    if (band < 0) northing += kFalseNorthingSouth;
    return {easting, northing};
}

Pair TheOperator::llForEasting(double easting, double northing, int /*zoneLong*/, int zoneLat, double lambda0) {
    const double band = 8.0 * zoneLat - 80.0;
    if (band > 84.0 || band < -80.0) {
        const double x = northing - kPolarFalseOrigin;
        const double y = easting - kPolarFalseOrigin;
        const double phi = polarLatitude(std::sqrt(x * x + y * y));
        if (band > 84.0) return {(lambda0 + std::atan2(y, -x)) * 180.0 / pai, phi * 180.0 / pai};
        return {(lambda0 - std::atan2(-y, x)) * 180.0 / pai, -phi * 180.0 / pai};
    }
    // Snyder eqs. 8-17 to 8-25 with the footpoint latitude of eqs. 3-24 to 3-26.
    const double nPrime = band < 0 ? northing - kFalseNorthingSouth : northing;
    const double mu = (nPrime / kK0) / kRectifyingRadius;
    const double phi1 = mu + 0.002518826583821976 * std::sin(2 * mu) + 3.7009490339493e-6 * std::sin(4 * mu) +
                        7.447813762459128e-9 * std::sin(6 * mu) + 1.7035993223210404e-11 * std::sin(8 * mu);
    const double sin1 = std::sin(phi1), cos1 = std::cos(phi1), tan1 = std::tan(phi1);
    const double T1 = tan1 * tan1;
    const double C1 = kEp2 * cos1 * cos1;
    const double w = 1 - kE2 * sin1 * sin1;
    const double N1 = kA / std::sqrt(w);
    const double R1 = kAOneMinusE2 / std::pow(w, 1.5);
    const double D = (easting - kFalseEasting) / (kK0 * N1);
    const double D2 = D * D, D3 = D2 * D, D4 = D3 * D, D5 = D4 * D, D6 = D5 * D;
    const double lambda =
        lambda0 + (D - (1 + 2 * T1 + C1) * D3 / 6 +
                   (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 0.05391597392599709 + 24 * T1 * T1) * D5 / 120) /
                      cos1;
    const double phi =
        phi1 -
        (N1 * tan1 / R1) * (D2 / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 0.06065547066674673) * D4 / 24 +
                            (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 1.6983531786689083 - 3 * C1 * C1) * D6 / 720);
    return {lambda * 180.0 / pai, phi * 180.0 / pai};
}

double TheOperator::printedLongitude(double degrees) {
    if (!std::isfinite(degrees) || (degrees > -180.0 && degrees <= 180.0)) return degrees;
    const double r = std::remainder(degrees, 360.0);  // in [-180, 180]
    return r == -180.0 ? 180.0 : r;
}

ZoneTriple TheOperator::avUtmZoneOfStations(const std::vector<Station>& stations, const char* frame) {
    const bool initial = std::string_view(frame) != "f";
    std::optional<double> min1, max1, min2, max2;
    auto widen = [](std::optional<double>& lo, std::optional<double>& hi, const std::optional<double>& v) {
        if (!v) return;
        if (!lo || *v < *lo) lo = *v;
        if (!hi || *v > *hi) hi = *v;
    };
    std::vector<double> longitudes;
    for (const Station& s : stations) {
        const std::optional<double> longitude = initial ? s.x1i() : s.x1f();
        widen(min1, max1, longitude);
        widen(min2, max2, initial ? s.x2i() : s.x2f());
        if (longitude && std::isfinite(*longitude)) longitudes.push_back(*longitude);
    }
    if (!min1 || !max1 || !min2 || !max2) return zoneForLongitude(0, 0);
    return zoneForLongitude(centralLongitude(longitudes).value_or((*min1 + *max1) / 2), (*min2 + *max2) / 2);
}

std::optional<double> TheOperator::centralLongitude(std::vector<double> longitudes) {
    if (longitudes.empty()) return std::nullopt;
    // Longitudes on the circle, in [-180, 180); the widest gap between neighbours is where the
    // network is not, and the centre of the rest is the centre of the network.
    for (double& l : longitudes) {
        l = std::remainder(l, 360.0);
        if (l >= 180.0) l -= 360.0;
    }
    std::sort(longitudes.begin(), longitudes.end());
    double widestGap = longitudes.front() + 360.0 - longitudes.back();
    double west = longitudes.front(), east = longitudes.back();
    for (std::size_t k = 1; k < longitudes.size(); ++k) {
        if (longitudes[k] - longitudes[k - 1] > widestGap) {
            widestGap = longitudes[k] - longitudes[k - 1];
            west = longitudes[k];
            east = longitudes[k - 1] + 360.0;
        }
    }
    // Without a crossing this is the centre of the plain bounding box, as it always was.
    double centre = (west + east) / 2;
    if (centre >= 180.0) centre -= 360.0;
    return centre;
}

std::optional<std::string> TheOperator::tooWideForOneZone(const std::vector<Station>& stations, const char* frame) {
    const bool initial = std::string_view(frame) != "f";
    const ZoneTriple zone = avUtmZoneOfStations(stations, frame);
    double farthest = 0;
    const Station* where = nullptr;
    for (const Station& s : stations) {
        const std::optional<double> lon = initial ? s.x1i() : s.x1f(), lat = initial ? s.x2i() : s.x2f();
        if (!lon || !lat || !std::isfinite(*lon) || !std::isfinite(*lat)) continue;
        // Angular distance from the central meridian: sin b = cos(latitude) sin(longitude difference).
        const double b =
            std::asin(std::min(1.0, std::fabs(std::cos(*lat * pai / 180.0) *
                                              std::sin(std::remainder(*lon * pai / 180.0 - zone.lambda0, 2 * pai))))) *
            180.0 / pai;
        if (b > farthest) {
            farthest = b;
            where = &s;
        }
    }
    if (farthest <= kWidestFromCentralMeridian) return std::nullopt;
    char text[400];
    std::snprintf(text, sizeof text,
                  "the stations are too wide apart for one UTM zone: station \"%s\" lies %.0f km from the central "
                  "meridian of zone %d (at most %.0f km, where the projection stretches distances by 3.5%%, "
                  "are taken); compute strain for smaller regions",
                  where->stationName().c_str(), farthest * pai / 180.0 * 6371.0, zone.zoneLong,
                  kWidestFromCentralMeridian * pai / 180.0 * 6371.0);
    return std::string(text);
}

ZoneTriple TheOperator::zoneForSignedUtmZone(int utmZone) {
    ZoneTriple zone;
    zone.zoneLong = utmZone < 0 ? -utmZone : utmZone;
    zone.zoneLat = utmZone >= 0 ? 15 : 6;
    zone.lambda0 = lambda0ForZoneLong(zone.zoneLong, zone.zoneLat);
    return zone;
}

}  // namespace ostrel
