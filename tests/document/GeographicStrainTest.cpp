// Strain of geographic ("LL") data does not depend on the reference frame of the velocities and
// is oriented from true north. The velocity fields are built from 3D geometry on the WGS 84
// ellipsoid with GeographicLib (rotation about an Euler pole, omega x r in Earth-centred
// coordinates, turned to local east and north), never through the program's own projection.

#include <gtest/gtest.h>

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "DocumentFixtures.h"
#include "document/KmlExport.h"
#include "stationfiles/StationFileReader.h"

namespace ostrel {
namespace {

using testing::install;
using testing::station2D;
using V3 = std::array<double, 3>;

constexpr double kDeg = M_PI / 180;
constexpr double kNanostrain = 1e-9;

// Position and local east, north, up unit vectors of a point on the ellipsoid.
struct Local {
    V3 r, east, north, up;
};

Local localAt(double lon, double lat) {
    Local l;
    std::vector<double> m(9);
    GeographicLib::Geocentric::WGS84().Forward(lat, lon, 0, l.r[0], l.r[1], l.r[2], m);
    for (int i = 0; i < 3; ++i) {
        l.east[i] = m[3 * i];
        l.north[i] = m[3 * i + 1];
        l.up[i] = m[3 * i + 2];
    }
    return l;
}

double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Euler vector (rad/yr) of a pole at (lon, lat) turning at `rate` rad/yr.
V3 eulerVector(double lon, double lat, double rate) {
    return {rate * std::cos(lat * kDeg) * std::cos(lon * kDeg), rate * std::cos(lat * kDeg) * std::sin(lon * kDeg),
            rate * std::sin(lat * kDeg)};
}

// East and north velocity (m/yr) of the rigid rotation `w` at a point.
std::pair<double, double> rigidVelocity(const V3& w, double lon, double lat) {
    const Local l = localAt(lon, lat);
    const V3 v = cross(w, l.r);
    return {dot(v, l.east), dot(v, l.north)};
}

// The rotation the engine should report at a computation-frame point: the Euler vector's
// component along the local vertical, in degrees, positive clockwise seen from above.
double expectedRotation(const MyDocument& doc, const V3& w, double p1, double p2) {
    const ZoneTriple& z = doc.avUtmZone();
    const Pair ll = TheOperator::llForEasting(p2, p1, z.zoneLong, z.zoneLat, z.lambda0);
    return -dot(w, localAt(ll.first, ll.second).up) * TheOperator::radian;
}

// Every result of the document: best fit, at stations, and in every cell.
std::vector<Strain> allResults(const MyDocument& doc) {
    std::vector<Strain> out = doc.bestFitForAll();
    out.insert(out.end(), doc.strainAtStations().begin(), doc.strainAtStations().end());
    for (const Cell& c : doc.cells())
        if (c.strain) out.push_back(*c.strain);
    return out;
}

void computeBestFitStationsAndTriangles(MyDocument& doc, double neighbourDistanceKm) {
    ParamStrainAtPoint p = doc.paramStrainAtPoint();
    p.method = 0;
    p.neighbours = 6;
    p.distance = neighbourDistanceKm;
    doc.setParamStrainAtPoint(p);
    doc.computeBestFitForAll();
    doc.computeStrainAtStations();
    doc.computeDelaunay();
}

// A 12 x 7 degree network of 13 x 8 stations centred on the central meridian of zone 31 (3 E),
// reaching 6 degrees from it, moving with a plate that rotates about an Euler pole.
TEST(GeographicStrain, RigidPlateRotationHasNoStrainAndTheEulerRotation) {
    const V3 w = eulerVector(80, -10, 0.35e-6 * kDeg);  // 0.35 degree per million years
    for (double centreLat : {38.5, -38.5, 0.0}) {
        SCOPED_TRACE(centreLat);
        std::vector<Station> stations;
        double slowest = 1, fastest = 0;
        for (int i = 0; i <= 12; ++i)
            for (int j = 0; j <= 7; ++j) {
                const double lon = -3.0 + i, lat = centreLat - 3.5 + j;
                const auto [ve, vn] = rigidVelocity(w, lon, lat);
                slowest = std::min(slowest, std::hypot(ve, vn));
                fastest = std::max(fastest, std::hypot(ve, vn));
                stations.push_back(station2D("S" + std::to_string(i * 8 + j), lon, lat, ve, vn));
            }
        ASSERT_GT(slowest, 0.020);
        ASSERT_LT(fastest, 0.040);
        MyDocument doc;
        install(doc, stations, 6, "LL");
        ASSERT_EQ(doc.avUtmZone().zoneLong, 31);
        computeBestFitStationsAndTriangles(doc, 300);
        ASSERT_EQ(doc.strainAtStations().size(), stations.size());
        ASSERT_FALSE(doc.cells().empty());
        for (const Strain& s : allResults(doc)) {
            EXPECT_LT(std::fabs(s.dilation), 0.1 * kNanostrain) << s.x1 << " " << s.x2;
            EXPECT_LT(std::fabs(s.maxSh), 0.1 * kNanostrain) << s.x1 << " " << s.x2;
            EXPECT_NEAR(s.rotation, expectedRotation(doc, w, s.x1, s.x2), 0.1 * kNanostrain * TheOperator::radian)
                << s.x1 << " " << s.x2;
        }
    }
}

std::string examplePath(const char* name) { return std::string(OSTREL_EXAMPLES_DIR) + "/" + name; }

// Real velocity fields, and the same with a rigid rotation of about 30 mm/yr added, give the same
// strain by every method.
TEST(GeographicStrain, RealNetworksGiveTheSameStrainInAnotherReferenceFrame) {
    for (const char* name :
         {"alps_gnss_velocities_m.txt", "aegean_anatolia_gnss_velocities_m.txt", "norcal_gnss_velocities_m.txt"}) {
        SCOPED_TRACE(name);
        const StationsReadResult read = stationsFromTextFile(examplePath(name));
        ASSERT_TRUE(read.okayToRead) << read.reason;
        auto strainOf = [&](const std::vector<Station>& stations) {
            MyDocument doc;
            install(doc, stations, read.stationsFormat, "LL");
            computeBestFitStationsAndTriangles(doc, 200);
            std::vector<Strain> out = allResults(doc);
            doc.computeGridNearestNeighbor();
            for (const Cell& c : doc.cells())
                if (c.strain) out.push_back(*c.strain);
            doc.computeGridDistanceWeighted();
            for (const Cell& c : doc.cells())
                if (c.strain) out.push_back(*c.strain);
            return out;
        };
        // A pole 90 degrees from the network's first station, so that the added velocities are
        // about 30 mm/yr over it.
        const Station& first = read.readStations.front();
        const V3 w = eulerVector(*first.x1i() + 90, 0, 0.030 / 6.371e6);
        std::vector<Station> moved = read.readStations;
        for (Station& s : moved) {
            const auto [ve, vn] = rigidVelocity(w, *s.x1i(), *s.x2i());
            s.setU1(*s.u1() + ve);
            s.setU2(*s.u2() + vn);
        }
        const std::vector<Strain> before = strainOf(read.readStations), after = strainOf(moved);
        ASSERT_EQ(before.size(), after.size());
        ASSERT_GT(before.size(), read.readStations.size());
        for (std::size_t k = 0; k < before.size(); ++k) {
            const Strain &a = before[k], &b = after[k];
            EXPECT_NEAR(a.dilation, b.dilation, 0.1 * kNanostrain) << k << " at " << a.x1 << " " << a.x2;
            EXPECT_NEAR(a.maxSh, b.maxSh, 0.1 * kNanostrain) << k << " at " << a.x1 << " " << a.x2;
            EXPECT_NEAR(a.emax, b.emax, 0.1 * kNanostrain) << k;
            EXPECT_NEAR(a.emin, b.emin, 0.1 * kNanostrain) << k;
        }
    }
}

// The field of one row of the results file: its tab-separated columns.
std::vector<double> resultsRow(const std::string& text, const std::string& section) {
    std::istringstream in(text.substr(text.find(section)));
    std::string line;
    std::getline(in, line);  // section title
    std::getline(in, line);  // blank
    std::getline(in, line);  // header
    std::getline(in, line);
    std::vector<double> out;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, '\t');) out.push_back(std::stod(f));
    return out;
}

