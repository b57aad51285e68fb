// GDAL's KML driver, an independent reader, must see the same placemarks as Placken: per recognised
// folder the same number of features in the same order, with the same names (escapes undone) and
// the same coordinates.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "converter/FolderRule.h"
#include "converter/KmlConverter.h"

namespace placken {
namespace {

// One placemark as either reader reports it: its name and its coordinate pairs in order. A third
// value per position, if any, is never read by pointsOf.
struct Feature {
    std::string name;
    std::vector<std::pair<double, double>> points;
};

using Layers = std::map<std::string, std::vector<Feature>>;

// Brackets become spaces and the text is split at pairSeparator. Each piece gives x from its start
// and y from just after the first coordSeparator found past its leading spaces. Skipping those
// spaces matters when the separator is a space: GDAL's "(1.5 2.5,3 4)" gives " 1.5 2.5" and "3 4
// ", so (1.5, 2.5) and (3, 4). A piece without a separator, such as a blank one, adds nothing.
std::vector<std::pair<double, double>> pointsOf(std::string text, char pairSeparator, char coordSeparator) {
    for (char& c : text) {
        if (c == '(' || c == ')') c = ' ';
    }
    std::vector<std::pair<double, double>> points;
    std::istringstream pairs(text);
    for (std::string pair; std::getline(pairs, pair, pairSeparator);) {
        std::size_t cut = pair.find(coordSeparator, pair.find_first_not_of(' '));
        if (cut == std::string::npos) continue;
        points.emplace_back(std::strtod(pair.c_str(), nullptr), std::strtod(pair.c_str() + cut + 1, nullptr));
    }
    return points;
}

// Layers and features as `ogrinfo -al` lists them.
Layers gdalLayers(const std::string& kml) {
    Layers layers;
    // Runs ogrinfo read-only over all layers, discards its errors and reads all of its output. If
    // the pipe cannot be opened, the layers stay empty, which the test's first assertion rejects.
    FILE* pipe = popen(("ogrinfo -ro -al -q '" + kml + "' 2>/dev/null").c_str(), "r");
    if (!pipe) return layers;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
    std::istringstream lines(text);
    std::string layer;
    for (std::string line; std::getline(lines, line);) {
        // Each rfind(prefix, 0) == 0 is a starts-with test. A feature line opens a record in the
        // current layer, and the later name and geometry lines fill it. 12 and 18 are the lengths
        // of the prefixes cut off.
        if (line.rfind("Layer name: ", 0) == 0) {
            layer = line.substr(12);
        } else if (line.rfind("OGRFeature(", 0) == 0) {
            layers[layer].emplace_back();
        } else if (line.rfind("  Name (String) = ", 0) == 0) {
            layers[layer].back().name = line.substr(18);
        } else if (line.rfind("  POINT (", 0) == 0 || line.rfind("  LINESTRING (", 0) == 0 ||
                   line.rfind("  POLYGON ((", 0) == 0) {
            // The coordinate text starts at the first bracket, so points, lines and polygons all
            // go through one parse: pairs split at commas, x split from y at a space.
            layers[layer].back().points = pointsOf(line.substr(line.find('(')), ',', ' ');
        }
    }
    return layers;
}

// The records of Placken's output of one folder.
std::vector<Feature> plackenRecords(const std::string& text) {
    // Records are blocks of lines, each ended by a blank line. A block's first line only opens the
    // record, "Name=" gives the name, lines without '=' are coordinates, and other key=value lines
    // are ignored.
    std::vector<Feature> records;
    std::istringstream lines(text);
    bool open = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            open = false;
        } else if (!open) {
            records.emplace_back();
            open = true;
        } else if (line.rfind("Name=", 0) == 0) {
            records.back().name = line.substr(5);
        } else if (line.find('=') == std::string::npos) {
            // Each line holds one "x,y" pair, so '\n' as pair separator keeps it whole and ','
            // splits x from y.
            auto points = pointsOf(line, '\n', ',');
            records.back().points.insert(records.back().points.end(), points.begin(), points.end());
        }
    }
    return records;
}

// Gives every recognised folder a sink. Each sink appends straight into files under the rule's
// file name, so commit has nothing left to do.
class Collect : public ConversionClient {
public:
    struct Sink : OutputSink {
        Sink(std::map<std::string, std::string>& f, std::string n) : files(f), folder(std::move(n)) {}
        void write(std::string_view text) override { files[folder] += text; }
        bool commit(std::string&) override { return true; }
        std::string name() const override { return folder; }
        std::map<std::string, std::string>& files;
        std::string folder;
    };
    std::unique_ptr<OutputSink> openOutput(const FolderRule& rule, std::string&) override {
        return std::make_unique<Sink>(files, std::string(rule.fileName));
    }
    void log(std::string_view) override {}
    void problem(std::string_view) override {}
    std::map<std::string, std::string> files;  // by output file name
};

TEST(GdalOracle, SeesThePlacemarksPlackenConverts) {
    if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "ogrinfo is not installed";
    for (const char* fixture : {"ostrel_writer_delaunay", "ostrel_writer_grid", "ostrel_all_folders"}) {
        const std::string path = PLACKEN_FIXTURES "/" + std::string(fixture) + ".kml";
        Layers gdal = gdalLayers(path);
        ASSERT_FALSE(gdal.empty()) << fixture;
        Collect client;
        std::ifstream in(path, std::ios::binary);
        convertKml(in, path, client);
        // GDAL's layers drive the comparison. Each layer must be a folder the converter
        // recognises, and its features must match the converter's records one by one, in order.
        for (const auto& [layer, features] : gdal) {
            const FolderRule* rule = recogniseFolder(layer);
            ASSERT_NE(rule, nullptr) << layer;
            // operator[] yields empty text for a file that was never written; that gives zero
            // records and fails the count check.
            std::vector<Feature> records = plackenRecords(client.files[std::string(rule->fileName)]);
            ASSERT_EQ(records.size(), features.size()) << fixture << " " << layer;
            for (std::size_t i = 0; i < records.size(); ++i) {
                EXPECT_EQ(records[i].name, features[i].name) << fixture << " " << layer << " " << i;
                // Asserted so the point loop below never indexes past the shorter list.
                ASSERT_EQ(records[i].points.size(), features[i].points.size()) << fixture << " " << layer << " " << i;
                for (std::size_t k = 0; k < records[i].points.size(); ++k) {
                    EXPECT_NEAR(records[i].points[k].first, features[i].points[k].first, 1e-10);
                    EXPECT_NEAR(records[i].points[k].second, features[i].points[k].second, 1e-10);
                }
            }
        }
    }
}

}  // namespace
}  // namespace placken
