/*
 * Runs the placken-cli program through the shell and checks what it prints, the status it exits
 * with, and the files it puts in the output folder against the expected fixtures. Usage errors
 * exit with 1. Input that is unreadable, foreign or cut short, or an output that cannot be
 * written, exits with 2. Each test gets its own temporary folder from the PlackenCli fixture.
 * Standard error goes to a file in that folder and is read back after the program exits.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// status stays -1 when popen fails or when the program does not exit normally.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps the argument in single quotes for the shell and turns each embedded quote into '\''. For
// example, it's becomes 'it'\''s'.
std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class PlackenCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("placken-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The program's standard output is read through the pipe until it closes. pclose then waits
    // for the exit and gives the status, and only after that is the redirected standard error file
    // complete.
    CliRun run(const std::vector<std::string>& args) {
        std::string command = quoted(PLACKEN_CLI);
        for (const auto& arg : args) command += " " + quoted(arg);
        command += " 2>" + quoted((dir / "stderr").string());
        CliRun result;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return result;
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
        int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = read(dir / "stderr");
        return result;
    }

    fs::path dir;
};

// The fixture path is built by string-literal concatenation with PLACKEN_FIXTURES.
const std::string kFixture = PLACKEN_FIXTURES "/ostrel_all_folders.kml";

TEST_F(PlackenCli, ConvertsEveryFolderIntoTheOutputDirectory) {
    // Neither new nor gis exists yet, so this also tests that the program creates the missing
    // folders.
    fs::path out = dir / "new" / "gis";  // created when missing
    CliRun r = run({kFixture, "--output-dir", out.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "KML Filename = ostrel_all_folders.kml\n"
              "   Ouput File = Magnitudes.txt\n   Ouput File = polygons.txt\n   Ouput File = Exten Axes.txt\n"
              "   Ouput File = Short Axes.txt\n   Ouput File = Shear planes.txt\n   Ouput File = Vectors.txt\n"
              "   Ouput File = Stations.txt\nFinished parsing input file = ostrel_all_folders.kml\n");
    // Each file written is compared with the fixture of the same name. The count of 7 then rules
    // out any extra or temporary files.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        ++files;
        std::string name = entry.path().filename().string();
        EXPECT_EQ(read(entry.path()), read(PLACKEN_FIXTURES "/expected/ostrel_all_folders/" + name)) << name;
    }
    EXPECT_EQ(files, 7u);
}

TEST_F(PlackenCli, UsageErrorsAndHelp) {
    // The status-1 cases are: no arguments, no --output-dir, --output-dir without a value, an
    // unknown option, and two inputs. Only --help exits with 0.
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{}, 1},
        {{kFixture}, 1},
        {{kFixture, "--output-dir"}, 1},
        {{kFixture, "--bogus", "--output-dir", "x"}, 1},
        {{kFixture, kFixture, "--output-dir", "x"}, 1},
        {{"--help"}, 0},
    };
    for (const auto& [args, status] : cases) {
        CliRun r = run(args);
        EXPECT_EQ(r.status, status) << (args.empty() ? "" : args.back());
        if (status == 1) {
            EXPECT_NE(r.err.find("Try 'placken-cli --help'"), std::string::npos);
        }
    }
    // rfind at offset 0 checks that the -h text starts with the usage line.
    EXPECT_EQ(run({"-h"}).out.rfind("Usage: placken-cli INPUT.kml --output-dir DIR\n", 0), 0u);
}

TEST_F(PlackenCli, UnreadableInputIsStatusTwoAndWritesNothing) {
    CliRun missing = run({(dir / "absent.kml").string(), "--output-dir", (dir / "out").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err,
              "placken-cli: " + (dir / "absent.kml").string() + ": cannot read: No such file or directory\n");
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(fs::is_empty(dir / "out"));

    CliRun directory = run({dir.string(), "--output-dir", (dir / "out").string()});
    EXPECT_EQ(directory.status, 2);
    EXPECT_NE(directory.err.find("Is a directory"), std::string::npos);

    // The device is refused before any reading, because its stream would never end.
    CliRun device = run({"/dev/zero", "--output-dir", (dir / "out").string()});  // would never end
    EXPECT_EQ(device.status, 2);
    EXPECT_NE(device.err.find("placken-cli: /dev/zero: cannot read: not a regular file"), std::string::npos);

    // A file that is no KML of ours converts to nothing: said, and not a success.
    std::ofstream(dir / "picture.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    CliRun foreign = run({(dir / "picture.png").string(), "--output-dir", (dir / "out").string()});
    EXPECT_EQ(foreign.status, 2);
    EXPECT_NE(foreign.err.find("picture.png: no folder to convert"), std::string::npos) << foreign.err;
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST_F(PlackenCli, DamagedInputAndFailedWritesAreReportedWithStatusTwo) {
    // An export cut short inside its third folder (as `head -c` leaves it): the two folders before the
    // cut are written whole, the one the input ends inside is not written at all.
    std::string whole = read(kFixture);
    // The cut falls at the first run of five tabs after the name of the Extension Axes folder,
    // which leaves the input ending inside that folder.
    std::string cutText = whole.substr(0, whole.find("\t\t\t\t\t", whole.find("<name>Extension Axes")));
    std::ofstream(dir / "cut.kml") << cutText;
    // This directory only affects the later blocked run into out, and the cut run writes into a
    // separate folder.
    fs::create_directories(dir / "out" / "Stations.txt");  // cannot be replaced by a file
    // Two folders share one name. The second one must get its own file, polygons 2.txt, instead of
    // replacing the first.
    std::ofstream(dir / "twice.kml") << "<Folder>\n<name>Polygons</name>\n</Folder>\n"
                                        "<Folder>\n<name>Polygons</name>\n</Folder>\n";

    CliRun cut = run({(dir / "cut.kml").string(), "--output-dir", (dir / "cut").string()});
    EXPECT_EQ(cut.status, 2);
    EXPECT_EQ(cut.out,
              "KML Filename = cut.kml\n   Ouput File = Magnitudes.txt\n   Ouput File = polygons.txt\n"
              "Finished parsing input file = cut.kml\n");
    EXPECT_EQ(read(dir / "cut" / "Magnitudes.txt"),
              read(PLACKEN_FIXTURES "/expected/ostrel_all_folders/Magnitudes.txt"));
    EXPECT_FALSE(fs::exists(dir / "cut" / "Exten Axes.txt"));
    // The file ends without a newline after the cut, so the number of newlines equals the number
    // of the last line that the error message reports.
    std::size_t lastLine = static_cast<std::size_t>(std::count(cutText.begin(), cutText.end(), '\n'));
    EXPECT_NE(cut.err.find("cut.kml:" + std::to_string(lastLine) +
                           ": the file ends inside the folder \"Extension Axes\" begun at line 55 (inside the "
                           "placemark begun at line 58); Exten Axes.txt was not written"),
              std::string::npos)
        << cut.err;
    // Only Magnitudes.txt and polygons.txt may be present.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "cut"), fs::directory_iterator()),
              2);  // no temporary left

    CliRun blocked = run({kFixture, "--output-dir", (dir / "out").string()});
    EXPECT_EQ(blocked.status, 2);
    EXPECT_NE(blocked.err.find("cannot write " + (dir / "out" / "Stations.txt").string() + ": "), std::string::npos);
    // An output that could not be written must not be listed as written.
    EXPECT_EQ(blocked.out.find("Ouput File = Stations.txt"), std::string::npos);

    CliRun twice = run({(dir / "twice.kml").string(), "--output-dir", (dir / "twice").string()});
    EXPECT_EQ(twice.status, 0);
    EXPECT_TRUE(fs::exists(dir / "twice" / "polygons.txt"));
    EXPECT_TRUE(fs::exists(dir / "twice" / "polygons 2.txt"));

    // A plain file given as the output folder cannot hold any outputs, so the run fails with
    // status 2.
    std::ofstream(dir / "plain") << "x";
    EXPECT_EQ(run({kFixture, "--output-dir", (dir / "plain").string()}).status, 2);
}

}  // namespace
