#pragma once
// The result of one strain computation: location, principal extensions and their orientations,
// maximum shear strain, dilatation and rotation, each with its error. A plain value type.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "OptionalNumber.h"

namespace ostrel {

// The fitted displacement gradient (row i, column j: d(u_i)/d(x_j)) and the strain tensor, with
// their errors, in the stations' own axes (x, y, z; east, north and up for data on the Earth, as
// azimuths from true north), row-major; in 2D the z row and column stay 0.
struct StrainTensors {
    std::array<double, 9> gradient{}, gradientErr{}, strainTensor{}, strainTensorErr{};
};

struct Strain {
    double x1 = 0, x2 = 0, x3 = 0;
    double emax = 0, trendEmax = 90, plungeEmax = 0, emaxErr = 0;
    double trendEmaxErr = 0, plungeEmaxErr = 0;
    double eint = 0, trendEint = 0, plungeEint = 90, eintErr = 0;
    double trendEintErr = 0, plungeEintErr = 0;
    double emin = 0, trendEmin = 0, plungeEmin = 0, eminErr = 0;
    double trendEminErr = 0, plungeEminErr = 0;
    double maxSh = 0, maxShOr = 45, maxShErr = 0;
    double dilation = 0, dilationErr = 0;
    double rotation = 0, rotationErr = 0;
    double rotAxisT = 0, rotAxisP = 0;

    // The fit behind the result (not archived): the stations it used, its chi-square and the
    // condition number of its design matrix, weighted and with its columns scaled so that the
    // coordinates' units do not count (largest over smallest singular value).
    int stationsUsed = 0;
    OptionalNumber chiSquare, condition;
    // The second invariant's error propagated from the fit's full covariance (at the chosen
    // level), where the errors were propagated. Not archived.
    OptionalNumber secondInvariantErr;
    // The fit's gradient and strain tensor (StrainTensors), held apart and shared by the copies of
    // the result: they are over 40 % of a record, and a run of millions of cells whose outputs
    // never show them drops them (dropTensors). Not archived: a result read from a saved document
    // has none.
    std::shared_ptr<const StrainTensors> tensors;
    bool hasTensors() const { return tensors != nullptr; }
    void dropTensors() { tensors.reset(); }

    // The 24 archived fields, in archive order.
    static constexpr std::array<double Strain::*, 24> kArchivedFields = {
        &Strain::x1,         &Strain::x2,          &Strain::x3,        &Strain::emax,       &Strain::trendEmax,
        &Strain::plungeEmax, &Strain::emaxErr,     &Strain::eint,      &Strain::trendEint,  &Strain::plungeEint,
        &Strain::eintErr,    &Strain::emin,        &Strain::trendEmin, &Strain::plungeEmin, &Strain::eminErr,
        &Strain::maxSh,      &Strain::maxShOr,     &Strain::maxShErr,  &Strain::dilation,   &Strain::dilationErr,
        &Strain::rotation,   &Strain::rotationErr, &Strain::rotAxisT,  &Strain::rotAxisP};

    // The numeric field named `key` ("emax", "rotationErr", ...), or nullptr.
    double* fieldForKey(std::string_view key);
    const double* fieldForKey(std::string_view key) const;

    // "%e" of the first archived field, then ",%e" of each following one (the "depository" string
    // of the saved document).
    std::string encode() const;
    // Decodes an archive string: every field starts at 0, item k sets the k-th archived field
    // (a non-number item reads as 0), items beyond the 24th are ignored, the orientation errors
    // stay 0. Returns nothing for fewer than 24 items.
    static std::optional<Strain> decode(std::string_view depository);

    bool sameValues(const Strain& other) const;
};

// The second invariant of the strain (rate) tensor, sqrt(Σ e_i²) over the principal values (the
// intermediate one in 3D only), and its error: propagated from the fit's covariance where the fit
// gave it, else from the principal values' errors taken as independent (which leaves out their
// correlation).
std::pair<double, double> secondInvariantOf(const Strain& s, bool threeD);

}  // namespace ostrel
