// The calculation report, to the character, for a 2D and a 3D fit. The expected texts were
// computed independently by report_fixtures.py (numpy least squares, the same text layout).

#include <gtest/gtest.h>

#include <regex>

#include "engine/TheOperator.h"

namespace ostrel {
namespace {

// Reads each list through its begin pointer, so every list must hold at least two values, and the
// u and err lists must be as long as x. The third component, with its displacement and error, is
// set only for a three-value position; a 2D station leaves x3, u3 and the u3 error unset.
Station station(std::string name, std::initializer_list<double> x, std::initializer_list<double> u,
                std::initializer_list<double> err) {
    Station s;
    s.setStationName(std::move(name));
    const double* px = x.begin();
    const double* pu = u.begin();
    const double* pe = err.begin();
    s.setX1fp(px[0]);
    s.setX2fp(px[1]);
    s.setU1(pu[0]);
    s.setU2(pu[1]);
    s.setU1Err(pe[0]);
    s.setU2Err(pe[1]);
    if (x.size() == 3) {
        s.setX3fp(px[2]);
        s.setU3(pu[2]);
        s.setU3Err(pe[2]);
    }
    return s;
}

// u = t + L x, evaluated in the order the fixture script uses.
std::vector<double> field(const std::vector<double>& t, const std::vector<std::vector<double>>& L,
                          const std::vector<double>& x) {
    std::vector<double> u;
    for (std::size_t i = 0; i < t.size(); ++i) {
        double s = 0;
        for (std::size_t j = 0; j < x.size(); ++j) s += L[i][j] * x[j];
        // The translation is added only after the whole row sum. The expected report is compared
        // to the character, so a different order of additions could change the last printed digit.
        u.push_back(t[i] + s);
    }
    return u;
}

// A function-local static, built once and shared by every test in the file. Its clock callback
// returns the fixed text "DATE", so each report begins with "DATE." and can be compared exactly.
// Only const calls are made on it.
const TheOperator& fixedDateEngine() {
    static const TheOperator engine([] { return std::string("DATE"); });
    return engine;
}

TEST(Report, TwoDimensionalMapView) {
    // Four stations that are not collinear. Row i of L gives the gradient of displacement
    // component i.
    const std::vector<std::vector<double>> X = {{0, 0}, {1000, 0}, {0, 1500}, {1200, 900}};
    const std::vector<std::vector<double>> L = {{1e-4, 2e-5}, {-1e-5, -5e-5}};
    const char* names[] = {"A", "B", "C", "D"};
    std::vector<Station> st;
    for (int k = 0; k < 4; ++k) {
        // Every displacement is exactly t + L x except at station D (k == 3), whose u1 is moved by
        // 1 mm. That leaves a residual, so the chi squared in the expected text (0.072674) is not
        // zero.
        std::vector<double> u = field({0.01, -0.02}, L, X[k]);
        if (k == 3) u[0] += 0.001;
        // Station B (k == 1) is given a zero u2 error, so this report also covers a zero error
        // entering the fit.
        st.push_back(station(names[k], {X[k][0], X[k][1]}, {u[0], u[1]}, {0.002, k == 1 ? 0.0 : 0.002}));
    }
    std::string report;
    // The errors as the perturbation of the gradient gives them (the propagated ones: ErrorCoverage).
    ComputationParameters perturbation;
    perturbation.errorMethod = "perturbation";
    // An unweighted fit (false, alpha 0, no point) in dimension 2 with minimum error 0.001. The
    // report is written through the last pointer.
    fixedDateEngine().strainForStations(st, perturbation, false, 0, {}, 2, 0, 0.001, true, &report);
    // The map view prints east before north and up for down: t2 and L22 come first.
    EXPECT_EQ(
        report,
        "DATE. 2D Strain calculation:\n"
        "\n"
        "Reference frame = Undeformed configuration\n"
        "\n"
        "Total number of stations = 4\n"
        "\n"
        "Stations name: A - B - C - D\n"
        "\n"
        "Chi squared for least squares fit = 0.072674 (1 sigma errors shown below)\n"
        "\n"
        "Errors of the strain quantities: their change when every gradient component is shifted by its own error\n"
        "\n"
        "Cartesian components of translation vector:\n"
        "\t-2.000000e-02 ± 1.707412e-03      9.767442e-03 ± 1.804387e-03\n"
        "\n"
        "Displacement gradient tensor:\n"
        "\t-5.000000e-05 ± 1.441907e-06      -1.000000e-05 ± 1.717310e-06\n"
        "\t2.027132e-05 ± 1.594564e-06      1.005814e-04 ± 1.829983e-06\n"
        "\n"
        "Lagrangian strain tensor:\n"
        "\t-4.999854e-05      5.136928e-06\n"
        "\t5.136928e-06      1.005865e-04\n"
        "\n"
        "Magnitude and orientation (trend and plunge) of principal extensions:\n"
        "emax:\t1.007565e-04 ± 1.959945e-06      1.95° ± 0.62°      0.0° \n"
        "emin:\t-5.017484e-05 ± 1.311943e-06      91.95° ± 0.62°      0.0°\n"
        "\n"
        "Maximum shear strain magnitude:\n"
        "\t1.509275e-04 ± 6.477385e-07 \tat 45.00 ± 0.00° to maximum principal strain axis\n"
        "\n"
        "Volume strain (dilatation; -ve = excess shortening): \n"
        "\t5.057657e-05 ± 3.271924e-06\n"
        "\n"
        "Infinitesimal rotation axis (clockwise +ve): \n"
        "\tTrend = 90.00°;  Plunge = 90.00°;  Magnitude = -8.672094e-04 ± 3.516393e-06\n"
        "\n"
        "========================================================================================\n"
        "\n"
        "\n");

    // By default the quantities' errors are propagated from the covariance, and the report says so;
    // the gradient's own errors are the fit's either way.
    std::string propagated;
    // Same stations and arguments, with default parameters in place of the perturbation method.
    fixedDateEngine().strainForStations(st, ComputationParameters{}, false, 0, {}, 2, 0, 0.001, true, &propagated);
    EXPECT_NE(propagated.find("Errors of the strain quantities: propagated from the full covariance of the fit"),
              std::string::npos);
    // This gradient row is character-for-character the one in the perturbation report, so the
    // gradient errors do not depend on errorMethod.
    EXPECT_NE(propagated.find("\t-5.000000e-05 ± 1.441907e-06      -1.000000e-05 ± 1.717310e-06\n"), std::string::npos);
}

TEST(Report, ThreeDimensionalDeformedFrame) {
    // Five stations at different heights, so the third coordinate varies and the 3D gradient is
    // determined.
    const std::vector<std::vector<double>> X = {
        {0, 0, 0}, {1000, 0, 100}, {0, 1500, -50}, {1200, 900, 300}, {-400, 700, 800}};
    const std::vector<std::vector<double>> L = {{1e-4, 2e-5, -3e-5}, {-1e-5, -5e-5, 4e-5}, {2e-5, 1e-5, 3e-5}};
    std::vector<Station> st;
    for (int k = 0; k < 5; ++k) {
        std::vector<double> u = field({0.01, -0.02, 0.005}, L, X[k]);
        // Station P3 (k == 2) has its u3 moved by 2 mm, which gives the nonzero chi squared of
        // 0.014669.
        if (k == 2) u[2] += 0.002;
        st.push_back(station("P" + std::to_string(k + 1), {X[k][0], X[k][1], X[k][2]}, {u[0], u[1], u[2]},
                             {0.002, 0.002, 0.004}));
    }
    ComputationParameters par;
    // "f" selects the deformed frame: the header then reads "Deformed configuration" and the
    // tensor is labelled Eulerian. "2s" makes the header say 2 sigma.
    par.referenceFrame = "f";
    par.errorKind = "2s";
    par.errorMethod = "perturbation";
    std::string report;
    fixedDateEngine().strainForStations(st, par, false, 0, {}, 3, 0, 0.001, true, &report);
    // The emax trend crosses north under the perturbation: the report shows the plain difference.
    EXPECT_EQ(
        report,
        "DATE. 3D Strain calculation:\n"
        "\n"
        "Reference frame = Deformed configuration\n"
        "\n"
        "Total number of stations = 5\n"
        "\n"
        "Stations name: P1 - P2 - P3 - P4 - P5\n"
        "\n"
        "Chi squared for least squares fit = 0.014669 (2 sigma errors shown below)\n"
        "\n"
        "Errors of the strain quantities: their change when every gradient component is shifted by its own error\n"
        "\n"
        "Cartesian components of translation vector:\n"
        "\t-2.000000e-02 ± 3.437442e-03      1.000000e-02 ± 3.437442e-03      -5.247736e-03 ± 6.874884e-03\n"
        "\n"
        "Displacement gradient tensor:\n"
        "\t-5.000000e-05 ± 3.185425e-06      -1.000000e-05 ± 3.030241e-06      -4.000000e-05 ± 6.033413e-06\n"
        "\t2.000000e-05 ± 3.185425e-06      1.000000e-04 ± 3.030241e-06      3.000000e-05 ± 6.033413e-06\n"
        "\t-1.104000e-05 ± 6.370849e-06      -1.958918e-05 ± 6.060481e-06      2.850158e-05 ± 1.206683e-05\n"
        "\n"
        "Eulerian strain tensor:\n"
        "\t-5.000151e-05      4.998642e-06      -2.552114e-05\n"
        "\t4.998642e-06      9.999476e-05      5.203991e-06\n"
        "\t-2.552114e-05      5.203991e-06      2.849992e-05\n"
        "\n"
        "Magnitude and orientation (trend and plunge) of principal extensions:\n"
        "emax:\t1.004566e-04 ± 3.136648e-06      181.28° ± 177.65°      3.69° ± 1.10°\n"
        "eint:\t3.587211e-05 ± 1.479352e-05      79.13° ± 22.46°      72.98° ± 1.07°\n"
        "emin:\t-5.781349e-05 ± 3.542038e-07      272.38° ± 0.42°      16.59° ± 1.30°\n"
        "\n"
        "Maximum shear strain magnitude:\n"
        "\t1.582667e-04 ± 2.782103e-06 \tat 45.00 ± 0.00° to maximum principal strain axis\n"
        "\n"
        "Volume strain (dilatation; -ve = excess shortening): \n"
        "\t7.851097e-05 ± 1.828504e-05\n"
        "\n"
        "Infinitesimal rotation axis (clockwise +ve): \n"
        "\tTrend = 59.72°;  Plunge = 27.58°;  Magnitude = -1.856102e-03 ± 1.638945e-06\n"
        "\n"
        "========================================================================================\n"
        "\n"
        "\n");
}

// Fifty names are written in full. From the fifty-first on, the list stops after N49 and a note
// follows instead.
TEST(Report, ListsAtMostFiftyNames) {
    struct {
        int count;
        const char* ending;
    } cases[] = {{50, "N49\n\nChi"}, {51, "N49 - ...Too many stations to write\n\nChi"}};
    for (const auto& c : cases) {
        std::vector<Station> st;
        std::string names;
        for (int k = 0; k < c.count; ++k) {
            // Positions fill a grid seven stations wide (k % 7, k / 7), so the stations are not
            // collinear and the fit succeeds. u1 grows with k, u2 is zero, and the errors are 1.
            st.push_back(station("N" + std::to_string(k), {double(k % 7), double(k / 7)}, {0.001 * k, 0}, {1, 1}));
            // Builds the expected " - " separated list of the first 50 names only.
            if (k < 50) names += (k ? " - N" : "N") + std::to_string(k);
        }
        std::string report;
        fixedDateEngine().strainForStations(st, ComputationParameters{}, false, 0, {}, 2, 0, 0.001, true, &report);
        EXPECT_NE(report.find("Stations name: " + names), std::string::npos) << c.count;
        EXPECT_NE(report.find(c.ending), std::string::npos) << c.count;
        // With 50 stations the names run from N0 to N49. With 51 the name N50 exists but is never
        // printed.
        EXPECT_EQ(report.find("N50"), std::string::npos) << c.count;
    }
}

// Uses a default-built engine, whose date comes from the real clock, so only the form is checked:
// date, time and a signed four-digit offset, then ". 2D Strain calculation:".
TEST(Report, DefaultDateIsTheLocalTimeWithItsOffset) {
    // Three stations that are not collinear and have no displacement. That is the fewest a 2D fit
    // accepts.
    std::vector<Station> st = {station("a", {0, 0}, {0, 0}, {1, 1}), station("b", {1, 0}, {0, 0}, {1, 1}),
                               station("c", {0, 1}, {0, 0}, {1, 1})};
    std::string report;
    TheOperator().strainForStations(st, ComputationParameters{}, false, 0, {}, 2, 0, 0.001, true, &report);
    EXPECT_TRUE(std::regex_search(
        report, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}\. 2D Strain calculation:\n\n)")))
        << report.substr(0, 60);
}

// reportToReference is static: it is called here on hand-made ReportData, with no fit.
TEST(Report, SectionFramesCarryDirectionsBackToTheStationsAxes) {
    // In the "XZ" section (pole trend 0, plunge 0) the frame axes are (up, east, north) of the
    // stations (east, north, up); directions come back as trend from north and plunge down.
    ComputationParameters par;
    par.slice3D = "XZ";
    ReportData data;
    // Traced through the frame comment above: emax (0, 0) is the frame's first axis, up, so its
    // plunge becomes 90. eint (90, 0) is the second axis, east, so its trend becomes 90 and its
    // plunge 0. emin (0, 90) is the third axis, north, so trend 0 and plunge 0.
    data.directions = {0, 0, 90, 0, 0, 90};
    data.perturbedDirections = {0, 0, 90, 0, 0, 90};
    // The translation (1, 2, 3) is given along (up, east, north). It comes back in the stations'
    // (east, north, up) order as (2, 3, 1).
    data.translation = {1, 2, 3};
    const ReferenceReport r = TheOperator::reportToReference(data, par);
    EXPECT_NEAR(r.orientation.plungeEmax, 90, 1e-9);
    EXPECT_NEAR(r.orientation.trendEint, 90, 1e-9);
    EXPECT_NEAR(r.orientation.plungeEint, 0, 1e-9);
    EXPECT_NEAR(r.orientation.trendEmin, 0, 1e-9);
    EXPECT_NEAR(r.orientation.plungeEmin, 0, 1e-9);
    EXPECT_NEAR(r.translation[0], 2, 1e-12);
    EXPECT_NEAR(r.translation[1], 3, 1e-12);
    EXPECT_NEAR(r.translation[2], 1, 1e-12);
}

}  // namespace
}  // namespace ostrel
