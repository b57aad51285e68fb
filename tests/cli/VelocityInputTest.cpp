// GNSS velocity files in the layouts users have, read by ostrel-cli as the bundled station files.

#include <gtest/gtest.h>

#include <sstream>

#include "CliTestSupport.h"
#include "stationfiles/StationFileReader.h"

namespace ostrel::clitest {
namespace {

TEST(CliVelocityInput, PsveloAndCsvGiveTheBestFitOfTheBundledFile) {
    ScratchFolder dir;
    const NorcalLayouts layouts = norcalLayouts();
    const std::string psvelo = dir.write("norcal.vel", layouts.psvelo);
    const std::string csv = dir.write("norcal.csv", layouts.csv);
    const std::string stationMm = dir.write("norcal_mm.txt", layouts.stationFileMm);

    const RunResult bundled = runCli({"compute", kNorcal, "--best-fit"});
    ASSERT_EQ(bundled.status, 0) << bundled.err;
    ASSERT_NE(bundled.out.find("Best fit for all"), std::string::npos) << bundled.out;
    const std::vector<std::vector<std::string>> runs = {
        {"compute", psvelo, "--best-fit"},
        {"compute", csv, "--best-fit", "--units", "mm/yr", "--columns",
         "name=Site,lon=Lon,lat=Lat,ve=dE,vn=dN,se=sE,sn=sN"},
        {"compute", csv, "--best-fit", "--units", "mm/yr"},  // the common names are found alone
        {"compute", stationMm, "--best-fit", "--units", "mm/yr"},
    };
    for (const auto& args : runs) {
        const RunResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << args[1] << "\n" << r.err;
        EXPECT_EQ(r.out, bundled.out) << args[1];
    }

    // Converted to metres by moving the decimal point: every number written is the bundled file's
    // own double, in its shortest text (-0.00142, not -0.0014199999999999998).
    const std::string converted = dir.path("converted.txt");
    ASSERT_EQ(runCli({"convert", psvelo, converted, "--to", "LL"}).status, 0);
    EXPECT_NE(slurp(converted).find("ASHL\t-122.67017\t42.180691\t-0.00142\t0.00018\t0.0068\t0.00013\n"),
              std::string::npos);
    const StationsReadResult original = stationsFromTextFile(kNorcal), copy = stationsFromTextFile(converted);
    ASSERT_EQ(copy.readStations.size(), original.readStations.size());
    for (std::size_t i = 0; i < copy.readStations.size(); ++i)
        for (const char* key : {"u1", "u2", "u1Err", "u2Err"})
            ASSERT_EQ(*copy.readStations[i].numberForKey(key), *original.readStations[i].numberForKey(key))
                << original.readStations[i].stationName() << " " << key;

    // info says what it read; a CSV table must say its unit.
    const RunResult info = runCli({"info", psvelo});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Stations:            284"), std::string::npos) << info.out;
    const RunResult noUnit = runCli({"info", csv});
    EXPECT_EQ(noUnit.status, 2);
    EXPECT_NE(noUnit.err.find(csv + ": say the unit"), std::string::npos) << noUnit.err;

    // A document saved from velocities keeps them rates per year, as the tidy table's names say; the
    // bundled station file does not say its time unit.
    const RunResult saved = runCli({"compute", psvelo, "--best-fit", "--save", dir.path("v.ostrel")});
    ASSERT_EQ(saved.status, 0) << saved.err;
    for (const auto& [input, perYear] :
         {std::pair{dir.path("v.ostrel"), true}, std::pair{std::string(kNorcal), false}}) {
        const RunResult table = runCli({"compute", input, "--best-fit", "--table", "-"});
        ASSERT_EQ(table.status, 0) << table.err;
        EXPECT_EQ(table.out.find("dilatation_per_yr") != std::string::npos, perYear) << input << "\n" << table.out;
        EXPECT_NE(table.out.find(perYear ? "dilatation_per_yr" : "dilatation,"), std::string::npos) << table.out;
    }
}

TEST(CliVelocityInput, OptionsAndStandardInput) {
    ScratchFolder dir;
    const std::string csv =
        dir.write("v.csv", "site,lon,lat,ve,vn\nA,-122,38,10,1\nB,-121,38,12,2\nC,-121.5,39,11,0\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {{"info", csv, "--units", "cm/yr"}, 1, "--units takes mm/yr, m/yr, mm or m, not 'cm/yr'"},
        {{"info", csv, "--input-format", "xls"}, 1, "--input-format takes ostrel, psvelo, csv, table or ogr"},
        {{"info", csv, "--units", "mm", "--columns", "velocity=ve"}, 1, "KEY=COLUMN"},
        {{"info", csv, "--units", "mm", "--columns", "ve=Vx"}, 2, "no column named 'Vx' for ve"},
        {{"info", csv, "--units", "mm", "--input-format", "psvelo"}, 2, ":1: 1 fields where psvelo lines have 7"},
    };
    for (const Case& c : cases) {
        const RunResult r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.err << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }

    // "-" reads standard input: convert a CSV table piped in into an Ostrel station file.
    const std::string out = dir.path("v.txt");
    const RunResult piped = runProgram(
        {"/bin/sh", "-c", std::string("\"$0\" convert - \"$1\" --to LL --units mm/yr < \"$2\""), OSTREL_CLI, out, csv});
    ASSERT_EQ(piped.status, 0) << piped.err;
    const StationsReadResult back = stationsFromTextFile(out);
    ASSERT_TRUE(back.okayToRead) << back.reason;
    ASSERT_EQ(back.readStations.size(), 3u);
    EXPECT_EQ(back.readStations[1].stationName(), "B");
    EXPECT_DOUBLE_EQ(*back.readStations[1].u1(), 0.012);
}

}  // namespace
}  // namespace ostrel::clitest

