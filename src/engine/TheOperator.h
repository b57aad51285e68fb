#pragma once
// The computation engine: pure operations on stations and strain records. It keeps no state
// between calls, so one instance may be used from several threads at once.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ComputationParameters.h"
#include "records/AdequateStation.h"
#include "records/Station.h"
#include "records/Strain.h"

namespace ostrel {

class DMatrix;

// A UTM zone as the conversions use it: longitude zone, latitude zone (8-degree bands numbered from
// 80 S, so 10 is the first northern band) and the central meridian lambda0 in radians.
struct ZoneTriple {
    int zoneLong = 31;
    int zoneLat = 10;
    double lambda0 = 0.05235987755982988;
    bool operator==(const ZoneTriple&) const = default;
};

// An (x, y) pair of doubles: (easting, northing) or (longitude, latitude).
struct Pair {
    double first = 0, second = 0;
    bool operator==(const Pair&) const = default;
};

// A line as (trend, plunge) in degrees, a vector or direction cosines along the three axes, and a
// second-order tensor as nine numbers in row order (T11, T12, T13, T21, ..., T33).
using Axis = std::array<double, 2>;
using Vector3 = std::array<double, 3>;
using Tensor9 = std::array<double, 9>;

// What the calculation report is built from, in the computation frame (third components 0 in 2D).
struct ReportData {
    Vector3 translation{};
    Vector3 translationErr{};
    Tensor9 gradient{};
    Tensor9 gradientErr{};
    Tensor9 strainTensor{};  // before its eigen-decomposition
    // (trendEmax, plungeEmax, trendEint, plungeEint, trendEmin, plungeEmin), from the strain tensor
    // and from the tensor of the perturbed gradient.
    std::array<double, 6> directions{};
    std::array<double, 6> perturbedDirections{};
    Axis rotationAxis{};
    // Grid azimuth of true north at the result's location (geographic data), subtracted from the
    // trends the report prints so that they read as azimuths from true north.
    double convergence = 0;
};

// For a fit of grid displacements of geographic stations: the map grid at the result's location,
// in the computation frame. The grid is conformal with a point scale k that varies across it, so
// the grid gradient of a displacement field V holds, besides the true deformation, the term
// (V·∇ln k) for the change of scale along the displacement; the engine removes it (and its
// companion in the rotation) at `location`. See the note at the fit for the formula.
//
// When every station carries its rotation basis (AdequateStation::rotationBasis), the rigid
// rotation of the Earth that best fits the group is taken out before the fit and put back
// afterwards as the exact rotation it is (no strain, the Euler vector's component along the local
// vertical). A rigid plate motion, which is what a change of reference frame adds, then never
// reaches the grid fit, and the strain does not depend on the frame of the velocities.
struct GridScale {
    Vector3 location{};      // where the result is reported
    Vector3 gradLnScale{};   // gradient of ln k, per unit of the computation frame
    Vector3 vertical{};      // the local vertical (unit vector, upwards)
    double convergence = 0;  // grid azimuth of true north at `location`, degrees (report only)
    // At `location`: the rotation basis (as for a station) and the Earth-centred upward unit vector.
    std::array<double, 9> rotationBasis{};
    Vector3 upEarth{};
};

// The report data carried back into the stations' own axes.
struct ReferenceReport {
    Vector3 translation{};
    Vector3 translationErr{};
    Tensor9 gradient{};
    Tensor9 gradientErr{};
    Tensor9 strainTensor{};
    // Only the principal directions, the rotation axis and the direction errors are set.
    Strain orientation;
    // +1 or -1: the rotation about the carried axis. The axis is reported as a line pointing down
    // (or horizontal); when carrying it turned it round, the same physical rotation about it has
    // the opposite sign.
    double rotationSign = 1;
};

// Why a strain fit has no result. A failed fit returns a record left at its defaults, which must
// not be read as a result (it reads as zero strain).
enum class FitFailure {
    none,
    tooFewStations,  // fewer than 3 (2D) or 4 (3D) stations, or weights that leave too few
    singular,        // the stations do not determine the gradient (collinear, coplanar, all weights 0)
    notConverged,    // the singular value decomposition did not converge
    notFinite,       // the numbers of the fit overflowed or were not numbers
};

// "singular fit" and the like: the short reason named in messages.
const char* fitFailureText(FitFailure failure);

// Beyond this condition number of the scaled design (see FitStatus) a fit is ill-conditioned: some
// combination of the unknowns is determined more than a thousand times less well than the best
// determined one, so its errors are large in that direction and any misfit of the data (a
// projection approximation, a rounded position) is magnified as much there.
inline constexpr double kIllConditioned = 1e3;

// The outcome of one fit besides its strain.
struct FitStatus {
    FitFailure failure = FitFailure::none;
    // Largest over smallest singular value of the design scaled by the errors and weights, each
    // translation column scaled to unit length and the gradient columns by one common length (so
    // that the units of the coordinates do not count, but the shape of the network does); 0 when
    // the fit did not get that far.
    double conditionNumber = 0;
    bool ok() const { return failure == FitFailure::none; }
};

// The degrees of freedom of a fit of `stations` stations in `dimension` dimensions: d·n
// displacement components less d translations and d² gradient components.
int fitDegreesOfFreedom(int stations, int dimension);
// The square root of a fit's reduced chi-square, √(χ²/dof): the factor that brings its errors in
// line with the scatter of the data about the fit. Nothing without degrees of freedom or without
// a chi-square.
std::optional<double> reducedChiSquareFactor(std::optional<double> chiSquare, int stations, int dimension);

class TheOperator {
public:
    static constexpr double radian = 57.29577951308232;  // degrees per radian
    static constexpr double pai = 3.141592653589793;

