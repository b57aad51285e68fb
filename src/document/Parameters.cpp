/*
 * Converts each method's settings struct to and from a flat list of doubles in a fixed field
 * order, so that panels and saved documents can carry it by position. Booleans are written as 0 or
 * 1 and read back as true for any non-zero value. Each fromList starts from a default-constructed
 * struct and reads every element through guards, so a missing, non-finite or out-of-range element
 * keeps that field's default instead of failing.
 */
#include "document/Parameters.h"

#include <cmath>
#include <limits>

namespace ostrel {

namespace {
// Element `i` of a list read from a saved document; a missing or non-finite one reads as `fallback`.
double at(const std::vector<double>& list, std::size_t i, double fallback) {
    return i < list.size() && std::isfinite(list[i]) ? list[i] : fallback;
}

// A whole number from `lowest` up to `highest`; anything else (a damaged or hand-edited document)
// reads as `fallback` rather than overflowing the conversion to int.
int countAt(const std::vector<double>& list, std::size_t i, int fallback, int lowest = 0,
            int highest = std::numeric_limits<int>::max()) {
    const double x = at(list, i, fallback);
    // Example: 6.7 passes the range check and truncates to 6, while -1 or 1e12 lies outside lowest
    // to highest and reads as fallback; NaN has already become fallback inside at().
    return x >= lowest && x <= highest ? int(x) : fallback;
}
}  // namespace

std::vector<double> ParamStrainAtPoint::toList() const {
    return {double(method),    double(neighbours),    distance,
            double(keepPoint), double(replacePoints), double(writeReport)};
}

ParamStrainAtPoint ParamStrainAtPoint::fromList(const std::vector<double>& l) {
    // d only supplies the default that each field falls back to; p is then filled one field at a
    // time.
    ParamStrainAtPoint d;
    ParamStrainAtPoint p;
    // Only codes 0 and 1 are accepted, so any other saved method code reverts to the default,
    // nearest neighbours.
    p.method = countAt(l, 0, d.method, 0, 1);
    // At least one neighbour is required; a zero or negative count keeps the default of 6.
    p.neighbours = countAt(l, 1, d.neighbours, 1);
    p.distance = at(l, 2, d.distance);
    p.keepPoint = at(l, 3, d.keepPoint) != 0;
    p.replacePoints = at(l, 4, d.replacePoints) != 0;
    p.writeReport = at(l, 5, d.writeReport) != 0;
    return p;
}

std::vector<double> ParamDelaunay::toList() const {
    return {double(excludeDistorted), minAngle, double(outlineByMouse), double(reuseOutline)};
}

ParamDelaunay ParamDelaunay::fromList(const std::vector<double>& l) {
    ParamDelaunay d;
    ParamDelaunay p;
    p.excludeDistorted = at(l, 0, d.excludeDistorted) != 0;
    p.minAngle = at(l, 1, d.minAngle);
    p.outlineByMouse = at(l, 2, d.outlineByMouse) != 0;
    p.reuseOutline = at(l, 3, d.reuseOutline) != 0;
    return p;
}

std::vector<double> ParamNearestNeighbor::toList() const {
    return {spacing, double(neighbours), maxDistance, double(outlineByMouse), double(reuseOutline)};
}

ParamNearestNeighbor ParamNearestNeighbor::fromList(const std::vector<double>& l) {
    ParamNearestNeighbor d;
    ParamNearestNeighbor p;
    p.spacing = at(l, 0, d.spacing);
    p.neighbours = countAt(l, 1, d.neighbours, 1);
    p.maxDistance = at(l, 2, d.maxDistance);
    p.outlineByMouse = at(l, 3, d.outlineByMouse) != 0;
    p.reuseOutline = at(l, 4, d.reuseOutline) != 0;
    return p;
}

std::vector<double> ParamDistWeighted::toList() const {
    return {spacing, alpha, double(outlineByMouse), double(reuseOutline)};
}

ParamDistWeighted ParamDistWeighted::fromList(const std::vector<double>& l) {
    ParamDistWeighted d;
    ParamDistWeighted p;
    p.spacing = at(l, 0, d.spacing);
    p.alpha = at(l, 1, d.alpha);
    p.outlineByMouse = at(l, 2, d.outlineByMouse) != 0;
    p.reuseOutline = at(l, 3, d.reuseOutline) != 0;
    return p;
}

}  // namespace ostrel
