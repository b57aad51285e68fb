// The converter reads what the writer produces: every placemark of every folder becomes one GIS
// text record with its name, attributes and coordinates. The two programs share no code; only this
// test links both.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "KmlFixture.h"
#include "converter/KmlConverter.h"
#include "kml/KmlDocument.h"

namespace ostrel {
namespace {

// Keeps each converter output in memory under its file name, collects reported problems so the
// test can require none, and drops log text.
class MemoryClient : public placken::ConversionClient {
public:
    // Text written to a sink stays in its own buffer until commit. Commit appends the buffer to
    // the client's entry for that file name, so two sinks with the same name add up instead of
    // overwriting each other.
    struct Sink : placken::OutputSink {
        Sink(MemoryClient& c, std::string n) : client(c), fileName(std::move(n)) {}
        void write(std::string_view text) override { buffer += text; }
        // Always reports success and never fills in the error text.
        bool commit(std::string&) override {
            client.files[fileName] += buffer;
            return true;
        }
        std::string name() const override { return fileName; }
        MemoryClient& client;
        std::string fileName, buffer;
    };
    // Never fails: each folder rule gets a sink named after its fileName, and the error text is
    // left untouched.
    std::unique_ptr<placken::OutputSink> openOutput(const placken::FolderRule& rule, std::string&) override {
        return std::make_unique<Sink>(*this, std::string(rule.fileName));
    }
    void log(std::string_view) override {}
    void problem(std::string_view message) override { problems.emplace_back(message); }

    std::map<std::string, std::string> files;
    std::vector<std::string> problems;
};

// One converter record: its shape line and every non-empty line after it, up to the next shape
// line.
struct Record {
    std::string shape;
    std::vector<std::string> lines;  // everything after the shape tag

