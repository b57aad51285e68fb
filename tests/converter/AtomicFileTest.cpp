/*
 * Tests AtomicFile, which leaves its target untouched until commit, leaves no extra file in the
 * folder, and keeps the permissions the target had. It also tests that convertKml carries on when
 * one output cannot be written. The TempDir fixture gives each test its own empty folder named
 * after the test and removes it afterwards. Tests use entries() to count what remains in that
 * folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "converter/AtomicFile.h"
#include "converter/KmlConverter.h"

namespace placken {
namespace {

namespace fs = std::filesystem;

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name comes from the test's name, so the tests never share a folder.
        // remove_all clears anything left behind by an earlier run that was cut short.
        dir = fs::temp_directory_path() /
              ("placken-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Counts only the direct entries of the folder. A count of 1 shows that only the target is
    // left.
    std::size_t entries() { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }
    fs::path dir;
};

using AtomicFileTest = TempDir;

TEST_F(AtomicFileTest, ReplacesTheTargetOnlyOnCommit) {
    fs::path target = dir / "Stations.txt";
    std::ofstream(target) << "old";
    std::string error;
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.open(error)) << error;
        file.write("new text");
        // Writing before commit must not touch the target.
        EXPECT_EQ(read(target), "old");
        // Destroyed without commit: the old file stays and no temporary file is left behind.
    }
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(entries(), 1u);

    // These permissions are unusual, so the check after the commit can only pass if they were
    // carried over.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    AtomicFile file(target);
    ASSERT_TRUE(file.open(error)) << error;
    file.write("new ");
    file.write("text");
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(read(target), "new text");
    // The replacement keeps the permissions the user gave the earlier file.
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, ReportsFailuresWithTheReason) {
    std::string error;
    AtomicFile missingDir(dir / "no such dir" / "x.txt");
    EXPECT_FALSE(missingDir.open(error));
    // The error is the system's own text for a missing parent folder, with no path added.
    EXPECT_EQ(error, "No such file or directory");

    fs::create_directory(dir / "Stations.txt");  // the target is a directory: the rename fails
    AtomicFile onDirectory(dir / "Stations.txt");
    // The open succeeds even though the target is a directory. The failure shows only at commit.
    ASSERT_TRUE(onDirectory.open(error));
    onDirectory.write("text");
    EXPECT_FALSE(onDirectory.commit(error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(dir / "Stations.txt"));
    EXPECT_EQ(entries(), 1u);
}

// The window's way of using the library: it only chooses file names.
class ChosenFiles : public FileConversionClient {
public:
    // outputPath never declines and always puts the rule's file name in the test folder, so every
    // folder in the KML is written.
    explicit ChosenFiles(fs::path dir) : dir_(std::move(dir)) {}
    std::optional<fs::path> outputPath(const FolderRule& rule) override { return dir_ / rule.fileName; }
    void log(std::string_view) override {}
    void problem(std::string_view message) override { problems.emplace_back(message); }
    std::vector<std::string> problems;

private:
    fs::path dir_;
};

TEST_F(AtomicFileTest, FailedWriteOfAFolderIsReportedAndOthersAreWritten) {
    // A directory named Stations.txt stops the Stations folder from being written, while the
    // Polygons folder is still free to go through.
    fs::create_directory(dir / "Stations.txt");
    std::string kml =
        "<Folder>\n<name>Stations</name>\n<Placemark>\n</Placemark>\n</Folder>\n"
        "<Folder>\n<name>Polygons</name>\n<Placemark>\n</Placemark>\n</Folder>\n";
    std::istringstream in(kml);
    ChosenFiles client(dir);
    ConversionOutcome outcome = convertKml(in, "in.kml", client);
    EXPECT_EQ(outcome.writeFailures, 1u);
    EXPECT_FALSE(outcome.ok());
    ASSERT_EQ(client.problems.size(), 1u);
    EXPECT_EQ(client.problems[0].rfind("cannot write " + (dir / "Stations.txt").string() + ": ", 0), 0u);
    // The Polygons folder is written as polygons.txt despite the earlier failure, and it is the
    // only path listed in the outputs.
    EXPECT_EQ(read(dir / "polygons.txt"), "_SHAPE_TAG_=AREA\n\n");
    EXPECT_EQ(outcome.outputs, std::vector<std::string>{(dir / "polygons.txt").string()});
}

}  // namespace
}  // namespace placken