    // The date and time text that heads a calculation report.
    using DateSource = std::function<std::string()>;

    // Reports are dated with the local time as "2009-03-14 15:09:26 -0300".
    TheOperator();
    // Reports are dated by `dateSource`, which must be safe to call from every thread that uses
    // this engine (tests pass a fixed text).
    explicit TheOperator(DateSource dateSource);

    // Fits a translation and a displacement gradient by least squares to the displacements of
    // `stations` (their x1fp, x2fp, x3fp, u1..u3, u1Err..u3Err; absent values read as 0) and derives
    // the strain quantities. `dimension` is 2 or 3; with fewer than 3 (2D) or 4 (3D) stations, or
    // another dimension, the record keeps its defaults. When `weighted`, each station is weighted
    // by exp(-D²/(2 alpha²)) with D its distance from (point, datum). Both fits are solved by one
    // SVD of the design scaled by the errors (and the square roots of the weights), its columns
    // scaled to unit length. Errors that are zero or negative become `minError`. A fit whose
    // design is rank-deficient, whose decomposition does not converge or whose numbers are not
    // finite has no result: the record keeps its defaults and `*status` (when given) says why.
    // When `writeReport` is true and `report` is given, the calculation report is stored in
    // `*report` (it is left untouched otherwise). The location x1, x2, x3 of the result is left at
    // 0 for the caller to set. Safe to call from several threads at once.
    Strain strainForStations(const std::vector<Station>& stations, const ComputationParameters& parameters,
                             bool weighted, double alpha, Pair point, int dimension, double datum, double minError,
                             bool writeReport, std::string* report = nullptr, FitStatus* status = nullptr) const;
    // The same fit of the adequate copies of stations. With `grid`, the displacements are grid
    // displacements of geographic stations and the gradient is corrected for the grid's scale
    // variation at `grid->location` (see GridScale).
    Strain strainForStations(const std::vector<AdequateStation>& stations, const ComputationParameters& parameters,
                             bool weighted, double alpha, Pair point, int dimension, double datum, double minError,
                             bool writeReport, std::string* report = nullptr, const GridScale* grid = nullptr,
                             FitStatus* status = nullptr) const;

    // Principal extensions of the symmetric d × d strain tensor (destroyed): row k of `results`
    // (1-based) holds, for the k-th eigenvalue in descending order, the extension, its trend and,
    // in 3D, its plunge in degrees. `deformedFrame` selects the Eulerian (true) or Lagrangian
    // (false) stretch. `error` is 1 when the eigen-decomposition does not converge (results are
    // then untouched).
    static void principalStrains(DMatrix& tensor, DMatrix& results, int d, bool deformedFrame, int& error);

