// What the plot's lower status field says about a strain-at-point pick, worked out from real picks
// on small station grids (no window): the estimate made and where, or why there is none, and
// whether the estimate stays once the button is released.
#include <gtest/gtest.h>

#include "../document/DocumentFixtures.h"
#include "plot/PlotStatusText.h"

namespace ostrel {
namespace {

using testing::install;
using testing::station2D;

// Stations every `step` on a 4 x 4 grid from the origin, plain coordinates.
std::vector<Station> grid(double step = 10) {
    std::vector<Station> out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.push_back(station2D("S" + std::to_string(4 * i + j), i * step, j * step, 1e-3 * i, 2e-3 * j));
    return out;
}

void setPick(MyDocument& doc, int method, int neighbours, double distance, bool keep) {
    ParamStrainAtPoint p = doc.paramStrainAtPoint();
    p.method = method;
    p.neighbours = neighbours;
    p.distance = distance;
    p.keepPoint = keep;
    doc.setParamStrainAtPoint(p);
}

std::string lower(const MyDocument& doc) { return lowerFieldString(doc).toStdString(); }

// While the button is held the field says what the point gives; on release, whether it stays.
TEST(PickStatusText, EstimateSaysWhereAndWhetherItStays) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        MyDocument doc;
        install(doc, grid());
        setPick(doc, ParamStrainAtPoint::kNearestNeighbours, 4, 100, keep);
        EXPECT_EQ(lower(doc), "Hold MB1 and drag to see coordinates.\t\t");
        doc.computeStrainAtPoint(5, 5, PickPhase::Press);
        doc.computeStrainAtPoint(12, 7, PickPhase::Drag);
        const std::string estimate =
            "Strain at point (x1 = 12.0000, x2 = 7.0000): estimated from the 4 nearest stations within 100.00 data "
            "units.";
        EXPECT_EQ(lower(doc), estimate + "\t\t");
        doc.computeStrainAtPoint(12, 7, PickPhase::Release);
        EXPECT_EQ(lower(doc), estimate +
                                  (keep ? " Kept on the map."
                                        : " Shown only while the button is held; tick \"Keep the point\" in Strain > "
                                          "Strain at a Point\u2026 to keep it.") +
                                  "\t\t");
        // Clearing the points, or another computation, ends the note.
        doc.clearStrainAtPoints();
        EXPECT_EQ(lower(doc), "Hold MB1 and drag to see coordinates.\t\t");
    }
}

// Each reason for no estimate, in the words the field uses.
TEST(PickStatusText, NoEstimateSaysWhy) {
    struct Case {
        const char* name;
        std::vector<Station> stations;
        int method, neighbours;
        double distance, east, north;
        std::string text;
    };
    // Collinear stations fix no gradient across their line.
    std::vector<Station> line;
    for (int i = 0; i < 5; ++i) line.push_back(station2D("L" + std::to_string(i), 10.0 * i, 0, 1e-3 * i, 0));
    const Case cases[] = {
        // Within 12 of (5, 5) lie only the four corners of its grid square (7.07 away; the next at 15.8).
        {"too few within the distance", grid(), 0, 6, 12, 5, 5,
         "No strain at point (x1 = 5.0000, x2 = 5.0000): only 4 stations lie within 12.00 data units and the estimate "
         "takes the 6 nearest. Raise \"Max. Distance to Station\" or lower \"Number of neighbors\" in Strain > Strain "
         "at a Point\u2026."},
        // Within 16 of (15, 15): the 4 stations at 7.07 and the 8 at 15.81, not the 4 corners at 21.2.
        {"twelve within the distance", grid(), 0, 16, 16, 15, 15,
         "No strain at point (x1 = 15.0000, x2 = 15.0000): only 12 stations lie within 16.00 data units and the "
         "estimate takes the 16 nearest. Raise \"Max. Distance to Station\" or lower \"Number of neighbors\" in "
         "Strain > Strain at a Point\u2026."},
        {"none within the distance", grid(), 0, 3, 2, 5, 5,
         "No strain at point (x1 = 5.0000, x2 = 5.0000): no station lies within 2.00 data units and the estimate "
         "takes the 3 nearest. Raise \"Max. Distance to Station\" or lower \"Number of neighbors\" in Strain > Strain "
         "at a Point\u2026."},
        {"too few usable stations",
         {station2D("A", 0, 0, 1, 1), station2D("B", 10, 0, 1, 2)},
         0,
         6,
         100,
         5,
         5,
         "No strain at a point: a fit takes at least 3 usable stations and there are 2."},
        {"stations in a line", line, 0, 4, 100, 15, 0,
         "No strain at point (x1 = 15.0000, x2 = 0.0000): the 4 stations found do not determine the strain; they lie "
         "on a line or too close together to fix the strain."},
        {"weighting beyond the data", grid(), 1, 6, 5, 200, 200,
         "No strain at point (x1 = 200.0000, x2 = 200.0000): it lies beyond the data. Distance weighting estimates "
         "strain only where stations surround the point within 2 alpha (10.00 data units)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyDocument doc;
        install(doc, c.stations);
        setPick(doc, c.method, c.neighbours, c.distance, true);
        doc.computeStrainAtPoint(c.east, c.north, PickPhase::Press);
        EXPECT_EQ(lower(doc), c.text + "\t\t");
        doc.computeStrainAtPoint(c.east, c.north, PickPhase::Release);
        EXPECT_TRUE(doc.strainAtPoints().empty());
        EXPECT_EQ(lower(doc), c.text + "\t\t");
    }
}

// Geographic data: the place in longitude and latitude, the distance in kilometres, and distance
// weighting named with its alpha.
TEST(PickStatusText, GeographicPickInDegreesAndKilometres) {
    MyDocument doc;
    std::vector<Station> stations;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            stations.push_back(
                station2D("G" + std::to_string(4 * i + j), -122.3 + 0.1 * i, 38.1 + 0.1 * j, 1e-3 * i, 2e-3 * j));
    install(doc, stations, 6, "LL");
    setPick(doc, 1, 6, 20, false);
    const ZoneTriple z = doc.avUtmZone();
    const Pair en = TheOperator::utmForLongitude(-122.15, 38.25, z.zoneLong, z.zoneLat, z.lambda0);
    doc.computeStrainAtPoint(en.first, en.second, PickPhase::Press);
    EXPECT_EQ(lower(doc),
              "Strain at point (longitude = -122.1500\u00B0, latitude = 38.2500\u00B0): estimated from all 16 "
              "stations, weighted by distance with alpha = 20.00 km.\t\t");
}

}  // namespace
}  // namespace ostrel
