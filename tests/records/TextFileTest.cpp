/*
 * Tests writeFileAtomically and readWholeFile inside a fresh temporary folder for each test, which
 * SetUp empties and creates and TearDown removes. Every call returns a result with an ok flag and
 * error text, and the tests require that text to name the path and the reason. Counting the
 * folder's entries after a write shows that no temporary file is left beside the target.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "records/TextFile.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs and separate tests apart. remove_all
        // first clears anything left by an aborted earlier run.
        dir_ = fs::temp_directory_path() / ("ostrel-textfile-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    std::size_t entries() const {
        // Counts only the folder's direct entries, not those of subfolders.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    fs::path dir_;
};

TEST_F(TextFileTest, WriteReplacesContentKeepsModeAndLeavesNoTemporaryFile) {
    const std::string target = path("stations.txt");
    ASSERT_TRUE(writeFileAtomically(target, "first\n").ok);
    ::chmod(target.c_str(), 0640);
    const std::string big(3 << 20, 'x');  // larger than one read chunk
    const WriteFileResult w = writeFileAtomically(target, big);
    ASSERT_TRUE(w.ok) << w.error;
    const ReadFileResult r = readWholeFile(target);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, big);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The one entry is the target itself, so no temporary file is left behind.
    EXPECT_EQ(entries(), 1u);
}

TEST_F(TextFileTest, FailedWriteNamesThePathAndLeavesTargetAndFolderUntouched) {
    const std::string missingFolder = path("no-such-folder/out.txt");
    const WriteFileResult w = writeFileAtomically(missingFolder, "data");
    EXPECT_FALSE(w.ok);
    EXPECT_NE(w.error.find(missingFolder), std::string::npos) << w.error;
    EXPECT_NE(w.error.find("No such file"), std::string::npos) << w.error;

    // A folder in the way of the target: refused, the folder and its content survive.
    fs::create_directories(dir_ / "taken" / "inner");
    const WriteFileResult d = writeFileAtomically(path("taken"), "data");
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.error.find(path("taken")), std::string::npos) << d.error;
    EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "inner"));
    // The one entry is the taken folder, so a refused write leaves no temporary file.
    EXPECT_EQ(entries(), 1u);
}

TEST_F(TextFileTest, ReadRefusalsNameThePathAndTheReason) {
    struct Case {
        std::string path;
        std::size_t maxBytes;
        const char* reason;
    };
    { std::ofstream(path("ten.txt")) << "0123456789"; }
    // The limit of 9 refuses the ten-byte file, while a limit of 10 reads it, so a file exactly at
    // the limit is accepted.
    const Case cases[] = {
        {path("absent.txt"), kMaxTextFileBytes, "No such file"},
        {dir_.string(), kMaxTextFileBytes, "folder"},
        {path("ten.txt"), 9, "larger than"},
        {"", kMaxTextFileBytes, "no file name"},
    };
    for (const Case& c : cases) {
        const ReadFileResult r = readWholeFile(c.path, c.maxBytes);
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_TRUE(r.bytes.empty());
        // The empty path has no name to appear in the error, so only the reason is checked.
        if (!c.path.empty()) {
            EXPECT_NE(r.error.find(c.path), std::string::npos) << r.error;
        }
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
    const ReadFileResult ok = readWholeFile(path("ten.txt"), 10);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.bytes, "0123456789");
}

}  // namespace
}  // namespace ostrel