    // The report data in the stations' own axes: the reference axis is the pole of the viewing
    // plane of `parameters` (the map view, a vertical section or the inclined plane).
    static ReferenceReport reportToReference(const ReportData& data, const ComputationParameters& parameters);

    // Orientation geometry. Trends run from the first axis towards the second, plunges are positive
    // along the third; angles are in degrees. For an axis (T, P) the frame matrix A has the rows
    // (sP sT, sP cT, cP), (cT, -sT, 0), (cP sT, cP cT, -sP).
    static Vector3 dirCosOfLineWithTrend(double trend, double plunge);
    static Axis lineFromDirCos(const Vector3& cosines);
    static Axis poleForStrike(double strike, double dip);
    static Vector3 projectCoordinates(const Vector3& v, const Axis& axis);  // A·v
    static Vector3 toReference(const Vector3& v, const Axis& axis);         // Aᵀ·v
    static Vector3 toNED(const Vector3& v, const Axis& axis);               // Aᵀ·v reordered as (2nd, 1st, -3rd)
    static Tensor9 tensorToReference(const Tensor9& t, const Axis& axis);   // Aᵀ·T·A
    // A rotation `rotation` about the axis (trend, plunge) of the frame of `axis`, carried to the
    // stations' axes as the line of its axis there and the rotation about that line (right-hand
    // rule along the line's direction): the same physical rotation whichever frame it came from.
    static std::pair<Axis, double> rotationToReference(double trend, double plunge, double rotation, const Axis& axis);

    // Geographic and UTM conversion on the WGS 84 ellipsoid: transverse Mercator by the series of
    // Snyder, "Map Projections: A Working Manual", USGS Professional Paper 1395 (1987), eqs. 8-9 to
    // 8-25, and the universal polar stereographic projection beyond 84 N and 80 S (eqs. 21-33 to
    // 21-40 and 7-9). The series is accurate to about a millimetre within 3 degrees of the central
    // meridian; see tests/engine for the figures measured against an exact implementation.
    static ZoneTriple zoneForLongitude(double longitude, double latitude);
    static double lambda0ForZoneLong(int zoneLong, int zoneLat);
    static Pair utmForLongitude(double longitude, double latitude, int zoneLong, int zoneLat, double lambda0);
    static Pair llForEasting(double easting, double northing, int zoneLong, int zoneLat, double lambda0);
    // A longitude in degrees taken into (-180, 180], as files and texts show it. llForEasting in a
    // zone by the antimeridian gives longitudes beyond it (-180.4 for 179.6), which the
    // computations keep so that a network across it stays in one piece.
    static double printedLongitude(double degrees);
    // The zone of the centre of the stations' geographic bounding box, in the initial ("i") or
    // final ("f") positions; stations lacking a coordinate do not count.
    // Longitudes count the short way round: a network across the antimeridian is centred on it.
    static ZoneTriple avUtmZoneOfStations(const std::vector<Station>& stations, const char* frame);
    // The centre of the smallest arc of longitude that holds every one of `longitudes` (degrees, in
    // [-180, 180)), or nothing for none.
    static std::optional<double> centralLongitude(std::vector<double> longitudes);
    // Beyond this angular distance from the central meridian (degrees, about 1670 km) the
    // transverse Mercator projection stretches distances by more than 3.5% and its series lose
    // their accuracy: one zone cannot hold such a network.
    static constexpr double kWidestFromCentralMeridian = 15.0;
    // Why geographic stations cannot be projected into the one zone avUtmZoneOfStations gives, or
    // nothing when they can.
    static std::optional<std::string> tooWideForOneZone(const std::vector<Station>& stations, const char* frame);
    // The zone triple of a document's signed UTM zone (negative in the southern hemisphere), as the
    // station writer, the polygon reader and the KML writer build it.
    static ZoneTriple zoneForSignedUtmZone(int utmZone);

private:
    template <class S>
    Strain fitStations(const std::vector<S>& stations, const ComputationParameters& parameters, bool weighted,
                       double alpha, Pair point, int dimension, double datum, double minError, bool writeReport,
                       std::string* report, const GridScale* grid, FitStatus& status) const;
    DateSource dateSource_;
};

}  // namespace ostrel