    // Returns the rest of the first line that starts with key followed by '='. For key "Name" and
    // line "Name=A&B" that is "A&B". The '=' keeps "Name" from matching a longer key. Returns
    // "(none)" when absent, so a failed comparison prints readable text.
    std::string value(const std::string& key) const {
        for (const std::string& line : lines)
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        return "(none)";
    }
    // Attribute lines hold '=' and coordinate lines do not, so this counts coordinate lines.
    std::size_t coordinateLines() const {
        std::size_t n = 0;
        for (const std::string& line : lines) n += line.find('=') == std::string::npos;
        return n;
    }
};

// Splits converter output at each line starting with the shape tag. Lines before the first tag and
// empty lines are dropped.
std::vector<Record> records(const std::string& file) {
    std::vector<Record> out;
    std::istringstream lines(file);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 is a prefix test; it cannot match later in the line.
        if (line.rfind("_SHAPE_TAG_=", 0) == 0)
            out.push_back({line, {}});
        else if (!line.empty() && !out.empty())
            out.back().lines.push_back(line);
    }
    return out;
}

// Uses EXPECT, not ASSERT, so the client is returned even when conversion fails and the caller's
// checks still run.
MemoryClient convert(const std::string& kml) {
    MemoryClient client;
    std::istringstream in(kml);
    const placken::ConversionOutcome outcome = placken::convertKml(in, "/tmp/export.kml", client);
    EXPECT_TRUE(outcome.ok());
    // The streamed message is only built when the expectation fails, that is when problems is
    // non-empty, so front() is never called on an empty vector.
    EXPECT_TRUE(client.problems.empty()) << client.problems.front();
    return client;
}

// Counts "<Placemark>" openings; each search resumes one past the last hit.
std::size_t placemarks(const std::string& folderText) {
    std::size_t n = 0;
    for (auto at = folderText.find("<Placemark>"); at != std::string::npos; at = folderText.find("<Placemark>", at + 1))
        ++n;
    return n;
}

// Every folder of the written KML must come out of the converter as exactly one file, with one
// record per placemark, the shape tag of its geometry and each coordinate line copied verbatim.
// This is checked for four exports: Delaunay cells, two kinds of grid, and longitude/latitude
// input.
TEST(ConverterRoundTrip, EveryFolderOfEveryKindOfExportConverts) {
    struct Variant {
        const char* what;
        // A plain function pointer, which the captureless lambdas below convert to.
        void (*change)(KmlInput&);
    } variants[] = {
        {"Delaunay cells and every layer", [](KmlInput&) {}},
        {"nearest-neighbour grid with a cell lacking its result",
         [](KmlInput& in) {
             in.kindOfCells = KindOfCells::GridNearestNeighbor;
             in.gridString = {"Nearest neighbor: Grid spacing (km) = 10.00", "# of neighbors = 3",
                              "Max. distance (km) = 50.00"};
             in.cells[0].rectangle = {5000000, 500000, 10000, 10000};
             // A second cell without strain: it is still a placemark and must still become a
             // record.
             in.cells.push_back(Cell{{4990000, 500000, 10000, 10000}, std::nullopt, ""});
         }},
        {"distance-weighted grid coloured by rotation error, thin ticks",
         [](KmlInput& in) {
             in.kindOfCells = KindOfCells::GridDistanceWeighted;
             in.settings.colorOfCells = 10;
             in.gridString = {"Distance weighted: Grid spacing (km) = 5.00", "# of neighbors = 3",
                              "Alpha (km) = 20.00"};
             in.cells[0].rectangle = {5000000, 500000, 5000, 5000};
             in.bestFitForAll[0].emaxErr = 1;
         }},
        {"geographic polygons, final frame, strain at points",
         [](KmlInput& in) {
             in.coordinatesFormat = "LL";
             for (Station& st : in.stations) {
                 st.setX1i(3.1), st.setX2i(45.1), st.setX1f(3.1), st.setX2f(45.1);
             }
             in.referenceFrame = "f";
             in.polygons = {{{3.5, 45.25}, {3.0, 45.0}, {2.5, 45.5}}};
             in.strainAtPoints = {kmltest::strainAt(505000, 5002000)};
         }},
    };
    // Maps each folder name to its converter file and expected shape tag. Cells and polygons are
    // areas, axes, planes and vectors are lines, and stations are points.
    const std::map<std::string, std::pair<std::string, std::string>> files = {
        {"Cells", {"Magnitudes.txt", "_SHAPE_TAG_=AREA"}},
        {"Polygons", {"polygons.txt", "_SHAPE_TAG_=AREA"}},
        {"Extension Axes", {"Exten Axes.txt", "_SHAPE_TAG_=LINE"}},
        {"Shortening Axes", {"Short Axes.txt", "_SHAPE_TAG_=LINE"}},
        {"int Shear Planes", {"Shear planes.txt", "_SHAPE_TAG_=LINE"}},
        {"Displ. Vectors", {"Vectors.txt", "_SHAPE_TAG_=LINE"}},
        {"Stations", {"Stations.txt", "_SHAPE_TAG_=POINT"}},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        KmlInput in = kmltest::smallInput();
        v.change(in);
        const std::string kml = kmlDocument(in);
        const MemoryClient client = convert(kml);
        const auto folders = kmltest::folderNames(kml);
        // Equal counts mean no file appears without a folder behind it.
        EXPECT_EQ(client.files.size(), folders.size());
        for (const std::string& name : folders) {
            SCOPED_TRACE(name);
            // at() throws for a folder missing from the table, which fails the test.
            const auto& [file, shape] = files.at(name);
            ASSERT_TRUE(client.files.count(file));
            const std::vector<Record> recs = records(client.files.at(file));
            const std::string folderText = kmltest::folder(kml, name);
            // ASSERT returns from the whole test, so any remaining variants are skipped after a
            // mismatch.
            ASSERT_EQ(recs.size(), placemarks(folderText));
            for (const Record& r : recs) {
                EXPECT_EQ(r.shape, shape);
                EXPECT_GT(r.coordinateLines(), 0u);
                // Every coordinate line comes over unchanged.
                for (const std::string& line : r.lines) {
                    if (line.find('=') == std::string::npos) {
                        // The coordinate line must appear as a whole KML line, after a tab and
                        // before a newline, so a shortened or partial number cannot match.
                        EXPECT_NE(folderText.find("\t" + line + "\n"), std::string::npos) << line;
                    }
                }
            }
        }
    }
}

// Names with XML-special characters and separators must reach the converter's Name attribute as
// they were typed, and the attribute values must be converted back as well.
TEST(ConverterRoundTrip, NamesAndAttributesComeBack) {
    KmlInput in = kmltest::smallInput();
    const std::vector<std::string> names = {"A&B", "<C>", "D \"quoted\" & <tagged>", "Z\xC3\xBCrich; a: b"};
    // Adds a fourth adequate station so there is one for each name.
    in.adeqStations.push_back(kmltest::plotStation("", 505000, 5005000));
    for (std::size_t i = 0; i < names.size(); ++i) in.adeqStations[i].setStationName(names[i]);
    const MemoryClient client = convert(kmlDocument(in));

    for (const char* file : {"Stations.txt", "Vectors.txt"}) {
        SCOPED_TRACE(file);
        const std::vector<Record> recs = records(client.files.at(file));
        ASSERT_EQ(recs.size(), names.size());
        // Records come out in station order, so record i carries name i.
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(recs[i].value("Name"), names[i]);
        EXPECT_EQ(recs[0].value("Method"), "Displ. Vector");
        // The plot copy's grid displacement 0.02 m, as the true east component (divided by the
        // point scale 0.9996 of the central meridian).
        EXPECT_EQ(recs[0].value("east_(m)"), "0.02001");
        EXPECT_EQ(recs[0].value("error_north_(m)"), "0.001");  // the last piece holds the closing tag
    }

    const Record axis = records(client.files.at("Exten Axes.txt")).front();
    EXPECT_EQ(axis.value("Method"), "Best fit for all");
    EXPECT_EQ(axis.value("Extension_magnitude"), "0.000002");
    // Grid trend 30, as an azimuth from true north (less the meridian convergence there).
    EXPECT_EQ(axis.value("Orientation"), "30.09");

    // The Delaunay triangle closes by repeating its first vertex: 3 + 1 = 4 coordinate lines.
    const Record cell = records(client.files.at("Magnitudes.txt")).front();
    EXPECT_EQ(cell.value("Method"), "Delaunay");
    EXPECT_EQ(cell.value("Rotation"), "-0.0000002");
    EXPECT_EQ(cell.coordinateLines(), 4u);
}

}  // namespace
}  // namespace ostrel
