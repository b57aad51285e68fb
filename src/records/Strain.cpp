/*
 * Names, archives and compares strain results, and derives their second invariant. kAllFields
 * pairs each of the thirty numeric fields with its key and drives key lookup, the reset in decode
 * and the comparison. The archive string uses only the twenty-four fields of
 * Strain::kArchivedFields. The fit statistics and tensors are in neither table.
 */
#include "Strain.h"

#include <cmath>
#include <vector>

#include "NumberText.h"
#include "Station.h"

namespace ostrel {

namespace {
struct Named {
    std::string_view key;
    double Strain::*field;
};
// Thirty entries: the twenty-four archived fields plus the six orientation errors.
constexpr std::array<Named, 30> kAllFields = {{
    {"x1", &Strain::x1},
    {"x2", &Strain::x2},
    {"x3", &Strain::x3},
    {"emax", &Strain::emax},
    {"trendEmax", &Strain::trendEmax},
    {"plungeEmax", &Strain::plungeEmax},
    {"emaxErr", &Strain::emaxErr},
    {"trendEmaxErr", &Strain::trendEmaxErr},
    {"plungeEmaxErr", &Strain::plungeEmaxErr},
    {"eint", &Strain::eint},
    {"trendEint", &Strain::trendEint},
    {"plungeEint", &Strain::plungeEint},
    {"eintErr", &Strain::eintErr},
    {"trendEintErr", &Strain::trendEintErr},
    {"plungeEintErr", &Strain::plungeEintErr},
    {"emin", &Strain::emin},
    {"trendEmin", &Strain::trendEmin},
    {"plungeEmin", &Strain::plungeEmin},
    {"eminErr", &Strain::eminErr},
    {"trendEminErr", &Strain::trendEminErr},
    {"plungeEminErr", &Strain::plungeEminErr},
    {"maxSh", &Strain::maxSh},
    {"maxShOr", &Strain::maxShOr},
    {"maxShErr", &Strain::maxShErr},
    {"dilation", &Strain::dilation},
    {"dilationErr", &Strain::dilationErr},
    {"rotation", &Strain::rotation},
    {"rotationErr", &Strain::rotationErr},
    {"rotAxisT", &Strain::rotAxisT},
    {"rotAxisP", &Strain::rotAxisP},
}};
}  // namespace

double* Strain::fieldForKey(std::string_view key) {
    for (const Named& n : kAllFields)
        if (n.key == key) return &(this->*n.field);
    return nullptr;
}

const double* Strain::fieldForKey(std::string_view key) const { return const_cast<Strain*>(this)->fieldForKey(key); }

std::string Strain::encode() const {
    std::string s;
    // Each "%e" item, such as "-1.234568e-05", is 13 characters, plus its comma.
    s.reserve(24 * 14);
    for (std::size_t k = 0; k < kArchivedFields.size(); ++k)
        s += cformat(k == 0 ? "%e" : ",%e", this->*kArchivedFields[k]);
    return s;
}

std::optional<Strain> Strain::decode(std::string_view text) {
    const std::vector<std::string_view> items = splitAll(text, ',');
    if (items.size() < kArchivedFields.size()) return std::nullopt;
    Strain s;
    for (const Named& n : kAllFields) s.*n.field = 0;
    for (std::size_t k = 0; k < kArchivedFields.size(); ++k)
        s.*kArchivedFields[k] = leadingNumber(items[k]).value_or(0.0);
    return s;
}

// Compares only the thirty numeric fields; stationsUsed, chiSquare, condition, secondInvariantErr
// and tensors do not count. A field holding NaN makes the two results differ, even from
// themselves.
bool Strain::sameValues(const Strain& other) const {
    for (const Named& n : kAllFields)
        if (this->*n.field != other.*n.field) return false;
    return true;
}

// In 2D, the intermediate value and its error count as 0. For emax 3 and emin -4, i2 = 5; with
// errors 0.1 and 0.2, the error is sqrt(0.3² + 0.8²) / 5, about 0.171.
std::pair<double, double> secondInvariantOf(const Strain& s, bool threeD) {
    const double eint = threeD ? s.eint : 0.0, eintErr = threeD ? s.eintErr : 0.0;
    const double i2 = std::sqrt(s.emax * s.emax + eint * eint + s.emin * s.emin);
    // An error propagated from the fit's covariance takes precedence over the independent
    // estimate.
    if (s.secondInvariantErr) return {i2, *s.secondInvariantErr};
    // Avoids dividing by a zero invariant.
    if (i2 == 0.0) return {0.0, 0.0};
    const double err =
        std::sqrt(std::pow(s.emax * s.emaxErr, 2) + std::pow(eint * eintErr, 2) + std::pow(s.emin * s.eminErr, 2)) / i2;
    return {i2, err};
}

}  // namespace ostrel
