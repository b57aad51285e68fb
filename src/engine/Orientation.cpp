// Lines, planes and frame changes between the stations' axes and the frame of a viewing axis.

#include <cmath>

#include "engine/TheOperator.h"

namespace ostrel {
namespace {

// The frame matrix of an axis (trend T, plunge P): rows (sP sT, sP cT, cP), (cT, -sT, 0),
// (cP sT, cP cT, -sP). It is orthogonal, so its transpose carries frame values back.
std::array<std::array<double, 3>, 3> frameMatrix(const Axis& axis) {
    const double t = axis[0] / TheOperator::radian, p = axis[1] / TheOperator::radian;
    const double sT = std::sin(t), cT = std::cos(t), sP = std::sin(p), cP = std::cos(p);
    return {{{sP * sT, sP * cT, cP}, {cT, -sT, 0.0}, {cP * sT, cP * cT, -sP}}};
}

}  // namespace

Vector3 TheOperator::dirCosOfLineWithTrend(double trend, double plunge) {
    const double t = trend / radian, p = plunge / radian;
    return {std::cos(t) * std::cos(p), std::sin(t) * std::cos(p), std::sin(p)};
}

Axis TheOperator::lineFromDirCos(const Vector3& cosines) {
    Vector3 c = cosines;
    for (double& x : c) {
        // Rounding noise around 0 and just beyond ±1 would otherwise swing the trend or make
        // arcsin undefined.
        if (std::fabs(x) < 1e-5) x = 0.0;
        if (std::fabs(x) > 1.0) x = x > 0 ? 1.0 : -1.0;
    }
    double trend;
    if (c[0] != 0.0) {
        trend = std::atan(c[1] / c[0]) * radian;
        if (c[0] < 0.0) trend += 180.0;
    } else {
        trend = c[1] >= 0.0 ? 90.0 : 270.0;
    }
    double plunge = std::asin(c[2]) * radian;
    if (plunge < 0.0) {
        trend += 180.0;
        plunge = -plunge;
    }
    if (trend < 0.0) trend += 360.0;
    if (trend >= 360.0) trend -= 360.0;
    return {trend, plunge};
}

Axis TheOperator::poleForStrike(double strike, double dip) {
    double trend = strike - 90.0;
    if (trend < 0.0) trend += 360.0;
    return {trend, 90.0 - dip};
}

Vector3 TheOperator::projectCoordinates(const Vector3& v, const Axis& axis) {
    const auto A = frameMatrix(axis);
    Vector3 r{};
    for (int i = 0; i < 3; ++i) r[i] = A[i][0] * v[0] + A[i][1] * v[1] + A[i][2] * v[2];
    return r;
}

Vector3 TheOperator::toReference(const Vector3& v, const Axis& axis) {
    const auto A = frameMatrix(axis);
    Vector3 r{};
    for (int i = 0; i < 3; ++i) r[i] = A[0][i] * v[0] + A[1][i] * v[1] + A[2][i] * v[2];
    return r;
}

Vector3 TheOperator::toNED(const Vector3& v, const Axis& axis) {
    const Vector3 r = toReference(v, axis);
    return {r[1], r[0], -r[2]};
}

Tensor9 TheOperator::tensorToReference(const Tensor9& t, const Axis& axis) {
    const auto A = frameMatrix(axis);
    Tensor9 r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) sum += A[k][i] * t[3 * k + l] * A[l][j];
            r[3 * i + j] = sum;
        }
    }
    return r;
}

}  // namespace ostrel
