// Lines of GIS files for map overlays: every layer's lines and polygon rings, taken to longitude and
// latitude when the layer has a coordinate system, and clear refusals naming the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ScratchFolder.h"
#include "gis/OverlayLines.h"

namespace ostrel {
namespace {

// UTM zone 10 north: easting 500000 is the central meridian, 123 degrees west; northing 0 the equator.
const char* const kUtmLines = R"({"type": "FeatureCollection",
 "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32610"}},
 "features": [
  {"type": "Feature", "properties": {}, "geometry": {"type": "LineString",
   "coordinates": [[500000, 0], [500000, 1000000]]}},
  {"type": "Feature", "properties": {}, "geometry": {"type": "Point", "coordinates": [500000, 0]}},
  {"type": "Feature", "properties": {}, "geometry": null},
  {"type": "Feature", "properties": {}, "geometry": {"type": "MultiPolygon", "coordinates": [
   [[[400000, 0], [600000, 0], [600000, 200000], [400000, 0]],
    [[450000, 10000], [550000, 10000], [550000, 100000], [450000, 10000]]],
   [[[0, 0], [10, 0], [10, 10], [0, 0]]]]}}
 ]})";

TEST(OverlayLines, LinesAndRingsOfEveryFeatureTakenToLongitudeAndLatitude) {
    ScratchFolder dir;
    const std::string path = dir.write("utm.geojson", kUtmLines);
    const OverlayReadResult lonLat = readOverlayLines(path, true);
    ASSERT_TRUE(lonLat.ok) << lonLat.error;
    ASSERT_EQ(lonLat.parts.size(), 1u);
    EXPECT_TRUE(lonLat.parts[0].lonLat);
    // The line, the polygon's outer ring and hole, the second polygon's ring; the point is no line.
    ASSERT_EQ(lonLat.parts[0].lines.size(), 4u);
    EXPECT_EQ(lonLat.vertexCount, 14u);
    const auto& line = lonLat.parts[0].lines[0];
    ASSERT_EQ(line.size(), 2u);
    EXPECT_NEAR(line[0].first, -123, 1e-9);
    EXPECT_NEAR(line[0].second, 0, 1e-9);
    EXPECT_NEAR(line[1].first, -123, 1e-9);
    // 1000 km of grid northing on the central meridian: a meridian arc of 1000 km / 0.9996 on WGS 84.
    EXPECT_NEAR(line[1].second, 9.0465625, 1e-6);

    // Kept as written when asked.
    const OverlayReadResult asIs = readOverlayLines(path, false);
    ASSERT_TRUE(asIs.ok) << asIs.error;
    EXPECT_FALSE(asIs.parts[0].lonLat);
    EXPECT_EQ(asIs.parts[0].lines[0][1].second, 1000000);
}

TEST(OverlayLines, UnreadableFilesAreRefusedNamingThem) {
    ScratchFolder dir;
    const struct {
        std::string path, says;
    } cases[] = {
        {dir.write("points.geojson",
                   R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {},
                       "geometry": {"type": "Point", "coordinates": [1, 2]}}]})"),
         "holds no lines or polygons"},
        {dir.write("notes.txt", "these are not coordinates\n"), "not a vector file"},
        {dir.write("broken.geojson", R"({"type": "FeatureCollection", "features": [{"type": )"), "not a vector file"},
        {"/nonexistent/coast.gpkg", "not a vector file"},
    };
    for (const auto& c : cases) {
        const OverlayReadResult r = readOverlayLines(c.path, true);
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_EQ(r.error.rfind(c.path + ": ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
}

}  // namespace
}  // namespace ostrel
