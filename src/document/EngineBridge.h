#pragma once
// The few engine and station-derivation calls the document makes, gathered in one place so that
// the drivers read the same whatever the engine's argument types are.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/Parameters.h"
#include "engine/TheOperator.h"
#include "records/AdequateStation.h"
#include "records/Station.h"
#include "records/Strain.h"

namespace ostrel::bridge {

using Axis = ostrel::Axis;  // trend, plunge in degrees
using Vec3 = ostrel::Vector3;

// Where and how one least-squares strain fit is made. The point, the datum, the dimension and the
// minimum error have no default: a request that leaves one out draws a compiler warning. The fit
// is unweighted and asks for no report, grid or status unless they are given.
struct FitRequest {
    double point1, point2;  // where the result is reported (x1, x2), and the centre of the weights
    double datum;           // the third coordinate of that point
    int dimension;          // 2 or 3
    bool weighted = false;  // each station weighted by exp(-D²/(2 alpha²)), D its distance from the point
    double alpha = 0;
    double minError;           // errors of zero or less become this
    bool writeReport = false;  // with `report`: the calculation report, into *report
    std::string* report = nullptr;
    std::optional<GridScale> grid = std::nullopt;  // grid displacements of geographic stations
    FitStatus* status = nullptr;                   // why a fit has no result, and its condition
};

// One least-squares strain fit; `request.report` is cleared, and receives the calculation report
// when asked for.
Strain strainForStations(const TheOperator& engine, const std::vector<AdequateStation>& stations,
                         const ParMD& parameters, const FitRequest& request);

Axis poleForStrike(double strike, double dip);
Vec3 projectCoordinates(const Vec3& v, const Axis& axis);
Vec3 toReference(const Vec3& v, const Axis& axis);
Vec3 toNED(const Vec3& v, const Axis& axis);
Vec3 dirCosOfLine(double trend, double plunge);
Axis lineFromDirCos(const Vec3& c);

// Completes a station's derived quantities (all of them, or those that depend on `key`).
void operateInStation(Station& s, int stationsFormat, const std::string& coordinatesFormat);
void operateInStation(Station& s, std::string_view key, int stationsFormat, const std::string& coordinatesFormat);

}  // namespace ostrel::bridge