namespace ostrel::clitest {
namespace {

TEST(CliTidyTable, PandasAndNumpyReadEveryEstimateWithEmptyRowsWithoutResult) {
    ScratchFolder dir;
    const std::string psvelo = dir.write("norcal.vel", norcalLayouts().psvelo);
    const std::string table = dir.path("strain.csv");
    // A fine grid with a short reach leaves cells without a result.
    const RunResult r = runCli({"compute", psvelo, "--best-fit", "--at-stations", "nn:6:60", "--grid-nn", "50:4:30",
                                "--results", dir.path("r.txt"), "--table", table});
    ASSERT_EQ(r.status, 0) << r.err;
    const RunResult seen =
        runProgram({"/usr/bin/python3", std::string(OSTREL_TESTS) + "/cli/read_tidy_table.py", table});
    ASSERT_EQ(seen.status, 0) << seen.err;
    const std::string& out = seen.out;
    for (const char* expected :
         {"columns=kind,name,x_deg,y_deg,lon_deg,lat_deg,emax_per_yr,emax_err_per_yr,emax_trend_deg,emin_per_"
          "yr,",
          "rotation_rad_per_yr,rotation_err_rad_per_yr,rotation_deg_per_yr,rotation_err_deg_per_yr,rotation_"
          "snr,"
          "second_invariant_per_yr,second_invariant_err_per_yr,second_invariant_snr,stations_used,chi_square,"
          "reduced_chi_square,condition,gradient_xx_per_yr,gradient_xx_err_per_yr,gradient_xy_per_yr,",
          "strain_xy_per_yr,strain_xy_err_per_yr,strain_yy_per_yr,strain_yy_err_per_yr\n",
          "kind best_fit_all rows=1 without_result=0\n",
          "kind station rows=284 without_result=", "numeric columns all float=True"}) {
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    }
    // Some grid cells have no result and keep their row with empty values.
    const std::size_t grid = out.find("kind grid_cell rows=");
    ASSERT_NE(grid, std::string::npos) << out;
    EXPECT_EQ(out.find("without_result=0", grid), std::string::npos) << out;

    // The best fit is the one of the results file, at the location the results file gives.
    const std::string results = slurp(dir.path("r.txt"));
    std::istringstream lines(results.substr(results.find("Best fit for all:")));
    std::string line;
    for (int i = 0; i < 4; ++i) std::getline(lines, line);  // the title, a blank line, the header, the row
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    ASSERT_GE(cells.size(), 12u) << line;
    const std::string first = out.substr(out.find("first "));
    EXPECT_NE(first.find("first best_fit_all all emax=" + cells[2]), std::string::npos) << first << line;
    EXPECT_NE(first.find("dilatation=" + cells[8]), std::string::npos) << first << line;
    EXPECT_NE(first.find("lon=" + cells[0] + " lat=" + cells[1]), std::string::npos) << first << line;
    EXPECT_NE(first.find("stations=284"), std::string::npos) << first;
    EXPECT_NE(out.find("numpy first emax=" + cells[2]), std::string::npos) << out;
}

}  // namespace
}  // namespace ostrel::clitest
