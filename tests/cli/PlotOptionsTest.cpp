// ostrel-cli compute --plot and --scale-bar, run as a user would.

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "CliTestSupport.h"

namespace ostrel::clitest {
namespace {

// Path to the Alps velocity file, built from OSTREL_EXAMPLES, which the build must define as a
// string; most tests below compute from it.
const std::string kAlps = std::string(OSTREL_EXAMPLES) + "/alps_gnss_velocities_m.txt";

// Returns at most the first n bytes of the file, read in binary so nothing is translated. A file
// shorter than n, or one that cannot be opened, gives a shorter or empty string, because the
// result is cut to what gcount reports.
std::string head(const std::string& path, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), std::streamsize(n));
    s.resize(std::size_t(in.gcount()));
    return s;
}

// Pixels that are not white.
int inkedPixels(const std::string& path) {
    // A file that cannot be loaded gives a null image of size zero, so the loops never run and the
    // count is 0.
    QImage image(QString::fromStdString(path));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255) && image.pixel(x, y) != qRgba(255, 255, 255, 255)) ++n;
    return n;
}

// For each output format, the map and the scale bar are both written to files with that extension.
// Each file must begin with the signature of its format.
TEST(CliPlot, WritesEveryFormat) {
    ScratchFolder dir;
    struct {
        const char* name;
        const char* magic;
    } files[] = {{"p.pdf", "%PDF-"}, {"p.eps", "%!PS-Adobe-3.0 EPSF-3.0"}, {"p.svg", "<?xml"}, {"p.png", "\x89PNG"}};
    for (const auto& f : files) {
        // The trace names the format in any failure message, because all four runs share the same
        // asserts.
        SCOPED_TRACE(f.name);
        RunResult r =
            runCli({"compute", kAlps, "--best-fit", "--grid-nn", "100:8:150", "--results", dir.path("r.txt"), "--plot",
                    dir.path(f.name), "--size", "400x300", "--scale-bar", dir.path(std::string("bar-") + f.name)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(head(dir.path(f.name), std::strlen(f.magic)), f.magic);
        EXPECT_EQ(head(dir.path(std::string("bar-") + f.name), std::strlen(f.magic)), f.magic);
    }
    QImage png(QString::fromStdString(dir.path("p.png")));
    // --size takes WIDTHxHEIGHT in pixels; the PNG must come out exactly 400 by 300.
    EXPECT_EQ(png.size(), QSize(400, 300));
}

// Three maps from the same input: the default layers; every layer hidden; and labels plus vectors
// shown with stations hidden.
TEST(CliPlot, LayersCanBeHidden) {
    ScratchFolder dir;
    ASSERT_EQ(
        runCli({"compute", kAlps, "--best-fit", "--results", dir.path("r.txt"), "--plot", dir.path("all.png")}).status,
        0);
    // "--show labels" followed by "--hide labels" must leave labels hidden, so the later option
    // wins. With the remaining layers hidden too, the picture must be entirely white.
    ASSERT_EQ(runCli({"compute", kAlps, "--best-fit", "--results", dir.path("r.txt"), "--plot", dir.path("none.png"),
                      "--hide", "stations,bestfit,frame", "--show", "labels", "--hide", "labels"})
                  .status,
              0);
    ASSERT_EQ(runCli({"compute", kAlps, "--best-fit", "--results", dir.path("r.txt"), "--plot", dir.path("labels.png"),
                      "--show", "labels,vectors", "--hide", "stations"})
                  .status,
              0);
    const int all = inkedPixels(dir.path("all.png")), labels = inkedPixels(dir.path("labels.png"));
    EXPECT_GT(all, 1000);
    EXPECT_EQ(inkedPixels(dir.path("none.png")), 0);
    // Adding labels and vectors while dropping stations must still add ink over the default map.
    EXPECT_GT(labels, all);
}

// Pixels of about this colour.
int pixelsOf(const std::string& path, QColor colour) {
    QImage image(QString::fromStdString(path));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Counts a pixel when the summed absolute RGB difference is below 30, ignoring alpha.
            // For red (255,0,0), (245,5,5) differs by 20 and is counted; (240,10,5) differs by 30
            // and is not.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                30)
                ++n;
        }
    return n;
}

// The colour scale of the NorCal triangles on its own: the dilatation's limits are symmetric about
// zero (the sliver triangles left out), so the bar runs from saturated blue to saturated red; it is
// drawn as well when the map hides the cells, the same picture.
TEST(CliPlot, ScaleBarOfTheTrianglesIsDrawnAlsoWithTheCellsHidden) {
    ScratchFolder dir;
    // Writes only a scale bar, with no --plot and no --size, for dilatation on the Delaunay
    // triangles. Extra arguments are appended after the shared ones.
    auto bar = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = {"compute",    kNorcal,      "--delaunay",  "--results",   dir.path("r.txt"),
                                         "--color-by", "dilatation", "--scale-bar", dir.path(name)};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return QImage(QString::fromStdString(dir.path(name)));
    };
    const QImage shown = bar("bar.png", {});
    // With no --size, the bar comes out 240 by 480.
    ASSERT_EQ(shown.size(), QSize(240, 480));
    EXPECT_GT(inkedPixels(dir.path("bar.png")), 10000);
    EXPECT_GT(pixelsOf(dir.path("bar.png"), QColor(255, 0, 0)), 200);
    EXPECT_GT(pixelsOf(dir.path("bar.png"), QColor(0, 0, 255)), 200);
    // QImage equality compares pixels. Hiding the cells must leave the bar pixel for pixel
    // unchanged.
    EXPECT_TRUE(bar("hidden.png", {"--hide", "cells"}) == shown);
}

