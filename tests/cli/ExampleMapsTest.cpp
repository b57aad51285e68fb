// Maps of the three bundled examples made by ostrel-cli as a user would make them, each with its
// shipped coastline, compared with reference pictures (tests/cli/reference). Antialiasing and font
// rasterisation may differ a little between machines; the comparison is made on pictures shrunk by
// half (the references are kept at that size) and allows a small share of differing pixels. OSTREL_UPDATE_REFERENCES=1
// rewrites the references; the pictures made are left in the build folder to be looked at.

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

#include "CliTestSupport.h"

namespace ostrel::clitest {
namespace {

struct Difference {
    double mean = 1e9;       // mean absolute channel difference, 0-255
    double shareOver32 = 1;  // share of pixels with a channel differing by more than 32
};

// The picture shrunk smoothly to half its size, which evens out antialiasing and keeps the
// references small.
QImage halved(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32)
        .scaled(image.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    if (a.size() != b.size() || a.isNull()) return d;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    long over = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            const int dr = std::abs(qRed(p) - qRed(q)), dg = std::abs(qGreen(p) - qGreen(q)),
                      db = std::abs(qBlue(p) - qBlue(q));
            sum += dr + dg + db;
            if (std::max({dr, dg, db}) > 32) ++over;
        }
    const double n = double(x.width()) * x.height();
    d.mean = sum / (3 * n);
    d.shareOver32 = over / n;
    return d;
}

TEST(CliExampleMaps, EachExampleWithItsCoastlineMatchesItsReference) {
    const std::string examples = OSTREL_EXAMPLES;
    struct Map {
        const char* name;
        std::string stations, coast;
        std::vector<std::string> options;
    };
    const Map maps[] = {
        // A nearest-neighbour grid coloured by the maximum extension within robust limits, principal
        // axes scaled to the data, as scripts/run makes it.
        {"norcal_grid",
         examples + "/norcal_gnss_velocities_m.txt",
         examples + "/norcal_coastline.geojson",
         {"--grid-nn", "25:6:60", "--glyph-scale", "auto", "--limits", "robust"}},
        // Delaunay triangles coloured by the dilatation within 1e-7 per year either way, limits given
        // by hand. (The robust limits, the sliver triangles left out, span about +-6e-7 here.)
        {"aegean_delaunay",
         examples + "/aegean_anatolia_gnss_velocities_m.txt",
         examples + "/aegean_anatolia_coastline.geojson",
         {"--delaunay", "--color-by", "dilatation", "--limits", "-1e-7:1e-7", "--hide", "extension,shortening"}},
        // Strain at each station from its nearest neighbours, axes and velocity arrows scaled to the data.
        {"alps_at_stations",
         examples + "/alps_gnss_velocities_m.txt",
         examples + "/alps_coastline.geojson",
         {"--at-stations", "nn:6:150", "--glyph-scale", "auto", "--show", "vectors"}},
    };
    const bool update = std::getenv("OSTREL_UPDATE_REFERENCES") && *std::getenv("OSTREL_UPDATE_REFERENCES") == '1';
    ScratchFolder dir;
    for (const Map& m : maps) {
        SCOPED_TRACE(m.name);
        const std::string made = std::string(OSTREL_OUTPUT_DIR) + "/" + m.name + ".png";
        std::vector<std::string> args = {
            "compute", m.stations, "--results", dir.path("r.txt"), "--overlay", m.coast + ":#1f4e79:1.2",
            "--plot",  made,       "--size",    "560x440"};
        args.insert(args.end(), m.options.begin(), m.options.end());
        const RunResult r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const QString reference = QStringLiteral(OSTREL_TESTS "/cli/reference/%1.png").arg(QString::fromLatin1(m.name));
        const QImage image = halved(QImage(QString::fromStdString(made)));
        if (update) {
            QDir().mkpath(QStringLiteral(OSTREL_TESTS "/cli/reference"));
            ASSERT_TRUE(image.save(reference));
            continue;
        }
        const QImage expected(reference);
        ASSERT_FALSE(expected.isNull()) << "missing " << reference.toStdString();
        const Difference d = compare(image, expected);
        EXPECT_LT(d.mean, 1.5) << made;
        EXPECT_LT(d.shareOver32, 0.005) << made;
    }
}

}  // namespace
}  // namespace ostrel::clitest
