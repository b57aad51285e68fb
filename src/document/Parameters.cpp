#include "document/Parameters.h"

namespace ostrel {

namespace {
double at(const std::vector<double>& list, std::size_t i, double fallback) {
    return i < list.size() ? list[i] : fallback;
}
}  // namespace

std::vector<double> ParamStrainAtPoint::toList() const {
    return {double(method), double(neighbours), distance, double(keepPoint), double(replacePoints),
            double(writeReport)};
}

ParamStrainAtPoint ParamStrainAtPoint::fromList(const std::vector<double>& l) {
    ParamStrainAtPoint d;
    ParamStrainAtPoint p;
    p.method = int(at(l, 0, d.method));
    p.neighbours = int(at(l, 1, d.neighbours));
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
    p.neighbours = int(at(l, 1, d.neighbours));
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
