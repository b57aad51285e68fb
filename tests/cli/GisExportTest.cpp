// GIS layers and rasters from ostrel-cli compute, opened by GDAL's own programs as a user's GIS
// would open them.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

#include "CliTestSupport.h"
#include "records/NumberText.h"

namespace ostrel::clitest {
namespace {

std::vector<std::string> splitCsv(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) out.push_back(cell);
    if (!line.empty() && line.back() == ',') out.emplace_back();
    return out;
}

// The rows of a tidy table as column name -> text.
std::vector<std::map<std::string, std::string>> tableRows(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = splitCsv(line);
    std::vector<std::map<std::string, std::string>> rows;
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = splitCsv(line);
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i) row[header[i]] = cells[i];
        rows.push_back(row);
    }
    return rows;
}

// Each expected substring is searched separately in the whole text. Order is not checked, and two
// equal entries are both met by the same occurrence.
void expectAll(const std::string& text, std::initializer_list<std::string> expected, const std::string& what) {
    for (const std::string& e : expected)
        EXPECT_NE(text.find(e), std::string::npos) << what << ": " << e << "\n" << text;
}

// The cells layer must hold as many features as the table has grid_cell rows, so that count is
// taken from the table first. The ogrinfo flags open the file read-only and print a summary of
// every layer.
TEST(CliGisExport, GeoPackageLayersFieldsCountsAndCrsAsOgrinfoSeesThem) {
    ScratchFolder dir;
    const std::string gpkg = dir.path("strain.gpkg");
    const std::string psvelo = dir.write("norcal.vel", norcalLayouts().psvelo);
    const RunResult r = runCli({"compute", psvelo, "--best-fit", "--at-stations", "nn:6:60", "--at-point", "-122:38",
                                "--grid-nn", "50:4:30", "--export", gpkg, "--table", dir.path("t.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::map<std::string, std::string>> rows = tableRows(slurp(dir.path("t.csv")));
    std::size_t cells = 0;
    for (const auto& row : rows) cells += row.at("kind") == "grid_cell";

    const RunResult info = runProgram({"/usr/bin/ogrinfo", "-ro", "-so", "-al", gpkg});
    ASSERT_EQ(info.status, 0) << info.err;
    expectAll(info.out,
              {"Layer name: stations\nMetadata:",
               "program=ostrel-cli",
               "input_file=" + psvelo,
               "settings=--best-fit --at-stations nn:6:60 --at-point",
               "Geometry: Point\nFeature Count: 284\n",
               "Layer name: best_fit",
               "Geometry: Point\nFeature Count: 1\n",
               "Layer name: strain_at_points",
               "Layer name: strain_at_stations",
               "Geometry: Point\nFeature Count: 284\n",
               "Layer name: cells",
               "Geometry: Polygon\nFeature Count: " + std::to_string(cells) + "\n",
               "Layer name: principal_axes",
               "Geometry: Line String",
               "ID[\"EPSG\",4326]",
               "dilatation_per_yr: Real",
               "dilatation_err_per_yr: Real",
               "emax_trend_deg: Real",
               "rotation_rad_per_yr: Real",
               "second_invariant_per_yr: Real",
               "stations_used: Integer",
               "chi_square: Real",
               "reduced_chi_square: Real",
               "condition: Real",
               "ve_m_per_yr: Real",
               "sn_m_per_yr: Real"},
              "ogrinfo");

    // The best fit's feature carries the values of the table, a station's estimate is named after it.
    const RunResult best = runProgram({"/usr/bin/ogrinfo", "-ro", "-q", gpkg, "best_fit"});
    ASSERT_EQ(best.status, 0) << best.err;
    // The table's first row is the best fit for all stations, the same estimate as the single
    // feature of the best_fit layer.
    const auto& first = rows.front();
    ASSERT_EQ(first.at("kind"), "best_fit_all");
    EXPECT_NE(best.out.find("stations_used (Integer) = 284"), std::string::npos) << best.out;
    const std::size_t at = best.out.find("dilatation_per_yr (Real) = ");
    ASSERT_NE(at, std::string::npos) << best.out;
    // 27 is the length of "dilatation_per_yr (Real) = " (17 plus 10 characters), so stod starts at
    // the number.
    const double inLayer = std::stod(best.out.substr(at + 27)), inTable = std::stod(first.at("dilatation_per_yr"));
    EXPECT_NEAR(inLayer, inTable, std::fabs(inTable) * 1e-9);
    // The -where filter selects the station's own estimate by name from the strain_at_stations
    // layer.
    const RunResult station =
        runProgram({"/usr/bin/ogrinfo", "-ro", "-q", "-where", "name='FARB'", gpkg, "strain_at_stations"});
    // At the station, to the projection's round trip (a tenth of a millimetre).
    EXPECT_NE(station.out.find("POINT (-123.000771 37.697212"), std::string::npos) << station.out;
}

TEST(CliGisExport, SingleLayerFormatsAndUtmData) {
    ScratchFolder dir;
    const std::string utm = dir.path("norcal_utm.txt");
    // The converted file is in UTM, so the layers are written in EPSG 32610, UTM zone 10 north.
    ASSERT_EQ(runCli({"convert", kNorcal, utm, "--to", "UTM"}).status, 0);
    const RunResult r = runCli({"compute", utm, "--delaunay", "--export", dir.path("tri.geojson")});
    ASSERT_EQ(r.status, 0) << r.err;
    // A single-layer format gets one file per layer, named after the requested path with the layer
    // name appended: tri.geojson gives tri_cells.geojson and tri_stations.geojson.
    const RunResult info = runProgram({"/usr/bin/ogrinfo", "-ro", "-so", "-al", dir.path("tri_cells.geojson")});
    ASSERT_EQ(info.status, 0) << info.err;
    // Triangles as polygons, in UTM zone 10 north, with plain strain (the station file says no rate).
    expectAll(info.out, {"Geometry: Polygon", "ID[\"EPSG\",32610]", "dilatation: Real", "kind: String"}, "geojson");
    const RunResult stations = runProgram({"/usr/bin/ogrinfo", "-ro", "-so", "-al", dir.path("tri_stations.geojson")});
    expectAll(stations.out, {"Feature Count: 284", "ID[\"EPSG\",32610]"}, "stations");

    // A file GDAL cannot make is an error, and leaves nothing behind.
    const RunResult bad = runCli({"compute", utm, "--best-fit", "--export", dir.path("missing/x.gpkg")});
    // A path GDAL cannot write to exits with status 2. An extension the program does not support
    // is a usage error and exits with status 1.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("cannot write " + dir.path("missing/x.gpkg")), std::string::npos) << bad.err;
    const RunResult usage = runCli({"compute", utm, "--best-fit", "--export", dir.path("x.dxf")});
    EXPECT_EQ(usage.status, 1);
    EXPECT_NE(usage.err.find(".gpkg, .geojson, .shp or .fgb"), std::string::npos) << usage.err;
}

// The grid spacing of 50 in "50:4:30" becomes a 50000 m pixel in the UTM raster, with y negative
// as GDAL reports north-up images.
TEST(CliGisExport, GridRasterBandsNodataAndGeoreferencing) {
    ScratchFolder dir;
    const std::string tif = dir.path("grid.tif");
    const std::string psvelo = dir.write("norcal.vel", norcalLayouts().psvelo);
    const RunResult r =
        runCli({"compute", psvelo, "--grid-nn", "50:4:30", "--export-raster", tif, "--table", dir.path("t.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const RunResult info = runProgram({"/usr/bin/gdalinfo", tif});
    ASSERT_EQ(info.status, 0) << info.err;
    expectAll(info.out,
              {"Driver: GTiff", "ID[\"EPSG\",32610]", "Pixel Size = (50000.000000000000000,-50000.000000000000000)",
               "Description = emax_per_yr", "Description = dilatation_per_yr", "Description = stations_used",
               "NoData Value=nan", "program=ostrel-cli"},
              "gdalinfo");
    // netCDF: one variable per quantity, named after it, on the same georeferenced grid.
    const std::string nc = dir.path("grid.nc");
    ASSERT_EQ(
        runCli({"compute", psvelo, "--grid-nn", "50:4:30", "--export-raster", nc, "--results", "/dev/null"}).status, 0);
    const std::string emaxVariable = "NETCDF:\"" + nc + "\":emax_per_yr";
    const RunResult ncInfo = runProgram({"/usr/bin/gdalinfo", nc});
    ASSERT_EQ(ncInfo.status, 0) << ncInfo.err;
    expectAll(ncInfo.out, {":dilatation_per_yr\n", ":stations_used\n", "program=ostrel-cli"}, "gdalinfo nc");
    const RunResult ncBand = runProgram({"/usr/bin/gdalinfo", emaxVariable});
    ASSERT_EQ(ncBand.status, 0) << ncBand.err;
    // The same corner as the GeoTIFF's, to the digits the cell centres keep.
    const std::string origin = info.out.substr(info.out.find("Origin = ("), 24);
    expectAll(ncBand.out, {"ID[\"EPSG\",32610]", origin, "Pixel Size = (50000.0000000000", "NoData Value=nan"},
              "gdalinfo nc variable");
    // Every cell of the table is a pixel of both rasters: where it has a result the band holds its
    // value, where it has none the pixel is NaN.
    int withResult = 0, without = 0;
    for (const auto& row : tableRows(slurp(dir.path("t.csv")))) {
        const bool noResult = row.at("emax_per_yr").empty();
        // At most three cells without a result and six with one are sampled, which keeps the
        // number of gdallocationinfo runs small.
        if (row.at("kind") != "grid_cell" || (noResult ? without >= 3 : withResult >= 6)) continue;
        const RunResult fromNc = runProgram(
            {"/usr/bin/gdallocationinfo", "-valonly", "-wgs84", emaxVariable, row.at("lon_deg"), row.at("lat_deg")});
        const RunResult v = runProgram(
            {"/usr/bin/gdallocationinfo", "-valonly", "-wgs84", "-b", "1", tif, row.at("lon_deg"), row.at("lat_deg")});
        EXPECT_EQ(fromNc.out, v.out) << row.at("name") << fromNc.err;
        ASSERT_EQ(v.status, 0) << v.err;
        if (noResult) {
            EXPECT_EQ(v.out, "nan\n") << row.at("name");
            ++without;
        } else {
            const double expected = std::stod(row.at("emax_per_yr"));
            EXPECT_NEAR(std::stod(v.out), expected, std::fabs(expected) * 1e-6) << row.at("name");
            ++withResult;
        }
    }
    EXPECT_GT(without, 0) << "the fixture needs cells without a result";
    EXPECT_GT(withResult, 0);
    // --export-raster with only a best fit has no grid to write, and this is a usage error with
    // status 1.
    EXPECT_EQ(runCli({"compute", kNorcal, "--best-fit", "--export-raster", tif}).status, 1);
}

// A homogeneous field u = t + L x in plain coordinates: the gradient columns are L by their axes
// (gradient_xy = d(u_x)/dy), the strain columns the Green strain ½(L + Lᵀ + LᵀL), and the
// dilatation is their trace to the order of the finite-strain terms.
TEST(CliGisExport, GradientColumnsOfAHomogeneousFieldByTheirAxes) {
    struct Case {
        const char* name;
        int dimension;
        // Row-major 3 by 3 matrix. In the 2D case only the top-left 2 by 2 block is used.
        std::array<double, 9> L;  // row-major
        std::vector<std::array<double, 3>> positions;
    };
    const std::vector<Case> cases = {
        {"2D",
         2,
         {2e-7, 5e-7, 0, -1e-7, -3e-7, 0, 0, 0, 0},
         {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}, {50, 20, 0}, {20, 70, 0}, {80, 60, 0}, {40, 40, 0}}},
        {"3D",
         3,
         {2e-7, 5e-7, -4e-7, -1e-7, -3e-7, 6e-7, 3e-7, -2e-7, 1e-7},
         {{0, 0, 0},
          {100, 0, 10},
          {0, 100, -20},
          {100, 100, 30},
          {50, 20, -40},
          {20, 70, 50},
          {80, 60, -10},
          {40, 40, 20},
          {60, 10, -30},
          {10, 50, 40}}},
    };
    const char axes[] = "xyz";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int d = c.dimension;
        // Each station line gives the name, the d coordinates, then each displacement followed by
        // its error of 0.001.
        std::string file = std::string("Xe ") + (d == 3 ? "3\n" : "2\n");
        for (std::size_t k = 0; k < c.positions.size(); ++k) {
            const auto& p = c.positions[k];
            file += "S" + std::to_string(k);
            for (int i = 0; i < d; ++i) file += " " + std::to_string(p[std::size_t(i)]);
            for (int i = 0; i < d; ++i) {
                // u_i = 0.01(i + 1) + Σ_j L_ij p_j. For the 2D station at (100, 0): u_x = 0.01 +
                // 2e-7·100 = 0.01002 and u_y = 0.02 − 1e-7·100 = 0.01999.
                double u = 0.01 * (i + 1);  // a translation
                for (int j = 0; j < d; ++j) u += c.L[std::size_t(3 * i + j)] * p[std::size_t(j)];
                char text[64];
                // %.17g keeps every digit of the double, so the fit sees the field exactly as
                // made.
                std::snprintf(text, sizeof text, " %.17g 0.001", u);
                file += text;
            }
            file += "\n";
        }
        ScratchFolder dir;
        const std::string input = dir.write("field.txt", file);
        const RunResult r =
            runCli({"compute", input, "--best-fit", "--table", dir.path("t.csv"), "--results", "/dev/null"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto row = tableRows(slurp(dir.path("t.csv"))).front();
        // A gradient_xz column exists only in 3D tables.
        EXPECT_EQ(row.count("gradient_xz"), d == 3 ? 1u : 0u);
        double trace = 0;
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j) {
                const std::string ij = std::string(1, axes[i]) + axes[j];
                EXPECT_NEAR(std::stod(row.at("gradient_" + ij)), c.L[std::size_t(3 * i + j)], 1e-13) << ij;
                double green = 0.5 * (c.L[std::size_t(3 * i + j)] + c.L[std::size_t(3 * j + i)]);
                // This adds ½(LᵀL)_ij. For 2D xx: ½(2e-7 + 2e-7) + ½((2e-7)² + (−1e-7)²) = 2e-7 +
                // 2.5e-14.
                for (int k = 0; k < d; ++k) green += 0.5 * c.L[std::size_t(3 * k + i)] * c.L[std::size_t(3 * k + j)];
                if (j >= i)
                    EXPECT_NEAR(std::stod(row.at("strain_" + ij)), green, 1e-15) << ij;
                else
                    EXPECT_EQ(row.count("strain_" + ij), 0u) << ij;  // the symmetric tensor once
                if (i == j) trace += std::stod(row.at("strain_" + ij));
            }
        // The allowed difference is 6e-13, which covers finite-strain terms of order L² at these
        // sizes.
        EXPECT_NEAR(std::stod(row.at("dilatation")), trace, 1e-6 * 6e-7);
    }
}

// Every estimate's significance is |value| / error at the chosen level, and the gradient and strain
// tensor go with the other quantities into the table, the layers and the raster bands; a dilatation
// is the trace of its strain tensor on a real network. A result read back from a saved document
// has no tensors: those fields are empty.
TEST(CliGisExport, TensorAndSignificanceFieldsInEveryOutput) {
    ScratchFolder dir;
    const std::string psvelo = dir.write("norcal.vel", norcalLayouts().psvelo);
    const std::string gpkg = dir.path("strain.gpkg"), tif = dir.path("grid.tif");
    // Every run computes a best fit and the same 50 km grid with a table. Only the extra options
    // differ, so rows of different runs match by index.
    auto compute = [&](const std::string& tag, std::vector<std::string> extra) {
        std::vector<std::string> args = {"compute", psvelo,    "--best-fit",          "--grid-nn",
                                         "50:4:30", "--table", dir.path(tag + ".csv")};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return tableRows(slurp(dir.path(tag + ".csv")));
    };
    const auto rows = compute("one", {"--export", gpkg, "--export-raster", tif, "--save", dir.path("d.ostrel")});
    // The second run changes only the error level to two sigma, so its rows are compared with the
    // first run's rows one by one.
    const auto twoSigma = compute("two", {"--errors", "2s"});
    ASSERT_EQ(rows.size(), twoSigma.size());
    struct Significance {
        std::string value, error, snr;
    };
    const std::vector<Significance> significance = {
        {"dilatation_per_yr", "dilatation_err_per_yr", "dilatation_snr"},
        {"rotation_rad_per_yr", "rotation_err_rad_per_yr", "rotation_snr"},
        {"max_shear_per_yr", "max_shear_err_per_yr", "max_shear_snr"},
        {"second_invariant_per_yr", "second_invariant_err_per_yr", "second_invariant_snr"}};
    int withResult = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto& row = rows[k];
        SCOPED_TRACE(row.at("kind") + " " + row.at("name"));
        // A row without a result has empty tensor and significance cells as well.
        if (row.at("emax_per_yr").empty()) {
            EXPECT_EQ(row.at("gradient_xy_per_yr"), "");
            EXPECT_EQ(row.at("dilatation_snr"), "");
            continue;
        }
        ++withResult;
        // The tolerance is relative to the larger principal value, so it scales with the row's
        // strain.
        const double scale =
            std::max(std::fabs(std::stod(row.at("emax_per_yr"))), std::fabs(std::stod(row.at("emin_per_yr"))));
        // The dilatation (1 + e1)(1 + e2) - 1 and the trace of the Green strain, Σ (e + e²/2), differ
        // by the finite-strain term -(e1 - e2)²/2 alone.
        const double emax = std::stod(row.at("emax_per_yr")), emin = std::stod(row.at("emin_per_yr"));
        const double trace = std::stod(row.at("strain_xx_per_yr")) + std::stod(row.at("strain_yy_per_yr"));
        EXPECT_NEAR(std::stod(row.at("dilatation_per_yr")), trace - 0.5 * (emax - emin) * (emax - emin), 1e-9 * scale);
        for (const Significance& q : significance) {
            // The significance is |value| / error, computed from the table's own value and error
            // columns.
            const double expected = std::fabs(std::stod(row.at(q.value))) / std::stod(row.at(q.error));
            EXPECT_NEAR(std::stod(row.at(q.snr)), expected, expected * 1e-8) << q.snr;
            // Errors at 2σ are twice those at 1σ: the ratio halves.
            EXPECT_NEAR(std::stod(twoSigma[k].at(q.snr)), expected / 2, expected * 1e-8) << q.snr;
        }
    }
    EXPECT_GT(withResult, 10);

    const RunResult info = runProgram({"/usr/bin/ogrinfo", "-ro", "-so", "-al", gpkg});
    ASSERT_EQ(info.status, 0) << info.err;
    expectAll(info.out,
              {"gradient_xy_per_yr: Real", "gradient_yx_err_per_yr: Real", "strain_yy_per_yr: Real",
               "strain_xy_err_per_yr: Real", "dilatation_snr: Real", "rotation_snr: Real", "max_shear_snr: Real",
               "second_invariant_snr: Real"},
              "ogrinfo");
    const RunResult best = runProgram({"/usr/bin/ogrinfo", "-ro", "-q", gpkg, "best_fit"});
    const std::string field = "gradient_xy_per_yr (Real) = ";
    const std::size_t at = best.out.find(field);
    ASSERT_NE(at, std::string::npos) << best.out;
    const double inTable = std::stod(rows.front().at("gradient_xy_per_yr"));
    EXPECT_NEAR(std::stod(best.out.substr(at + field.size())), inTable, std::fabs(inTable) * 1e-9);

    // A raster band per field, in the table's order after the position columns.
    const RunResult bands = runProgram({"/usr/bin/gdalinfo", tif});
    ASSERT_EQ(bands.status, 0) << bands.err;
    expectAll(
        bands.out,
        {"Description = gradient_yx_per_yr", "Description = strain_xy_err_per_yr", "Description = dilatation_snr"},
        "gdalinfo");
    std::istringstream header(slurp(dir.path("one.csv")));
    std::string line;
    std::getline(header, line);
    const std::vector<std::string> columns = splitCsv(line);
    // Bands follow the table's columns after its six position columns, and GDAL counts bands from
    // 1. A column at index 20 is therefore band 20 − 6 + 1 = 15.
    const int band = int(std::find(columns.begin(), columns.end(), "gradient_yx_per_yr") - columns.begin()) - 6 + 1;
    for (const auto& row : rows) {
        if (row.at("kind") != "grid_cell" || row.at("gradient_yx_per_yr").empty()) continue;
        const RunResult v = runProgram({"/usr/bin/gdallocationinfo", "-valonly", "-wgs84", "-b", std::to_string(band),
                                        tif, row.at("lon_deg"), row.at("lat_deg")});
        ASSERT_EQ(v.status, 0) << v.err;
        const double expected = std::stod(row.at("gradient_yx_per_yr"));
        EXPECT_NEAR(std::stod(v.out), expected, std::fabs(expected) * 1e-6) << row.at("name");
        // Only the first grid cell with a gradient is checked.
        break;
    }

    // The saved document reopens as input. Its scalar estimates match the original table, and its
    // tensor fields are empty.
    const RunResult reread = runCli({"compute", dir.path("d.ostrel"), "--table", dir.path("reread.csv")});
    ASSERT_EQ(reread.status, 0) << reread.err;
    const auto saved = tableRows(slurp(dir.path("reread.csv"))).front();
    EXPECT_EQ(saved.at("dilatation_per_yr"), rows.front().at("dilatation_per_yr"));
    EXPECT_EQ(saved.at("dilatation_snr"), rows.front().at("dilatation_snr"));
    EXPECT_EQ(saved.at("gradient_xx_per_yr"), "");
    EXPECT_EQ(saved.at("strain_yy_err_per_yr"), "");
}

TEST(CliGisExport, ErrorsScaledByTheReducedChiSquareOnlyWhenAsked) {
    ScratchFolder dir;
    // The input is the bundled station file, not the psvelo layout, so these column names carry no
    // _per_yr suffix.
    ASSERT_EQ(runCli({"compute", kNorcal, "--best-fit", "--table", dir.path("a.csv")}).status, 0);
    const RunResult r = runCli({"compute", kNorcal, "--best-fit", "--scale-errors", "--table", dir.path("b.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto plain = tableRows(slurp(dir.path("a.csv"))).front(),
               scaled = tableRows(slurp(dir.path("b.csv"))).front();
    // The error_scale column appears only when --scale-errors is given.
    EXPECT_EQ(plain.count("error_scale"), 0u);
    // 284 stations in 2D: 568 observations less 6 unknowns.
    const double factor = std::sqrt(std::stod(plain.at("chi_square")) / 562);
    EXPECT_NEAR(std::stod(scaled.at("error_scale")), factor, factor * 1e-9);
    EXPECT_NEAR(std::stod(plain.at("reduced_chi_square")), factor * factor, factor * factor * 1e-9);
    for (const char* field :
         {"emax_err", "dilatation_err", "rotation_err_rad", "second_invariant_err", "gradient_xy_err", "strain_yy_err"})
        EXPECT_NEAR(std::stod(scaled.at(field)), std::stod(plain.at(field)) * factor,
                    std::fabs(std::stod(plain.at(field))) * factor * 1e-8)
            << field;
    // The significance is that of the scaled errors.
    for (const char* field : {"dilatation_snr", "rotation_snr"})
        EXPECT_NEAR(std::stod(scaled.at(field)), std::stod(plain.at(field)) / factor,
                    std::stod(plain.at(field)) / factor * 1e-8)
            << field;
    // Scaling changes errors and significances only; the estimates keep the same text.
    EXPECT_EQ(scaled.at("emax"), plain.at("emax"));
    // The second invariant of the 2D tensor from its principal values.
    const double emax = std::stod(plain.at("emax")), emin = std::stod(plain.at("emin"));
    // In 2D the invariant is √(emax² + emin²).
    EXPECT_NEAR(std::stod(plain.at("second_invariant")), std::hypot(emax, emin), std::hypot(emax, emin) * 1e-9);
}

// The errors of a calculation report written with %e ("± 1.234567e-09"), in their order; the
// direction errors (two decimals) are left out.
std::vector<double> reportErrors(const std::string& report) {
    std::vector<double> out;
    const std::string mark = "\u00b1 ";
    for (std::size_t at = report.find(mark); at != std::string::npos; at = report.find(mark, at + 1)) {
        const std::size_t from = at + mark.size();
        // A number runs up to the next space, tab or newline. Only numbers containing an 'e' are
        // kept, so "± 1.2e-09" counts and "± 2.35" does not.
        const std::string number = report.substr(from, report.find_first_of(" \t\n", from) - from);
        if (number.find('e') != std::string::npos) out.push_back(std::stod(number));
    }
    return out;
}

TEST(CliGisExport, ReportErrorsScaledOnlyWhenAskedAndSaidSo) {
    ScratchFolder dir;
    // Every run writes a report, a results file, a table and a saved document. The report is
    // returned, and the others are read back by path.
    auto run = [&](const std::string& input, const std::string& tag, bool scale) {
        std::vector<std::string> args = {"compute",
                                         input,
                                         "--best-fit",
                                         "--history",
                                         dir.path(tag + ".report"),
                                         "--results",
                                         dir.path(tag + ".results"),
                                         "--table",
                                         dir.path(tag + ".csv"),
                                         "--save",
                                         dir.path(tag + ".ostrel")};
        if (scale) args.push_back("--scale-errors");
        const RunResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return slurp(dir.path(tag + ".report"));
    };
    const std::string plain = run(kNorcal, "plain", false), scaled = run(kNorcal, "scaled", true);
    EXPECT_EQ(plain.find("Errors scaled"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Errors not scaled"), std::string::npos) << plain;
    const std::string said = "Errors scaled by ";
    const std::size_t at = scaled.find(said);
    ASSERT_NE(at, std::string::npos) << scaled;
    // 562 degrees of freedom is 2 × 284 observations less 6 unknowns.
    EXPECT_NE(scaled.find("the square root of the reduced chi-square (562 degrees of freedom)"), std::string::npos);
    const double factor = std::stod(scaled.substr(at + said.size()));
    const auto table = tableRows(slurp(dir.path("scaled.csv"))).front();
    EXPECT_NEAR(factor, std::stod(table.at("error_scale")), 1e-6);

    // Translation, gradient, principal extensions, maximum shear, dilatation, rotation.
    const std::vector<double> before = reportErrors(plain), after = reportErrors(scaled);
    // The eleven errors are two translation, four gradient, two principal extension, one maximum
    // shear, one dilatation and one rotation. This makes index 6 the emax error and index 9 the
    // dilatation error.
    ASSERT_EQ(before.size(), 11u) << plain;
    ASSERT_EQ(after.size(), before.size()) << scaled;
    for (std::size_t k = 0; k < before.size(); ++k)
        EXPECT_NEAR(after[k], before[k] * factor, before[k] * factor * 2e-6) << "error " << k;
    // The report's emax and dilatation errors are the table's scaled ones.
    EXPECT_NEAR(after[6], std::stod(table.at("emax_err")), after[6] * 1e-6);
    EXPECT_NEAR(after[9], std::stod(table.at("dilatation_err")), after[9] * 1e-6);
    // The results file has no errors to scale, the saved document keeps those of the data.
    EXPECT_EQ(slurp(dir.path("scaled.results")), slurp(dir.path("plain.results")));
    EXPECT_EQ(slurp(dir.path("scaled.ostrel")), slurp(dir.path("plain.ostrel")));

    // Three stations in 2D leave no degrees of freedom: the errors stay as they are, and the
    // report says why.
    const std::string three = dir.write("three.txt",
                                        "Xe 2\nA 0 0 0.010 0.000 0.001 0.001\n"
                                        "B 10 0 0.020 0.001 0.001 0.002\nC 0 10 0.010 0.003 0.002 0.001\n");
    // Three stations in 2D give 6 observations for 6 unknowns.
    const std::string exact = run(three, "exact", false), asked = run(three, "asked", true);
    EXPECT_NE(asked.find("Errors not scaled: the fit has no degrees of freedom"), std::string::npos) << asked;
    EXPECT_EQ(reportErrors(asked), reportErrors(exact));
    // With no degrees of freedom the table still reports a scale, written as 1.
    EXPECT_EQ(tableRows(slurp(dir.path("asked.csv"))).front().at("error_scale"), "1");
}

TEST(CliGisExport, PsveloStrainCrossesOnStandardOutput) {
    ScratchFolder dir;
    // "-" sends the crosses to standard output, while the table goes to a file.
    const RunResult r = runCli(
        {"compute", kNorcal, "--best-fit", "--at-stations", "nn:6:60", "--crosses", "-", "--table", dir.path("t.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::map<std::string, std::string>> rows = tableRows(slurp(dir.path("t.csv")));
    std::istringstream lines(r.out);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        std::istringstream fields(line);
        double lon, lat, eps1, eps2, azimuth;
        // Each line is longitude, latitude, the larger extension, the smaller extension, and an
        // azimuth.
        ASSERT_TRUE(fields >> lon >> lat >> eps1 >> eps2 >> azimuth) << line;
        EXPECT_GE(eps1, eps2) << line;
        EXPECT_TRUE(azimuth >= 0 && azimuth < 360) << line;
        if (count == 0) {  // the best fit, as the table gives it
            EXPECT_DOUBLE_EQ(eps1, std::stod(rows.front().at("emax")));
            EXPECT_DOUBLE_EQ(eps2, std::stod(rows.front().at("emin")));
            // The azimuth matches the emin trend of the best fit.
            EXPECT_NEAR(azimuth, std::stod(rows.front().at("emin_trend_deg")), 1e-4);
        }
    }
    std::size_t withResult = 0;
    // One cross is written per estimate with a result, counted across every kind of row, stations
    // included.
    for (const auto& row : rows) withResult += !row.at("emin").empty();
    EXPECT_EQ(count, withResult);
    EXPECT_EQ(r.out.find("Best fit"), std::string::npos) << "the crosses alone are on standard output";
}

TEST(CliGisExport, TableKeepsEveryRequestedEstimateInItsPlace) {
    // Of three points only the second lies among stations; the selected best fit has two stations.
    ScratchFolder dir;
    const RunResult r = runCli({"compute", dir.write("small.txt", kSmall), "--best-fit", "--select", "A,B",
                                "--best-fit-selected", "--at-stations", "nn:3:20", "--at-point", "1000:1000",
                                "--at-point", "5:5", "--at-point", "-1000:0", "--table", dir.path("t.csv")});
    // Estimates without a result make the run exit with status 2, but the table is still written.
    EXPECT_EQ(r.status, 2) << r.err;
    std::vector<std::map<std::string, std::string>> rows;
    for (const auto& row : tableRows(slurp(dir.path("t.csv"))))
        if (row.at("kind") != "station") rows.push_back(row);
    struct Expected {
        const char *kind, *name, *x, *y;
        bool result;
    };
    const Expected expected[] = {
        {"best_fit_all", "all", "5", "5", true}, {"best_fit_selected", "selected", "5", "0", false},
        {"point", "1", "1000", "1000", false},   {"point", "2", "5", "5", true},
        {"point", "3", "-1000", "0", false},
    };
    ASSERT_EQ(rows.size(), std::size(expected)) << slurp(dir.path("t.csv"));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].at("kind"), expected[i].kind);
        EXPECT_EQ(rows[i].at("name"), expected[i].name);
        EXPECT_EQ(rows[i].at("x"), expected[i].x);
        EXPECT_EQ(rows[i].at("y"), expected[i].y);
        EXPECT_EQ(!rows[i].at("emax").empty(), expected[i].result);
        EXPECT_EQ(!rows[i].at("stations_used").empty(), expected[i].result);
    }
}

// Every longitude-latitude pair of a GeoJSON file's geometries.
std::vector<std::array<double, 2>> geoJsonPositions(const std::string& path) {
    std::vector<std::array<double, 2>> out;
    // An array whose first element is a number is taken as a position, and any other array is
    // descended into. This handles the nesting of points, line strings and polygons alike, and
    // keeps only the first two numbers of each position.
    const std::function<void(const QJsonValue&)> walk = [&](const QJsonValue& v) {
        const QJsonArray a = v.toArray();
        if (a.size() >= 2 && a[0].isDouble())
            out.push_back({a[0].toDouble(), a[1].toDouble()});
        else
            for (const QJsonValue& item : a) walk(item);
    };
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(slurp(path)));
    for (const QJsonValue& feature : json.object().value("features").toArray())
        walk(feature.toObject().value("geometry").toObject().value("coordinates"));
    return out;
}

// The "lon,lat" lines of one folder of a KML document.
std::vector<std::array<double, 2>> kmlFolderPositions(const std::string& kml, const std::string& folder) {
    std::vector<std::array<double, 2>> out;
    // The text read runs from the folder's name to the next closing Folder tag, so positions in
    // other folders are not read.
    const std::size_t from = kml.find("<name>" + folder + "</name>");
    std::istringstream lines(kml.substr(from, kml.find("</Folder>", from) - from));
    for (std::string line; std::getline(lines, line);) {
        double lon, lat;
        char comma;
        std::istringstream fields(line);
        // Lines that do not start with "number,number" are skipped.
        if (fields >> lon >> comma >> lat && comma == ',') out.push_back({lon, lat});
    }
    return out;
}

TEST(CliGisExport, WhatLiesAtAStationIsWrittenWhereTheStationIs) {
    // Stations up to 14 degrees either side of the central meridian of their zone (11, 117 W),
    // where taking the grid back to longitude and latitude misses them by some 20 m.
    const std::vector<std::array<double, 2>> stations = {{-131.0, 40.0}, {-130.5, 42.0}, {-117.25, 41.0},
                                                         {-116.0, 39.5}, {-103.0, 40.0}, {-103.5, 42.0}};
    std::string file = "X 2 LL\n";
    for (std::size_t i = 0; i < stations.size(); ++i)
        file += "S" + std::to_string(i) + " " + cformat("%.2f %.2f", stations[i][0], stations[i][1]) + " " +
                cformat("%.4f %.4f", 0.01 + 1e-4 * double(i), 0.002 * double(i % 2)) + "\n";
    ScratchFolder dir;
    const RunResult r = runCli({"compute", dir.write("wide.txt", file), "--delaunay", "--at-stations", "nn:4:3000",
                                "--export", dir.path("w.geojson"), "--kml", dir.path("w.kml")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string kml = slurp(dir.path("w.kml"));
    const std::pair<std::string, std::vector<std::array<double, 2>>> written[] = {
        {"triangle corners", geoJsonPositions(dir.path("w_cells.geojson"))},
        {"strain at stations", geoJsonPositions(dir.path("w_strain_at_stations.geojson"))},
        {"KML cells", kmlFolderPositions(kml, "Cells")},
        {"KML stations", kmlFolderPositions(kml, "Stations")},
    };
    for (const auto& [what, positions] : written) {
        SCOPED_TRACE(what);
        EXPECT_GE(positions.size(), stations.size());
        // Each written position must equal some station to 1e-9 degrees, far below the 20 m miss
        // of a projection round trip, so positions must come from the stations' own coordinates.
        for (const auto& p : positions)
            EXPECT_TRUE(std::any_of(stations.begin(), stations.end(), [&](const std::array<double, 2>& s) {
                return std::fabs(p[0] - s[0]) < 1e-9 && std::fabs(p[1] - s[1]) < 1e-9;
            })) << cformat("%.10f %.10f", p[0], p[1]);
    }
}

}  // namespace
}  // namespace ostrel::clitest
