/*
 * Runs whole conversions through convertKml and checks their output files, log lines, problem
 * messages and outcome counts. MemoryClient stands in for the application. It records every file
 * name the converter proposes and returns no sink for names in skip. It keeps a sink's text only
 * when the converter commits it, so files holds exactly the committed outputs. Small builders put
 * KML together in a fixed tab-indented layout, and the line numbers expected in problem messages
 * depend on it. Fixtures and their expected outputs are read from PLACKEN_FIXTURES.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "converter/KmlConverter.h"

namespace placken {
namespace {

// Collects the outputs, log and problems of a conversion in memory.
class MemoryClient : public ConversionClient {
public:
    // Text stays in the sink until commit copies it into the client, so a folder the converter
    // abandons leaves no entry in files.
    struct Sink : OutputSink {
        Sink(MemoryClient& c, std::string n) : client(c), fileName(std::move(n)) {}
        void write(std::string_view text) override { buffer += text; }
        bool commit(std::string&) override {
            client.files[fileName] = buffer;
            return true;
        }
        std::string name() const override { return fileName; }
        MemoryClient& client;
        std::string fileName;
        std::string buffer;
    };

    // Each offered name goes into proposed before the skip check, so proposed also lists outputs
    // the client declines. Returning nullptr is the decline.
    std::unique_ptr<OutputSink> openOutput(const FolderRule& rule, std::string&) override {
        proposed.emplace_back(rule.fileName);
        if (skip.count(std::string(rule.fileName))) return nullptr;
        return std::make_unique<Sink>(*this, std::string(rule.fileName));
    }
    void log(std::string_view line) override { logLines.emplace_back(line); }
    void problem(std::string_view message) override { problems.emplace_back(message); }

    std::set<std::string> skip;
    std::vector<std::string> proposed;
    std::map<std::string, std::string> files;
    std::vector<std::string> logLines;
    std::vector<std::string> problems;
};

// The path has a directory, so the tests can see that log lines name only "in.kml" while problem
// messages carry the full path.
ConversionOutcome convert(const std::string& kml, MemoryClient& client) {
    std::istringstream in(kml);
    return convertKml(in, "/data/in.kml", client);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The opening Folder tag is the folder's first line, and problem messages cite it as where the
// folder began.
std::string folder(const std::string& name, const std::string& body) {
    return "\t<Folder>\n\t\t<name>" + name + "</name>\n\t\t<open>0</open>\n" + body + "\t</Folder>\n";
}

// A station placemark exactly as Ostrel writes it.
std::string station(const std::string& name, const std::string& coords = "-122.2000000000,37.7000000000") {
    // A station is exactly ten lines, starting with the Placemark tag; the line numbers expected
    // below rely on this.
    return "\t\t<Placemark>\n\t\t\t<name>" + name +
           "</name>\n\t\t\t<description>Displ. Vector: east (m) = 1.50000; north (m) = "
           "-0.25000</description>\n"
           "\t\t\t<styleUrl>#statM</styleUrl>\n\t\t\t<Point>\n\t\t\t\t<coordinates>\n\t\t\t\t\t" +
           coords + "\n\t\t\t\t</coordinates>\n\t\t\t</Point>\n\t\t</Placemark>\n";
}

std::string document(const std::string& folders) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
           "\t<Document>\n\t<name>/data/in.kml</name>\n" +
           folders + "\t</Document>\n</kml>\n";
}

// The record expected from station("P181"): shape tag, name, Method and fields from the
// description, one coordinate line, then a blank line ending the record. north is "-0.25" because
// its number is followed by the closing tag.
const std::string kStationRecord =
    "_SHAPE_TAG_=POINT\nName=P181\nMethod=Displ. Vector\neast_(m)=1.50000\nnorth_(m)=-0.25\n"
    "-122.2000000000,37.7000000000\n\n";

TEST(KmlConverter, StationsOnlyGivesOneFileAndThreeLogLines) {
    MemoryClient client;
    ConversionOutcome outcome = convert(document(folder("Stations", station("P181"))), client);
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(client.proposed, std::vector<std::string>{"Stations.txt"});
    EXPECT_EQ(client.logLines, (std::vector<std::string>{"KML Filename = in.kml", "   Ouput File = Stations.txt",
                                                         "Finished parsing input file = in.kml"}));
    EXPECT_EQ(client.files["Stations.txt"], kStationRecord);
    EXPECT_TRUE(client.problems.empty());
}

TEST(KmlConverter, ConvertsEveryFolderOstrelWrites) {
    // The writer_* fixtures come from Ostrel's own KML writer (names with & < > " ', Delaunay and
    // grid cells, ticks of best fit and of cells); all_folders is written by hand in the same layout.
    const std::vector<std::string> all = {"Magnitudes.txt",   "polygons.txt", "Exten Axes.txt", "Short Axes.txt",
                                          "Shear planes.txt", "Vectors.txt",  "Stations.txt"};
    // Each fixture lists the files it must produce, in the order they must be proposed. Each file
    // is compared byte for byte with its expected file.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"ostrel_all_folders", all},
        {"ostrel_writer_delaunay", all},
        {"ostrel_writer_grid", {"Magnitudes.txt", "Exten Axes.txt", "Short Axes.txt", "Shear planes.txt"}},
    };
    for (const auto& [fixture, files] : cases) {
        MemoryClient client;
        std::ifstream in(PLACKEN_FIXTURES "/" + fixture + ".kml", std::ios::binary);
        ASSERT_TRUE(in) << fixture;
        ConversionOutcome outcome = convertKml(in, fixture + ".kml", client);
        EXPECT_TRUE(outcome.ok()) << fixture;
        EXPECT_EQ(client.proposed, files) << fixture;
        for (const auto& name : files) {
            EXPECT_EQ(client.files[name], readFile(PLACKEN_FIXTURES "/expected/" + fixture + "/" + name))
                << fixture << " " << name;
        }
    }
}

// Folders are recognised by how their name starts, and case counts: "stations" is not recognised.
// The file name need not match the folder name ("Cells of grid 2" goes to Magnitudes.txt). An
// unrecognised or empty name proposes nothing.
TEST(KmlConverter, RecognisesFoldersByNamePrefix) {
    const std::pair<const char*, const char*> cases[] = {
        {"Cells of grid 2", "Magnitudes.txt"},
        {"Max Shear Planes", "Shear planes.txt"},
        {"int Shear Planes", "Shear planes.txt"},
        {"Stations &amp; more", "Stations.txt"},
        {"stations", nullptr},
        {"Other", nullptr},
        {"", nullptr},
    };
    for (const auto& [name, file] : cases) {
        MemoryClient client;
        convert(document(folder(name, station("P181"))), client);
        if (file) {
            EXPECT_EQ(client.proposed, std::vector<std::string>{file}) << name;
        } else {
            EXPECT_TRUE(client.proposed.empty()) << name;
        }
    }
}

TEST(KmlConverter, SkippedFolderWritesNothingAndLaterFoldersStillConvert) {
    MemoryClient client;
    // "Other" is unrecognised and Vectors.txt is declined. Neither stops the Stations folder from
    // converting, and neither adds an output line to the log, so the log keeps three lines.
    client.skip = {"Vectors.txt"};
    std::string kml = document(folder("Other", station("X")) + folder("Displ. Vectors", station("V")) +
                               folder("Stations", station("P181")));
    ConversionOutcome outcome = convert(kml, client);
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(client.files.size(), 1u);
    EXPECT_EQ(client.files["Stations.txt"], kStationRecord);
    EXPECT_EQ(client.logLines.size(), 3u);
}

TEST(KmlConverter, PlacemarkWithoutDescriptionAndOtherLineEnds) {
    std::string kml =
        document(folder("Polygons",
                        "\t\t<Placemark>\n\t\t\t<name>Outline 1</name>\n\t\t\t<styleUrl>#polyN</styleUrl>\n"
                        "\t\t\t<LineString>\n"
                        "\t\t\t\t<coordinates>\n\t\t\t\t\t1.0000000000,2.0000000000\n"
                        "\t\t\t\t\t3.0000000000,4.0000000000\n\t\t\t\t</coordinates>\n"
                        "\t\t\t</LineString>\n\t\t</Placemark>\n") +
                 folder("Stations", station("P&amp;1")));
    // A LineString in the Polygons folder gives an AREA record, and a placemark without a
    // description writes no Method or field lines.
    const std::string polygons =
        "_SHAPE_TAG_=AREA\nName=Outline 1\n1.0000000000,2.0000000000\n3.0000000000,4.0000000000\n\n";
    auto replaceAll = [](std::string text, const std::string& from, const std::string& to) {
        // The search resumes after the inserted text, so replacing "\n" with "\r\n" never finds
        // the new "\n" again and loops.
        for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
            text.replace(at, from.size(), to);
        }
        return text;
    };
    std::string upperTags = replaceAll(replaceAll(kml, "Placemark>", "PLACEMARK>"), "<name>", "<Name>");
    // The same document in five forms: LF, CRLF and lone CR line ends, a leading UTF-8 byte order
    // mark, and upper-case Placemark and name tags. Each must give the same two files.
    for (const std::string& variant :
         {kml, replaceAll(kml, "\n", "\r\n"), replaceAll(kml, "\n", "\r"), "\xEF\xBB\xBF" + kml, upperTags}) {
        MemoryClient client;
        EXPECT_TRUE(convert(variant, client).ok());
        EXPECT_EQ(client.files["polygons.txt"], polygons);
        // The escaped "&amp;" comes back as "&".
        EXPECT_EQ(client.files["Stations.txt"], replaceAll(kStationRecord, "P181", "P&1"));
    }
}

TEST(KmlConverter, FolderTheInputEndsInsideWritesNothing) {
    std::string kml = document(folder("Polygons", "") + folder("Stations", station("P181") + station("P182")));
    // The first cut ends just before P182's coordinate values, inside its placemark. The second
    // ends right after P181's closing tag, so no placemark is open and the message has no
    // placemark part.
    const std::pair<std::string, std::string> cuts[] = {
        {kml.substr(0, kml.find("\t\t\t\t\t-122", kml.find("P182"))), " (inside the placemark begun at line 22)"},
        {kml.substr(0, kml.find("\t\t<Placemark>", kml.find("P181"))), ""},
    };
    for (const auto& [cut, where] : cuts) {
        MemoryClient client;
        ConversionOutcome outcome = convert(cut, client);
        EXPECT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.inputProblems, 1u);
        // Polygons closed before the cut and was committed; Stations never closed, so its sink was
        // never committed.
        EXPECT_EQ(client.files.count("Stations.txt"), 0u);
        EXPECT_EQ(client.files.count("polygons.txt"), 1u);
        // Each cut ends with a newline after its last full line, so the newline count is the
        // number of the line the message cites.
        std::size_t lastLine = static_cast<std::size_t>(std::count(cut.begin(), cut.end(), '\n'));
        EXPECT_EQ(client.problems, std::vector<std::string>{"/data/in.kml:" + std::to_string(lastLine) +
                                                            ": the file ends inside the folder \"Stations\" begun "
                                                            "at line 9" +
                                                            where + "; Stations.txt was not written"});
        EXPECT_EQ(client.logLines, (std::vector<std::string>{"KML Filename = in.kml", "   Ouput File = polygons.txt",
                                                             "Finished parsing input file = in.kml"}));
    }
}

TEST(KmlConverter, MissingClosingTagsDoNotMergeRecords) {
    std::string first = station("A");
    first.erase(first.find("\t\t</Placemark>\n"));  // no </Placemark>
    std::string second = station("B");
    // 19 is the length of "\t\t\t\t</coordinates>\n": four tabs, fourteen characters and the
    // newline.
    second.erase(second.find("\t\t\t\t</coordinates>\n"), 19);  // no </coordinates>
    MemoryClient client;
    ConversionOutcome outcome = convert(document(folder("Stations", first + second + station("C"))), client);
    // Each missing closing tag counts as one input problem. All three records must still end
    // separately, each with one blank line, and no tag may be copied into the coordinates.
    EXPECT_EQ(outcome.inputProblems, 2u);
    const std::string& text = client.files["Stations.txt"];
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        // Moving on by one character also counts overlapping matches, so an extra blank line
        // anywhere would raise the "\n\n" count.
        for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at) ++n;
        return n;
    };
    EXPECT_EQ(count("_SHAPE_TAG_=POINT\nName="), 3u);
    EXPECT_EQ(count("\n\n"), 3u);
    EXPECT_EQ(text.find('<'), std::string::npos) << text;  // no tag copied as a coordinate
}

std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

TEST(KmlConverter, HostileInputEndsWithoutCrashOrHang) {
    // A fixed seed gives the same random bytes on every run.
    std::mt19937 random(12345);
    std::string binary(200000, '\0');
    for (char& c : binary) c = static_cast<char>(random());
    // 3 << 20 is three times the 1048576-byte line limit quoted below.
    std::string longLine(3 << 20, 'x');
    // The 100000 semicolons give that many empty pieces. The 140000 "k = 1; " pieces make a
    // 980000-byte line, just under the limit, with that many fields. The unclosed Folder and name
    // inputs end mid-element.
    const std::string inputs[] = {
        binary,
        "<Folder>\n<name>Stations</name>\n<Placemark>\n<coordinates>\n" + longLine,
        "<Folder>\n<name>Cells</name>\n<Placemark>\n<description>" + std::string(100000, ';') + "\n",
        "<Folder>\n<name>Cells</name>\n<Placemark>\n<description>" + repeated("k = 1; ", 140000) + "\n",
        "<Folder>",
        "<Folder>\n<name>Stations",
        std::string(100000, '\n'),
    };
    for (const std::string& input : inputs) {
        MemoryClient client;
        convert(input, client);
        // Whatever the input, the conversion must reach its finishing log line.
        ASSERT_GE(client.logLines.size(), 2u);
        EXPECT_EQ(client.logLines.back(), "Finished parsing input file = in.kml");
    }
    MemoryClient client;
    // The long line is the fifth line of inputs[1]. The Stations folder it sits in never closes,
    // so nothing is committed.
    ConversionOutcome outcome = convert(inputs[1], client);
    EXPECT_EQ(outcome.inputProblems, 2u);  // the long line, the folder cut short
    EXPECT_NE(client.problems[0].find(":5: the line is longer than 1048576 bytes"), std::string::npos);
    EXPECT_TRUE(client.files.empty());
}

}  // namespace
}  // namespace placken
