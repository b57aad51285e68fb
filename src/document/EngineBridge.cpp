#include "document/EngineBridge.h"

#include <cmath>

#include "engine/TheOperator.h"
#include "stationfiles/DisplacementDerivations.h"

namespace ostrel::bridge {

Strain strainForStations(const std::vector<Station>&, const ParMD&, bool, double, double, double,
                         int, double, double, bool, std::string* report) {
    if (report) report->clear();
    return Strain{};
}

Axis poleForStrike(double strike, double dip) {
    double t = strike - 90;
    if (t < 0) t += 360;
    return {t, 90 - dip};
}

namespace {
struct Trig {
    double sT, cT, sP, cP;
    explicit Trig(const Axis& a) {
        const double t = a[0] / TheOperator::radian, p = a[1] / TheOperator::radian;
        sT = std::sin(t); cT = std::cos(t); sP = std::sin(p); cP = std::cos(p);
    }
};
}  // namespace

Vec3 projectCoordinates(const Vec3& v, const Axis& axis) {
    const Trig g(axis);
    const double a = v[0], b = v[1], c = v[2];
    return {g.cP * c + g.sP * g.sT * a + g.sP * g.cT * b, g.cT * a - g.sT * b,
            g.cP * g.sT * a + g.cP * g.cT * b - g.sP * c};
}

Vec3 toReference(const Vec3& v, const Axis& axis) {
    const Trig g(axis);
    const double a = v[0], b = v[1], c = v[2];
    return {g.sT * g.sP * a + g.cT * b + g.sT * g.cP * c, g.cT * g.sP * a - g.sT * b + g.cT * g.cP * c,
            g.cP * a - g.sP * c};
}

Vec3 toNED(const Vec3& v, const Axis& axis) {
    const Trig g(axis);
    const double a = v[0], b = v[1], c = v[2];
    return {g.cT * g.sP * a - g.sT * b + g.cT * g.cP * c, g.sT * g.sP * a + g.cT * b + g.sT * g.cP * c,
            g.sP * c - g.cP * a};
}

Vec3 dirCosOfLine(double trend, double plunge) {
    const double t = trend / TheOperator::radian, p = plunge / TheOperator::radian;
    return {std::cos(t) * std::cos(p), std::sin(t) * std::cos(p), std::sin(p)};
}

Axis lineFromDirCos(const Vec3& in) {
    Vec3 c = in;
    for (double& x : c) {
        if (std::fabs(x) < 1e-5) x = 0;
        if (std::fabs(x) > 1) x = x > 0 ? 1 : -1;
    }
    double trend;
    if (c[0] != 0) {
        trend = std::atan(c[1] / c[0]) * TheOperator::radian;
        if (c[0] < 0) trend += 180;
    } else {
        trend = c[1] >= 0 ? 90 : 270;
    }
    double plunge = std::asin(c[2]) * TheOperator::radian;
    if (plunge < 0) {
        trend += 180;
        plunge = -plunge;
    }
    if (trend < 0) trend += 360;
    if (trend >= 360) trend -= 360;
    return {trend, plunge};
}

void operateInStation(Station& s, int stationsFormat, const std::string& coordinatesFormat) {
    ostrel::operateInStation(s, stationsFormat, coordinatesFormat);
}

void operateInStation(Station& s, std::string_view key, int stationsFormat,
                      const std::string& coordinatesFormat) {
    ostrel::operateInStation(s, key, stationsFormat, coordinatesFormat);
}

}  // namespace ostrel::bridge
