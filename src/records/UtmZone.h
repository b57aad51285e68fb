#pragma once
// The signed UTM zone numbers every reader, writer and setting accepts.

namespace ostrel {

// Zones 1 to 60 north of the equator; the same negated south of it.
constexpr int kUtmZoneCount = 60;

constexpr bool isSignedUtmZone(int zone) { return zone != 0 && zone >= -kUtmZoneCount && zone <= kUtmZoneCount; }

}  // namespace ostrel
