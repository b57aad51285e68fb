/*
 * Fills in a station's missing displacement quantities, in place, from the ones its format
 * supplies. The two operateInStation overloads choose which derivations run and in what order: one
 * by station format after reading, the other by the key of an edited field. Each derivation feeds
 * the next, because later steps read fields that earlier ones set. Geographic data pass through
 * TheOperator's UTM projection in the zone of the station's own initial position, and those steps
 * record their zone and last coordinate pair in the optional UtmScratch.
 */
#include "DisplacementDerivations.h"

#include <cmath>

namespace ostrel {
namespace {

// Degrees per radian: a radian angle times this gives degrees, and a degree angle divided by it
// gives radians.
constexpr double radian = TheOperator::radian;

bool isFinite(const Pair& p) { return std::isfinite(p.first) && std::isfinite(p.second); }

// Projects a geographic position into the zone triple `zone`.
Pair project(double longitude, double latitude, const ZoneTriple& zone) {
    return TheOperator::utmForLongitude(longitude, latitude, zone.zoneLong, zone.zoneLat, zone.lambda0);
}

void recordZone(UtmScratch* scratch, const ZoneTriple& zone) {
    if (scratch) scratch->avUtmZone = zone;
}
void recordPair(UtmScratch* scratch, const Pair& pair) {
    if (scratch) scratch->utmLl = pair;
}

// Magnitude must come first, because the plunge is computed from the magnitude stored by the step
// before it.
void deriveAzimuthPlungeMagnitude(Station& s) {
    computeMagnitudeOfStation(s);
    computeAzimuthOfStation(s);
    computePlungeOfStation(s);
}

bool isPositionKey(std::string_view key) {
    return key == "x1i" || key == "x2i" || key == "x3i" || key == "x1f" || key == "x2f" || key == "x3f";
}

bool suppliesFinalPosition(int stationsFormat) { return stationsFormat == 2 || stationsFormat == 3; }

}  // namespace

void computeMagnitudeOfStation(Station& s) {
    if (!s.u1() || !s.u2()) return;
    const double u3 = s.u3().value_or(0.0);
    // Example: u1 = 3, u2 = 4 and no u3 give a magnitude of 5.
    s.setMagnitude(std::sqrt(u3 * u3 + *s.u1() * *s.u1() + *s.u2() * *s.u2()));
}

void computeAzimuthOfStation(Station& s) {
    if (!s.u1() || !s.u2()) return;
    const double u1 = *s.u1();
    const double u2 = *s.u2();
    double a;
    // atan gives an angle in (-90, 90). A southward u2 adds 180, and a remaining negative angle
    // wraps into [0, 360). Example: u1 = -1, u2 = 1 gives -45, then 315; u1 = 1, u2 = -1 gives
    // -45, then 135.
    if (u2 != 0) {
        a = std::atan(u1 / u2) * radian;
        if (u2 < 0) a += 180;
        if (a < 0) a += 360;
        if (a >= 360) a -= 360;
    } else {
        // Due east or due west; u1 = 0 also lands on 90.
        a = u1 < 0 ? 270 : 90;
    }
    s.setAzimuth(a);
}

void computePlungeOfStation(Station& s) {
    if (!s.u3() || !s.magnitude()) return;
    const double m = *s.magnitude();
    // Example: u3 = -3 and magnitude 5 give r = -0.6 and a plunge of +36.87, positive because the
    // displacement points down.
    const double r = m == 0 ? 0.0 : *s.u3() / m;
    s.setPlunge(-std::asin(r) * radian);
}

void computeDisplFromAzPlMag(Station& s) {
    if (!s.azimuth() || !s.magnitude()) return;
    const double a = *s.azimuth() / radian;
    const double m = *s.magnitude();
    // Without a plunge, only the horizontal components are set, from the full magnitude, and u3
    // keeps its old value.
    if (!s.plunge()) {
        s.setU1(std::sin(a) * m);
        s.setU2(std::cos(a) * m);
        return;
    }
    // The reset is stored in the station, so the caller sees a plunge of 0 afterwards.
    if (std::isnan(*s.plunge()) || std::fabs(*s.plunge()) > 90) s.setPlunge(0.0);
    const double p = *s.plunge() / radian;
    s.setU3(-std::sin(p) * m);
    s.setU1(std::sin(a) * std::cos(p) * m);
    s.setU2(std::cos(a) * std::cos(p) * m);
}

void computeFinalFromInitAndDispl(Station& s, std::string_view coordinatesFormat, UtmScratch* scratch) {
    if (coordinatesFormat != "LL") {
        if (s.x1i() && s.u1()) s.setX1f(*s.x1i() + *s.u1());
        if (s.x2i() && s.u2()) s.setX2f(*s.x2i() + *s.u2());
    } else if (s.x1i() && s.x2i()) {
        // The final position is converted back through the zone of the initial one, so both ends
        // share one projection. The scratch's utmLl first holds the projected initial pair, then
        // the geographic final pair, even a non-finite one.
        const ZoneTriple zone = TheOperator::zoneForLongitude(*s.x1i(), *s.x2i());
        recordZone(scratch, zone);
        const Pair initial = project(*s.x1i(), *s.x2i(), zone);
        recordPair(scratch, initial);
        if (s.u1() && s.u2()) {
            const Pair final = TheOperator::llForEasting(initial.first + *s.u1(), initial.second + *s.u2(),
                                                         zone.zoneLong, zone.zoneLat, zone.lambda0);
            recordPair(scratch, final);
            // Positions the projection cannot handle (beyond the poles) give no final position
            // rather than a non-number.
            if (isFinite(final)) {
                s.setX1f(final.first);
                s.setX2f(final.second);
            }
        }
    }
    if (s.x3i() && s.u3()) s.setX3f(*s.x3i() + *s.u3());
}

void computeDisplFromInitAndFinal(Station& s, std::string_view coordinatesFormat, UtmScratch* scratch) {
    if (coordinatesFormat != "LL") {
        if (s.x1i() && s.x1f()) s.setU1(*s.x1f() - *s.x1i());
        if (s.x2i() && s.x2f()) s.setU2(*s.x2f() - *s.x2i());
    } else if (s.x1i() && s.x2i() && s.x1f() && s.x2f()) {
        // Both positions in the zone of the initial one, so the difference is in metres.
        const ZoneTriple zone = TheOperator::zoneForLongitude(*s.x1i(), *s.x2i());
        recordZone(scratch, zone);
        const Pair initial = project(*s.x1i(), *s.x2i(), zone);
        const Pair final = project(*s.x1f(), *s.x2f(), zone);
        recordPair(scratch, final);
        if (isFinite(initial) && isFinite(final)) {
            s.setU1(final.first - initial.first);
            s.setU2(final.second - initial.second);
        }
    }
    if (s.x3i() && s.x3f()) s.setU3(*s.x3f() - *s.x3i());
}

void operateInStation(Station& s, int stationsFormat, std::string_view coordinatesFormat, UtmScratch* scratch) {
    // Formats 0 and 1 derive the displacement from azimuth, plunge and magnitude; 2 and 3 from
    // positions; 4 to 9 only the final position. Formats outside 0 to 9 derive nothing. Azimuth,
    // plunge and magnitude are re-derived for all formats except 0 and 1.
    if (stationsFormat == 0 || stationsFormat == 1) {
        computeDisplFromAzPlMag(s);
        computeFinalFromInitAndDispl(s, coordinatesFormat, scratch);
    } else if (stationsFormat == 2 || stationsFormat == 3) {
        computeDisplFromInitAndFinal(s, coordinatesFormat, scratch);
    } else if (stationsFormat >= 4 && stationsFormat <= 9) {
        computeFinalFromInitAndDispl(s, coordinatesFormat, scratch);
    }
    if (stationsFormat >= 2 && stationsFormat <= 9) deriveAzimuthPlungeMagnitude(s);
}

void operateInStation(Station& s, std::string_view keyPath, int stationsFormat, std::string_view coordinatesFormat,
                      UtmScratch* scratch) {
    if (isPositionKey(keyPath)) {
        // Where the format supplies the displacement (all but the C formats), an edited initial
        // position moves the final position and keeps the displacement the user gave; where it
        // supplies the final position, or a final position was edited, the displacement follows.
        const bool initialEdited = keyPath == "x1i" || keyPath == "x2i" || keyPath == "x3i";
        // An edited initial position leaves the displacement as it is, so azimuth, plunge and
        // magnitude need no update and the function returns early.
        if (initialEdited && !suppliesFinalPosition(stationsFormat)) {
            computeFinalFromInitAndDispl(s, coordinatesFormat, scratch);
            return;
        }
        computeDisplFromInitAndFinal(s, coordinatesFormat, scratch);
        deriveAzimuthPlungeMagnitude(s);
    } else if (keyPath == "u1" || keyPath == "u2" || keyPath == "u3") {
        computeFinalFromInitAndDispl(s, coordinatesFormat, scratch);
        deriveAzimuthPlungeMagnitude(s);
    } else if (keyPath == "azimuth" || keyPath == "plunge" || keyPath == "magnitude") {
        computeDisplFromAzPlMag(s);
        computeFinalFromInitAndDispl(s, coordinatesFormat, scratch);
    }
}

}  // namespace ostrel
