#pragma once
// Every strain estimate of a document in the terms GIS and table tools use: kind, name, position
// in the data's own coordinates and in longitude and latitude, the strain oriented in the
// stations' own axes with its fit statistics (or nothing where the estimate has no result), and
// for cells their outline. The document fills it; the table, vector and raster writers read it.

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/Strain.h"
#include "records/UtmZone.h"

namespace ostrel {

enum class EstimateKind { BestFitForAll, BestFitForSelected, Point, Station, Triangle, GridCell };

// "best_fit_all", "best_fit_selected", "point", "station", "triangle", "grid_cell".
inline std::string_view estimateKindName(EstimateKind kind) {
    switch (kind) {
        case EstimateKind::BestFitForAll:
            return "best_fit_all";
        case EstimateKind::BestFitForSelected:
            return "best_fit_selected";
        case EstimateKind::Point:
            return "point";
        case EstimateKind::Station:
            return "station";
        case EstimateKind::Triangle:
            return "triangle";
        case EstimateKind::GridCell:
            return "grid_cell";
    }
    return "";
}

// A station's outlier test as the table and the layers show it: `flag` 1 when the station was
// named, 0 when it passed, absent when it was not tested; the F statistic and its probability.
struct StationOutlier {
    std::optional<double> flag, statistic, probability;
};

struct StrainEstimate {
    EstimateKind kind = EstimateKind::BestFitForAll;
    std::string name;                  // station name, point number or cell index
    std::array<double, 3> position{};  // x (east or longitude), y (north or latitude), z
    std::optional<double> lon, lat;
    std::optional<Strain> strain;  // absent: no result
    // Cells: the outline, closed implicitly, in the data's own coordinates and in longitude and
    // latitude (where the data have any).
    std::vector<std::array<double, 2>> outline, outlineLonLat;
    // Grid cells: the square in the metric frame (easting, northing, side), for rasters.
    std::optional<std::array<double, 3>> frameSquare;
    // Strain at a station after an outlier screen: the station's test (1 named, 0 not; absent
    // where it was not tested).
    StationOutlier outlier;
    // Grid cells of a comparison of methods: the strain each method gives at the cell, in the
    // order of StrainEstimates::comparedMethods (absent where it gives none); empty otherwise.
    std::vector<std::optional<Strain>> methodStrains;
};

// One station as the stations layer shows it.
struct EstimateStation {
    std::string name;
    bool active = true;
    std::array<double, 3> position{};
    std::optional<double> lon, lat;
    std::optional<double> ve, vn, vu, se, sn, su;
    StationOutlier outlier;
};

struct StrainEstimates {
    std::string coordinatesFormat;  // "LL", "UTM" or ""
    int utmZone = 0;                // signed zone of the metric frame (negative south); 0 for plain data
    int dimension = 2;              // of the strain: 2 or 3
    // Strain quantities are rates (the data are velocities): field names end in "_per_yr".
    bool perYear = false;
    // Errors are multiplied by the square root of their fit's reduced chi-square (where the fit
    // has more observations than unknowns); the factor is the field "error_scale".
    bool scaleErrors = false;
    // The methods whose strains the grid cells compare ("nn", "dw", "delaunay"), each a suffix of
    // the fields of its values; empty without a comparison.
    std::vector<std::string> comparedMethods;
    std::vector<StrainEstimate> estimates;
    std::vector<EstimateStation> stations;
    // An outlier screen was run: the station rows and the stations layer carry its fields
    // (outlier, outlier_f, outlier_p).
    bool outliersScreened = false;
    // Provenance for the metadata of every output: program version, input file, settings.
    std::vector<std::pair<std::string, std::string>> metadata;

    // The EPSG code of the positions written: 4326 for LL data, the UTM zone's for UTM data,
    // nothing for plain coordinates.
    std::optional<int> epsg() const {
        if (coordinatesFormat == "LL") return 4326;
        return coordinatesFormat == "UTM" ? frameEpsg() : std::nullopt;
    }
    // The EPSG code of the metric frame (the grid's squares): the UTM zone's for LL and UTM data.
    std::optional<int> frameEpsg() const {
        if (coordinatesFormat.empty() || !isSignedUtmZone(utmZone)) return std::nullopt;
        return (utmZone > 0 ? 32600 : 32700) + std::abs(utmZone);
    }
};

// The number of observations less the number of unknowns of a fit of `stations` stations in
// `dimension` dimensions: d·n observations, d translations and d² gradient components.
int degreesOfFreedom(int stations, int dimension);

// sqrt(chi-square / degrees of freedom) of the fit behind `s`, when it has both.
std::optional<double> errorScale(const Strain& s, int dimension);

// The second invariant of the strain (rate) tensor and its error (secondInvariantOf) for strain of
// `dimension` dimensions.
std::pair<double, double> secondInvariant(const Strain& s, int dimension);

}  // namespace ostrel
