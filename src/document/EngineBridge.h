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

// One least-squares strain fit; `report` receives the calculation report when asked for.
Strain strainForStations(const TheOperator& engine, const std::vector<AdequateStation>& stations, const ParMD& parameters, bool weighted,
                         double alpha, double p1, double p2, int dimension, double datum,
                         double minError, bool writeReport, std::string* report,
                         const std::optional<GridScale>& grid = std::nullopt, FitStatus* status = nullptr);

Axis poleForStrike(double strike, double dip);
Vec3 projectCoordinates(const Vec3& v, const Axis& axis);
Vec3 toReference(const Vec3& v, const Axis& axis);
Vec3 toNED(const Vec3& v, const Axis& axis);
Vec3 dirCosOfLine(double trend, double plunge);
Axis lineFromDirCos(const Vec3& c);

// Completes a station's derived quantities (all of them, or those that depend on `key`).
void operateInStation(Station& s, int stationsFormat, const std::string& coordinatesFormat);
void operateInStation(Station& s, std::string_view key, int stationsFormat,
                      const std::string& coordinatesFormat);

}  // namespace ostrel::bridge
