#pragma once
// What every velocity-table fuzz target asks of a read: a refusal has a reason and no stations;
// accepted stations are named, on the globe, with finite velocities. Aborts otherwise.

#include <cmath>
#include <cstdlib>

#include "gis/StationInput.h"

namespace ostrel::fuzz {

// True when the read was accepted (and its stations hold up).
inline bool checkVelocityRead(const StationsReadResult& read) {
    if (!read.okayToRead) {
        if (read.reason.empty() || !read.readStations.empty()) std::abort();
        return false;
    }
    for (const Station& s : read.readStations) {
        if (!s.x1i() || !s.x2i() || !(*s.x1i() > -180 && *s.x1i() <= 180) || !(std::fabs(*s.x2i()) <= 90) || !s.u1() ||
            !s.u2() || !std::isfinite(*s.u1()) || !std::isfinite(*s.u2()) || s.stationName().empty())
            std::abort();
    }
    return true;
}

}  // namespace ostrel::fuzz
