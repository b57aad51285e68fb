/*
 * Forwards the document's strain-fit, orientation and station-derivation calls to TheOperator and
 * to the ostrel station functions. The FitRequest overload of strainForStations clears any report
 * string and then unpacks the request into the engine's positional arguments. The long-argument
 * overload only packs its parameters into a FitRequest and delegates to the first, so both paths
 * clear the report in the same way. The orientation and operateInStation wrappers pass their
 * arguments straight through.
 */
#include "document/EngineBridge.h"

#include "stationfiles/DisplacementDerivations.h"

namespace ostrel::bridge {

Strain strainForStations(const TheOperator& engine, const std::vector<AdequateStation>& stations,
                         const ParMD& parameters, const FitRequest& request) {
    // Clearing first means a report from an earlier fit never survives a call whose engine run
    // writes nothing; a null report pointer skips the clear.
    if (request.report) request.report->clear();
    // An engaged grid goes to the engine as a pointer to the value held in the request, and an
    // empty one as null.
    return engine.strainForStations(stations, parameters, request.weighted, request.alpha,
                                    Pair{request.point1, request.point2}, request.dimension, request.datum,
                                    request.minError, request.writeReport, request.report,
                                    request.grid ? &*request.grid : nullptr, request.status);
}

Strain strainForStations(const TheOperator& engine, const std::vector<AdequateStation>& stations,
                         const ParMD& parameters, bool weighted, double alpha, double p1, double p2, int dimension,
                         double datum, double minError, bool writeReport, std::string* report,
                         const std::optional<GridScale>& grid, FitStatus* status) {
    // Designated initializers must follow FitRequest's member order, which is why datum comes
    // before dimension here although the parameter list has them the other way round.
    return strainForStations(engine, stations, parameters,
                             FitRequest{.point1 = p1,
                                        .point2 = p2,
                                        .datum = datum,
                                        .dimension = dimension,
                                        .weighted = weighted,
                                        .alpha = alpha,
                                        .minError = minError,
                                        .writeReport = writeReport,
                                        .report = report,
                                        .grid = grid,
                                        .status = status});
}

Axis poleForStrike(double strike, double dip) { return TheOperator::poleForStrike(strike, dip); }
Vec3 projectCoordinates(const Vec3& v, const Axis& axis) { return TheOperator::projectCoordinates(v, axis); }
Vec3 toReference(const Vec3& v, const Axis& axis) { return TheOperator::toReference(v, axis); }
Vec3 toNED(const Vec3& v, const Axis& axis) { return TheOperator::toNED(v, axis); }
Vec3 dirCosOfLine(double trend, double plunge) { return TheOperator::dirCosOfLineWithTrend(trend, plunge); }
Axis lineFromDirCos(const Vec3& c) { return TheOperator::lineFromDirCos(c); }

void operateInStation(Station& s, int stationsFormat, const std::string& coordinatesFormat) {
    // The ostrel:: qualification makes the call reach the outer namespace's function; unqualified,
    // lookup would find this wrapper first and recurse.
    ostrel::operateInStation(s, stationsFormat, coordinatesFormat);
}

void operateInStation(Station& s, std::string_view key, int stationsFormat, const std::string& coordinatesFormat) {
    ostrel::operateInStation(s, key, stationsFormat, coordinatesFormat);
}

}  // namespace ostrel::bridge