// Uniaxial shortening along true north, in the tangent plane at the centre of a 0.2 degree network
// that lies 6 degrees east of the central meridian (an inactive station far to the west puts the
// zone's centre there), where the grid's north is about 4 degrees off true north.
TEST(GeographicStrain, ShorteningAlongTrueNorthIsReportedFromTrueNorth) {
    const double lon0 = 9, lat0 = 40, rate = 1e-7;
    const Local c = localAt(lon0, lat0);
    std::vector<Station> stations;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            const double lon = lon0 - 0.1 + 0.05 * i, lat = lat0 - 0.1 + 0.05 * j;
            const Local l = localAt(lon, lat);
            const V3 d{l.r[0] - c.r[0], l.r[1] - c.r[1], l.r[2] - c.r[2]};
            const double y = dot(d, c.north);
            V3 v;
            for (int k = 0; k < 3; ++k) v[k] = -rate * y * c.north[k];
            stations.push_back(station2D("S" + std::to_string(i * 5 + j), lon, lat, dot(v, l.east), dot(v, l.north)));
        }
    Station far = station2D("FAR", -3, lat0, 0, 0);
    far.setActive(false);
    stations.push_back(far);
    MyDocument doc;
    install(doc, stations, 6, "LL");
    ASSERT_EQ(doc.avUtmZone().zoneLong, 31);
    doc.computeBestFitForAll();
    ASSERT_EQ(doc.bestFitForAll().size(), 1u);
    const Strain& s = doc.bestFitForAll().front();
    EXPECT_NEAR(s.emin, -rate, 1e-3 * rate);
    auto offNorth = [](double trend) {
        const double a = std::fmod(trend, 180.0);
        return std::min(a, 180.0 - a);
    };
    const std::vector<double> row = resultsRow(doc.strainResultsUtf8(), "Best fit for all:");
    ASSERT_GE(row.size(), 6u);
    EXPECT_NEAR(row[0], lon0, 1e-3);
    EXPECT_LT(offNorth(row[5]), 0.1) << "trend of emin " << row[5];
    // The calculation report reads the same azimuth.
    const std::string report = doc.strainHistory().toStdString();
    const std::size_t at = report.find("emin:");
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(report.substr(at + 5));
    double value, error, trend;
    std::string pm;
    in >> value >> pm >> error >> trend;
    EXPECT_LT(offNorth(trend), 0.1) << report.substr(at, 80);
    // The plot works in the grid: its own trend is off true north by the convergence.
    EXPECT_NEAR(offNorth(s.trendEmin), 6 * std::sin(lat0 * kDeg), 0.2);

    // KML: the shortening tick runs north-south on the globe and its description says so.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("north.kml"));
    QString failure;
    ASSERT_TRUE(saveKML(doc, path, 0.001, &failure)) << failure.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string kml = file.readAll().toStdString();
    const std::size_t tick = kml.find("Shortening magnitude");
    ASSERT_NE(tick, std::string::npos);
    const std::size_t orientation = kml.find("Orientation = ", tick);
    EXPECT_LT(offNorth(std::stod(kml.substr(orientation + 14))), 0.1);
    // Its two ends, one "longitude,latitude,height" line each.
    double lonA = 0, latA = 0, lonB = 0, latB = 0;
    std::string a, b;
    std::istringstream lines(kml.substr(kml.find("<coordinates>", tick) + 13));
    lines >> a >> b;
    std::sscanf(a.c_str(), "%lf,%lf", &lonA, &latA);
    std::sscanf(b.c_str(), "%lf,%lf", &lonB, &latB);
    double azimuth1, azimuth2, distance;
    GeographicLib::Geodesic::WGS84().Inverse(latA, lonA, latB, lonB, distance, azimuth1, azimuth2);
    EXPECT_GT(distance, 0);
    EXPECT_LT(offNorth(azimuth1 + 360), 0.1) << a << " " << b;
}

}  // namespace
}  // namespace ostrel
