/*
 * Helpers that run a program as a child process and capture what it prints. runProgram is the
 * core: it spawns the program with its standard output and error sent to two files in a temporary
 * ScratchFolder, waits for it, and returns the exit status and both files' text. runCli puts the
 * ostrel-cli path in front of the arguments, and runWithFileSizeLimit wraps them in a bash command
 * line; both then call runProgram. norcalLayouts reads the bundled station file and writes it
 * again as text in three layouts.
 */
#include "CliTestSupport.h"

#include "records/NumberText.h"
#include "stationfiles/StationFileReader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace ostrel::clitest {

// An unreadable or missing file leaves the stream failed, so nothing is copied and the result is
// empty.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

RunResult runCli(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    std::vector<std::string> argv{OSTREL_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, environment);
}

RunResult runWithFileSizeLimit(int kilobytes, const std::vector<std::string>& argv,
                               const std::vector<std::string>& environment) {
    // bash's ulimit -f counts blocks of 1024 bytes.
    std::vector<std::string> wrapped{"/bin/bash", "-c", "trap '' XFSZ; ulimit -f \"$0\" && exec \"$@\"",
                                     std::to_string(kilobytes)};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return runProgram(wrapped, environment);
}

RunResult runProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    ScratchFolder capture;
    const std::string outPath = capture.path("stdout");
    const std::string errPath = capture.path("stderr");

    // posix_spawn takes non-const char pointers, so the strings are copied. The vector is not
    // resized afterwards, so the pointers from data() stay valid until the spawn.
    std::vector<std::string> argStrings = args;
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    // An entry given here replaces the test's own of that name.
    auto given = [&](const std::string& entry) {
        // The name keeps its '=' so that "PATH=x" replaces PATH but not a variable named PATHX.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        for (const std::string& e : environment)
            if (e.rfind(name, 0) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!given(*e)) envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument must be a full path to the program.
    const int spawned = posix_spawn(&pid, argStrings.front().c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argStrings.front();
        return result;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A program killed by a signal has no exit code and reports -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Both files are read before `capture` goes out of scope and deletes its folder.
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

ScratchFolder::ScratchFolder() {
    // The process id together with this counter gives each object in a test process its own folder
    // name. remove_all then clears anything left under that name by an earlier process with the
    // same id.
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("ostrel-cli-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

ScratchFolder::~ScratchFolder() {
    // This overload reports failures through the error code instead of throwing, so the destructor
    // cannot throw.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string ScratchFolder::write(const std::string& name, const std::string& bytes) const {
    const std::string p = path(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// The station file's velocities and errors are in m/yr and are multiplied by 1000 here. The psvelo
// lines give east, north, both errors, a zero correlation and the name. The station-file lines
// instead put each velocity directly before its error.
NorcalLayouts norcalLayouts() {
    const StationsReadResult read = stationsFromTextFile(kNorcal);
    NorcalLayouts out;
    out.csv = "Site,Lon,Lat,dE,dN,sE,sN\n";
    out.stationFileMm = "Xe 2 LL\n";
    // The example's velocities have six decimals in m/yr, so three in mm/yr hold them exactly.
    for (const Station& s : read.readStations) {
        const double ve = *s.u1() * 1000, se = *s.u1Err() * 1000, vn = *s.u2() * 1000, sn = *s.u2Err() * 1000;
        out.psvelo += cformat("%.6f %.6f %.3f %.3f %.3f %.3f 0 %s\n", *s.x1i(), *s.x2i(), ve, vn, se, sn,
                              s.stationName().c_str());
        out.csv +=
            cformat("%s,%.6f,%.6f,%.3f,%.3f,%.3f,%.3f\n", s.stationName().c_str(), *s.x1i(), *s.x2i(), ve, vn, se, sn);
        out.stationFileMm +=
            cformat("%s %.6f %.6f %.3f %.3f %.3f %.3f\n", s.stationName().c_str(), *s.x1i(), *s.x2i(), ve, se, vn, sn);
    }
    return out;
}

}  // namespace ostrel::clitest
