#pragma once
// The computation frame's axes against the map's. Stations are read with x1 easting-like and x2
// northing-like, as the map's horizontal and vertical; the frame the plot and the computations
// work in has them the other way round: x1 northing-like, x2 easting-like. These two functions
// are where that swap is written.

namespace ostrel {

// A point of the map: easting-like, northing-like.
struct MapPoint {
    double horizontal = 0, vertical = 0;
};

// A point of the computation frame.
struct FramePoint {
    double x1 = 0, x2 = 0;
};

constexpr MapPoint mapPointOf(double x1, double x2) { return {x2, x1}; }
constexpr MapPoint mapPointOf(const FramePoint& p) { return {p.x2, p.x1}; }
constexpr FramePoint framePointOf(double horizontal, double vertical) { return {vertical, horizontal}; }

}  // namespace ostrel