TEST(CliPlot, OverlaysAreDrawnAndKeptWithTheDocument) {
    ScratchFolder dir;
    const std::string coast = std::string(OSTREL_EXAMPLES) + "/alps_coastline.geojson";
    // Hiding stations, best fit, frame and legend leaves the overlay as the main source of red.
    const std::vector<std::string> bare = {
        "compute", kAlps, "--best-fit", "--results", dir.path("r.txt"), "--hide", "stations,bestfit,frame,legend"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = bare;
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args);
    };
    RunResult r =
        with({"--overlay", coast + ":#ff0000:2", "--plot", dir.path("coast.png"), "--save", dir.path("d.ostrel")});
    ASSERT_EQ(r.status, 0) << r.err;
    const int red = pixelsOf(dir.path("coast.png"), QColor(255, 0, 0));
    // info must report the stored overlay with its file, colour and width, in this exact spacing.
    EXPECT_NE(runCli({"info", dir.path("d.ostrel")}).out.find("Overlay:             " + coast + " (#ff0000, width 2)"),
              std::string::npos);
    EXPECT_GT(red, 1000);
    // Reopened, the document draws it again; the same file given again takes the new style.
    r = runCli(
        {"compute", dir.path("d.ostrel"), "--hide", "stations,bestfit,frame,legend", "--plot", dir.path("again.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Reopening the document without --overlay must redraw the same number of red pixels.
    EXPECT_EQ(pixelsOf(dir.path("again.png"), QColor(255, 0, 0)), red);
    // Giving the same file again with only a colour replaces the stored style: no red may remain.
    r = runCli({"compute", dir.path("d.ostrel"), "--hide", "stations,bestfit,frame,legend", "--overlay",
                coast + ":blue", "--plot", dir.path("blue.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pixelsOf(dir.path("blue.png"), QColor(255, 0, 0)), 0);
    EXPECT_GT(pixelsOf(dir.path("blue.png"), QColor(0, 0, 255)), 500);
    // A file gone missing is told; the rest is drawn.
    const std::string copy = dir.write("copy.geojson", head(coast, 1 << 20));
    ASSERT_EQ(runCli({"compute", kAlps, "--overlay", copy, "--save", dir.path("c.ostrel")}).status, 0);
    std::filesystem::remove(copy);
    // A missing overlay is not fatal: status stays 0, and stderr names the file and warns that it
    // is not drawn.
    r = runCli({"compute", dir.path("c.ostrel"), "--plot", dir.path("missing.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("ostrel-cli: " + copy + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(warning: the overlay is not drawn)"), std::string::npos) << r.err;

    struct Case {
        std::string value;
        int status;
        std::string err;
    };
    // Malformed values (bad colour, zero width, empty file name) give status 1. A missing file, or
    // one that is not readable as an overlay such as the velocity file, gives status 2.
    const Case refused[] = {
        {coast + ":nocolour", 1, "is not a colour"},
        {coast + ":red:0", 1, "line width"},
        {":red", 1, "FILE[:COLOR[:WIDTH]]"},
        {dir.path("none.gpkg") + ":red", 2, "ostrel-cli: " + dir.path("none.gpkg") + ": "},
        {kAlps, 2, "ostrel-cli: " + kAlps + ": "},
    };
    for (const Case& c : refused) {
        r = with({"--overlay", c.value, "--plot", dir.path("refused.png")});
        EXPECT_EQ(r.status, c.status) << c.value << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // No case may write the picture. Because refused.png never appears, an earlier case cannot
        // hide a failure in a later one.
        EXPECT_FALSE(std::filesystem::exists(dir.path("refused.png")));
    }
}

// A document saved with plot options shows, reopened without them, the picture they drew.
TEST(CliPlot, SavedDocumentKeepsThePlotOptions) {
    ScratchFolder dir;
    // Plot options placed after --save must still be stored in the document.
    const std::vector<std::string> options = {"--hide",        "labels,frame", "--show",  "ellipses", "--color-by",
                                              "dilatation",    "--ramp",       "2",       "--limits", "robust",
                                              "--glyph-scale", "auto",         "--title", "Alps"};
    std::vector<std::string> args = {
        "compute",         kAlps,    "--grid-nn",           "100:8:150", "--results",
        dir.path("r.txt"), "--plot", dir.path("given.png"), "--save",    dir.path("d.ostrel")};
    args.insert(args.end(), options.begin(), options.end());
    RunResult r = runCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    r = runCli({"compute", dir.path("d.ostrel"), "--plot", dir.path("reopened.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage given(QString::fromStdString(dir.path("given.png")));
    const QImage reopened(QString::fromStdString(dir.path("reopened.png")));
    ASSERT_FALSE(given.isNull());
    // The reopened document, given only --plot, must reproduce the first picture pixel for pixel.
    EXPECT_TRUE(given == reopened);
    // Without the options the picture differs: the comparison above can fail.
    r = runCli(
        {"compute", kAlps, "--grid-nn", "100:8:150", "--results", dir.path("r2.txt"), "--plot", dir.path("plain.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    // A control run without the options must differ, or the equality above would prove nothing.
    EXPECT_FALSE(given == QImage(QString::fromStdString(dir.path("plain.png"))));
}

// Cells whose dilatation is within its error are greyed out, in the picture and in a saved
// document reopened without the option; without it no cell is.
TEST(CliPlot, HideInsignificantGreysOutCellsAndIsKept) {
    ScratchFolder dir;
    // Counts pixels of exactly RGB 219,219,219, the grey the greyed-out cells are expected to
    // have.
    auto greyPixels = [](const std::string& path) {
        const QImage image(QString::fromStdString(path));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == qRgb(219, 219, 219);
        return n;
    };
    // Frame, legend, colour scale and grid are hidden so that little else can produce that grey.
    const std::vector<std::string> base = {
        "compute",         kNorcal,      "--grid-nn",  "25:6:60", "--results",
        dir.path("r.txt"), "--color-by", "dilatation", "--hide",  "frame,legend,colorscale,grid"};
    auto plot = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        // --plot goes last, after any extra options.
        args.insert(args.end(), {"--plot", dir.path(name)});
        const RunResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return greyPixels(dir.path(name));
    };
    const int greyed = plot("grey.png", {"--hide-insignificant", "--save", dir.path("d.ostrel")});
    // Without the option only the edges of a few antialiased symbols have that grey.
    EXPECT_GT(greyed, plot("plain.png", {}) + 2000);
    const RunResult r = runCli({"compute", dir.path("d.ostrel"), "--plot", dir.path("reopened.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The saved option must reproduce the same grey count when the document is reopened without
    // it.
    EXPECT_EQ(greyPixels(dir.path("reopened.png")), greyed);
}

TEST(CliPlot, MapOptionsReachThePicture) {
    // Uncoloured grid cells with and without the title and legend, glyphs scaled to the data; then with
    // fixed glyph scales, under which the tiny rates give crosses of equal length.
    ScratchFolder dir;
    auto plot = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = {"compute",         kAlps,    "--grid-nn",    "100:8:120", "--results",
                                         dir.path("r.txt"), "--plot", dir.path(name), "--limits",  "robust",
                                         "--color-by",      "none"};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return inkedPixels(dir.path(name));
    };
    // Colouring is turned off, so changes in ink come from glyphs, title and legend only.
    const int bare = plot("bare.png", {"--glyph-scale", "auto", "--hide", "legend,frame,grid"});
    const int dressed = plot("dressed.png", {"--glyph-scale", "auto", "--title", "Alps", "--hide", "frame,grid"});
    const int fixed = plot("fixed.png", {"--glyph-scale", "fixed", "--hide", "legend,frame,grid"});
    EXPECT_GT(bare, 500);
    // Showing the legend and adding a title must add more than 2000 inked pixels.
    EXPECT_GT(dressed, bare + 2000);
    // Fixed glyph scaling must change the picture compared with auto.
    EXPECT_NE(fixed, bare);
}

// Every bad option must fail before any picture is written. Usage errors give status 1; an output
// folder that does not exist gives status 2.
TEST(CliPlot, RefusalsWriteNothing) {
    ScratchFolder dir;
    struct Case {
        std::vector<std::string> options;
        int status;
        const char* err;
    } cases[] = {
        {{"--plot", "p.jpg"}, 1, ".pdf, .eps, .svg or .png"},
        {{"--plot", "p.png", "--size", "0x10"}, 1, "--size"},
        {{"--plot", "p.png", "--size", "800"}, 1, "--size"},
        {{"--plot", "p.png", "--show", "stations,moon"}, 1, "unknown layer 'moon'"},
        {{"--plot", "p.png", "--color-by", "strain"}, 1, "unknown quantity"},
        {{"--plot", "p.png", "--ramp", "4"}, 1, "--ramp"},
        {{"--plot", "p.png", "--limits", "3:1"}, 1, "--limits"},
        {{"--plot", "p.png", "--limits", "a:b"}, 1, "--limits"},
        {{"--plot", "p.png", "--glyph-scale", "big"}, 1, "--glyph-scale takes auto or fixed"},
        {{"--plot", "p.png", "--labels", "some"}, 1, "--labels takes thinned or all"},
        {{"--plot", "no-such-folder/p.png"}, 2, "no-such-folder/p.png"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"compute", kAlps, "--results", dir.path("r.txt")};
        for (const std::string& o : c.options)
            args.push_back(o == "p.png" || o == "p.jpg" || o.find('/') != std::string::npos ? dir.path(o) : o);
        RunResult r = runCli(args);
        // The last option of each case labels its failures.
        SCOPED_TRACE(c.options.back());
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // Both candidate outputs are checked after every case, not only the one the case named.
        EXPECT_FALSE(std::filesystem::exists(dir.path("p.png")));
        EXPECT_FALSE(std::filesystem::exists(dir.path("p.jpg")));
    }
}

}  // namespace
}  // namespace ostrel::clitest
