#pragma once
// Running ostrel-cli from a test: its exit status and everything it printed.

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::clitest {

// The Northern California example (velocities in m/yr, geographic coordinates).
inline const std::string kNorcal = std::string(OSTREL_EXAMPLES) + "/norcal_gnss_velocities_m.txt";

// A 2DXe file of five stations in plain coordinates.
inline constexpr const char* kSmall =
    "Xe 2\n"
    "A 0 0 0.010 0.000 0.001 0.001\n"
    "B 10 0 0.020 0.001 0.001 0.001\n"
    "C 0 10 0.010 0.003 0.001 0.001\n"
    "D 10 10 0.020 0.004 0.001 0.001\n"
    "E 5 5 0.015 0.002 0.001 0.001\n";

// The Northern California example as psvelo (mm/yr, no correlation given), as CSV (mm/yr,
// header Site,Lon,Lat,dE,dN,sE,sN) and as a station file in mm/yr, made from the bundled station file.
struct NorcalLayouts {
    std::string psvelo, csv;
    std::string stationFileMm;  // an Ostrel station file (Xe 2 LL) holding the velocities in mm/yr
};
NorcalLayouts norcalLayouts();

// The bytes of a file (empty when it cannot be read).
std::string slurp(const std::string& path);

struct RunResult {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs ostrel-cli with `args`; `environment` entries ("NAME=value") are added to the test's own.
RunResult runCli(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});
// Runs any program: `argv` starts with its path.
RunResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
// Runs `argv` with files limited to `kilobytes` KiB and SIGXFSZ ignored, so that a write beyond the
// limit fails with "File too large" as on a full disk.
RunResult runWithFileSizeLimit(int kilobytes, const std::vector<std::string>& argv,
                               const std::vector<std::string>& environment = {});

// A fresh folder for one test, removed when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path dir_;
};

}  // namespace ostrel::clitest
