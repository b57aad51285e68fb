// Pictures of whole scenes: the example velocity fields with fitted strain and a three-dimensional
// case, compared with small reference images, and the same scene exported in every picture format and
// rasterised back by independent tools (poppler, Ghostscript, librsvg).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

#include "../RunProgram.h"
#include "PlotFixtures.h"
#include "plot/PlotExport.h"
#include "plot/ScaleBarScene.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;

struct Picture {
    PlotScene scene;
    std::vector<Cell> cells;
    std::vector<Strain> bestFit, atPoints, atStations;
    PlotSource source;
};

// The picture's cells, of `kindOfCells`, coloured within limits of `limitsMode`, in the longitude and
// latitude of `zone`.
void showCells(Picture& p, int limitsMode, KindOfCells kindOfCells, const ZoneTriple& zone) {
    PlotSettings& s = p.scene.settings();
    const ScaleBarLimits limits = setLimitsScaleBar(p.cells, s.colorOfCells, 0, limitsMode, {});
    s.maxScaleBar = limits.maxScaleBar;
    s.minScaleBar = limits.minScaleBar;
    s.rangeScaleBar = limits.rangeScaleBar;
    p.source.kindOfCells = kindOfCells;
    p.source.cells = p.cells;
    p.source.coordinatesFormat = "LL";
    p.source.zone = zone;
}

// Alps: grid cells coloured by extension, with axes, shear planes, ellipses and rotation arrows.
void alps(Picture& p) {
    ZoneTriple zone;
    auto stations = loadExampleStations((sourceDir() + "/examples/alps_gnss_velocities_m.txt").toStdString(), &zone);
    p.scene.setAdeqStations(stations);
    p.cells = gridStrainCells(stations, 100e3, 8, 120e3);
    PlotSettings& s = p.scene.settings();
    s.showMaxShearStrain = s.showRotationArcs = s.showEllipses = true;
    s.scalePASP = 3e7;
    s.basicTickLength = 24;
    s.cellInterval = 2;
    s.insignificantResults = 1;
    showCells(p, kLimitsSymmetric, KindOfCells::GridNearestNeighbor, zone);
}

// Northern California: stations with labels and velocity vectors, and the best fit of all of them.
void norcal(Picture& p) {
    ZoneTriple zone;
    auto stations = loadExampleStations((sourceDir() + "/examples/norcal_gnss_velocities_m.txt").toStdString(), &zone);
    p.scene.setAdeqStations(stations);
    std::vector<AdequateStation> sel(stations.begin(), stations.begin() + 20);
    p.scene.setAdeqSelStations(sel);
    PlotSettings& s = p.scene.settings();
    s.showLabels = s.showDisplVectors = true;
    s.scaleDispl = 1e6;
    s.scalePASP = 3e6;
    s.basicTickLength = 60;
    s.showRotationArcs = true;
    p.bestFit = {bestFitOfStations(stations)};
    p.source.bestFitForAll = p.bestFit;
    p.source.coordinatesFormat = "LL";
    p.source.zone = zone;
}

// A map of cells coloured by the second invariant with robust limits and glyphs scaled to the
// data, titled.
void robustStrainRateMap(Picture& p, const std::vector<AdequateStation>& stations, const ZoneTriple& zone,
                         std::vector<Cell> cells, KindOfCells kindOfCells, const QString& title) {
    p.scene.setAdeqStations(stations);
    p.cells = std::move(cells);
    PlotSettings& s = p.scene.settings();
    s.colorOfCells = kColorSecondInvariant;
    s.colorRamp = 3;
    s.scaleLimits = kLimitsRobust;
    s.map.autoScale = true;
    s.map.title = title;
    showCells(p, kLimitsRobust, kindOfCells, zone);
}

// Northern California as a map: grid cells with robust colour limits, glyphs and velocity vectors
// scaled to the data, thinned station names with halos, the legend, the colour scale and a title.
void norcalMap(Picture& p) {
    ZoneTriple zone;
    auto stations = loadExampleStations((sourceDir() + "/examples/norcal_gnss_velocities_m.txt").toStdString(), &zone);
    p.scene.settings().showLabels = p.scene.settings().showDisplVectors = true;
    robustStrainRateMap(p, stations, zone, gridStrainCells(stations, 50e3, 8, 60e3), KindOfCells::GridNearestNeighbor,
                        QStringLiteral("Northern California: strain rate and velocities"));
}

// Aegean and Anatolia on Delaunay triangles (none with an angle below 15 degrees): the few extreme
// triangles of close stations would wash out every other one; robust limits keep the colours, and
// the glyphs are scaled to the data.
void aegeanDelaunay(Picture& p) {
    ZoneTriple zone;
    auto stations =
        loadExampleStations((sourceDir() + "/examples/aegean_anatolia_gnss_velocities_m.txt").toStdString(), &zone);
    robustStrainRateMap(p, stations, zone, delaunayStrainCells(stations, 15.0), KindOfCells::Delaunay,
                        QStringLiteral("Aegean and Anatolia: Delaunay triangles, robust colour limits"));
}

// Northern California as the window shows it: grid cells with their glyphs, the best fit of all
// stations and one picked point, each set apart from the field (larger, on a white rim, in the legend).
void norcalWindow(Picture& p) {
    ZoneTriple zone;
    auto stations = loadExampleStations((sourceDir() + "/examples/norcal_gnss_velocities_m.txt").toStdString(), &zone);
    robustStrainRateMap(p, stations, zone, gridStrainCells(stations, 25e3, 6, 60e3), KindOfCells::GridNearestNeighbor,
                        QString());
    p.bestFit = {bestFitOfStations(stations)};
    p.source.bestFitForAll = p.bestFit;
    std::vector<AdequateStation> near(stations.begin(), stations.begin() + 12);
    p.atPoints = {bestFitOfStations(near)};
    p.source.strainAtPoints = p.atPoints;
}

// Three dimensions: stereonets of several mechanisms at points.
void threeD(Picture& p) {
    std::vector<AdequateStation> stations;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            AdequateStation s;
            s.setStationName(std::to_string(i * 4 + j));
            s.setX1fp(j * 1000.0);
            s.setX2fp(i * 1000.0);
            stations.push_back(s);
        }
    p.scene.setAdeqStations(stations);
    p.scene.settings().basicTickLength = 50;
    p.scene.settings().showRotationArcs = true;
    p.atStations = {
        strain3D(1000, 1000, 0.01, 45, 0, -0.01, 0, 90, 1e-3, 0, 90),    // normal faulting
        strain3D(1000, 2000, 0.01, 90, 0, -0.01, 0, 0, -1e-3, 0, 90),    // strike-slip
        strain3D(1000, 3000, 0.01, 0, 90, -0.01, 120, 0, 1e-3, 30, 60),  // thrust
        strain3D(2000, 1000, 0.01, 30, 30, -0.01, 300, 40, 0, 200, 10),  // oblique
        strain3D(2000, 2000, 0.01, 200, 60, -0.01, 110, 0, 1e-3, 90, 0),
        strain3D(2000, 3000, 0.01, 10, 10, -0.01, 100, 5, -1e-3, 300, 45),
    };
    p.source.dimension = 3;
    p.source.strainAtStations = p.atStations;
}

QImage render(void (*build)(Picture&), int w = 640, int h = 480) {
    Picture p;
    build(p);
    return renderScene(p.scene, p.source, w, h);
}

// Compares with the reference picture; OSTREL_UPDATE_REFERENCES=1 rewrites the references instead.
void checkAgainstReference(const QImage& image, const QString& name) {
    image.save(outputDir() + "/" + name + ".png");
    const QString ref = sourceDir() + "/tests/plot/reference/" + name + ".png";
    if (qEnvironmentVariableIntValue("OSTREL_UPDATE_REFERENCES")) {
        QDir().mkpath(sourceDir() + "/tests/plot/reference");
        ASSERT_TRUE(image.save(ref));
        return;
    }
    QImage expected(ref);
    ASSERT_FALSE(expected.isNull()) << "missing reference " << ref.toStdString();
    ImageDiff d = compareImages(image, expected);
    // Antialiasing and font rasterisation may differ slightly between builds; the drawing may not.
    EXPECT_LT(d.meanDiff, 1.5) << name.toStdString();
    EXPECT_LT(d.fractionOver32, 0.005) << name.toStdString();
}

TEST(PlotPictures, ExamplesMatchTheirReferences) {
    checkAgainstReference(render(alps), "alps_cells");
    checkAgainstReference(render(norcal), "norcal_stations");
    checkAgainstReference(render(threeD), "stereonets");
    checkAgainstReference(render(norcalMap, 800, 600), "norcal_map");
    checkAgainstReference(render(aegeanDelaunay, 800, 600), "aegean_delaunay");
    // The window's plot at 100 % and 400 %: the data magnified, the frame, legend and colour scale
    // at their own size along the edges of what is seen.
    for (double zoom : {1.0, 4.0}) {
        Picture p;
        norcalWindow(p);
        const QImage view = renderView(p.scene, p.source, QSize(640, 480), zoom, QPointF(320, 240));
        checkAgainstReference(view, zoom == 1 ? "window_100" : "window_400");
    }
    ScaleBarScene bar;
    bar.colorOfCells = kColorRotation;
    bar.colorRamp = 2;
    bar.limits = {2e-7, -1e-7, 3e-7};
    bar.openEnds = true;
    bar.gridString = {"NN: Grid spacing (km) = 100.00", "# of neighbors = 8", "Max. distance (km) = 120.00"};
    QImage barImage = renderPicture(200, 400, [&](QPainter& painter) { bar.drawRect(painter, QSizeF(200, 400)); });
    checkAgainstReference(barImage, "scale_bar");
}

// Dense layers drawn in bulk on raster pictures (stamped stations, a grid's fills as device pixels,
// a field's glyphs pen by pen) give the picture that drawing each shape makes, to within
// antialiasing: the window's views, a grid with glyphs and ellipses, triangles.
TEST(PlotPictures, BulkDrawingMatchesShapeByShape) {
    struct Case {
        const char* name;
        void (*build)(Picture&);
        double zoom;
    };
    for (const Case& c : {Case{"window 100 %", norcalWindow, 1}, Case{"window 400 %", norcalWindow, 4},
                          Case{"Alps grid", alps, 1}, Case{"Aegean triangles", aegeanDelaunay, 1}}) {
        QImage pictures[2];
        for (bool bulk : {true, false}) {
            Picture p;
            c.build(p);
            p.scene.setRasterShortcuts(bulk);
            pictures[bulk ? 0 : 1] = renderView(p.scene, p.source, QSize(640, 480), c.zoom, QPointF(320, 240));
        }
        // The tolerance the reference pictures are held to.
        const ImageDiff d = compareImages(pictures[0], pictures[1]);
        EXPECT_LT(d.meanDiff, 1.5) << c.name;
        EXPECT_LT(d.fractionOver32, 0.005) << c.name;
    }
}

// Runs a program; returns its standard output, or fails the test.
QByteArray run(const QString& program, const QStringList& args) {
    const ProgramRun run = runProgram(program, args);
    EXPECT_TRUE(run.finished) << program.toStdString();
    EXPECT_EQ(run.status, 0) << program.toStdString() << ": " << run.err.toStdString();
    return run.out;
}

// Writes the picture in every format and rasterises each back at `k` pixels per drawing unit with an
// independent tool (poppler for PDF, Ghostscript for EPS, librsvg for SVG). Returns the images, the
// direct render first.
std::vector<QImage> everyFormat(const QString& name, const QSizeF& size, const DrawFunction& draw, int k = 1) {
    const QString dir = outputDir(), base = dir + "/" + name;
    for (auto [ext, format] : {std::pair{"png", PictureFormat::Png},
                               {"pdf", PictureFormat::Pdf},
                               {"eps", PictureFormat::Eps},
                               {"svg", PictureFormat::Svg}}) {
        QString error;
        EXPECT_TRUE(writePicture(base + "." + ext, format, size, draw, &error)) << error.toStdString();
    }
    const QString w = QString::number(size.width()), h = QString::number(size.height());
    QByteArray info = run("pdfinfo", {base + ".pdf"});
    EXPECT_TRUE(info.contains(QString("%1 x %2 pts").arg(w, h).toUtf8())) << info.toStdString();
    const QString dpi = QString::number(72 * k), kw = QString::number(size.width() * k),
                  kh = QString::number(size.height() * k);
    run("pdftoppm", {"-r", dpi, "-png", "-singlefile", base + ".pdf", base + "-pdf"});
    QFile eps(base + ".eps");
    EXPECT_TRUE(eps.open(QIODevice::ReadOnly));
    QByteArray head = eps.read(400);
    EXPECT_TRUE(head.startsWith("%!PS-Adobe-3.0 EPSF-3.0")) << head.toStdString();
    EXPECT_TRUE(head.contains(QString("%%BoundingBox: 0 0 %1 %2").arg(w, h).toUtf8())) << head.toStdString();
    run("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=png16m", "-r" + dpi, "-dTextAlphaBits=4",
               "-dGraphicsAlphaBits=4", "-sOutputFile=" + base + "-eps.png", base + ".eps"});
    run("rsvg-convert", {"-w", kw, "-h", kh, "-b", "white", "-o", base + "-svg.png", base + ".svg"});
    std::vector<QImage> images;
    images.push_back(renderPicture(size.width() * k, size.height() * k, [&](QPainter& p) {
        p.scale(k, k);
        draw(p);
    }));
    for (const QString& f : {base + "-pdf.png", base + "-eps.png", base + "-svg.png"}) {
        images.emplace_back(f);
        EXPECT_EQ(images.back().size(), size.toSize() * k) << f.toStdString();
    }
    return images;
}

int imagesIn(const QString& path, const char* marker) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll().count(marker);
}

TEST(PlotPictures, TranslucencyIsRightInEveryFormat) {
    // One red cell, two filled black squares at 20 % over it; with the estimate of one of them, the
    // white veil at 50 % and that station again on top.
    PlotScene scene;
    scene.mapping().setUserDefinedScale(true);
    scene.mapping().setUserDefinedRect(QRectF(0, 0, 180, 180));
    PlotSettings& st = scene.settings();
    st.showGrid = st.showExtensionAxes = st.showShorteningAxes = false;
    st.stationsSymbol = 1;
    st.scaleSymbols = 5;
    // The faded stations of the plain plot, without the legend over them.
    st.map.legibleLabels = st.map.showLegend = st.map.showColorScale = false;
    st.maxScaleBar = 1;
    st.minScaleBar = -1;
    st.rangeScaleBar = 2;
    AdequateStation a, b;
    a.setX1fp(40.0);
    a.setX2fp(40.0);
    b.setX1fp(140.0);
    b.setX2fp(140.0);
    scene.setAdeqStations({a, b});
    Cell cell;
    cell.rectangle = {0, 0, 180, 180};
    cell.strain = Strain{};
    cell.strain->emax = 1;
    std::vector<Cell> cells = {cell};
    PlotSource doc;
    doc.kindOfCells = KindOfCells::GridNearestNeighbor;
    doc.cells = cells;
    const QSizeF size(200, 200);
    DrawFunction draw = [&](QPainter& p) { scene.drawRect(p, size, doc); };
    struct Probe {
        int x, y, r, g, b;  // pixel (y downwards) and its expected colour
    };
    auto check = [&](const QString& name, std::initializer_list<Probe> probes) {
        std::vector<QImage> images = everyFormat(name, size, draw);
        const char* formats[] = {"png", "pdf", "eps", "svg"};
        for (std::size_t i = 0; i < images.size(); ++i)
            for (const Probe& p : probes) {
                SCOPED_TRACE(::testing::Message()
                             << name.toStdString() << " " << formats[i] << " at " << p.x << "," << p.y);
                QColor c = images[i].pixelColor(p.x, p.y);
                EXPECT_NEAR(c.red(), p.r, 4);
                EXPECT_NEAR(c.green(), p.g, 4);
                EXPECT_NEAR(c.blue(), p.b, 4);
            }
    };
    // Cell, and a station faded to 20 % over it.
    check("translucent", {{100, 100, 255, 0, 0}, {50, 149, 204, 0, 0}, {150, 49, 204, 0, 0}});
    scene.setNearestStationsPoint({a});
    // Under the veil: the cell, the other station, and the estimate's station drawn again on top.
    check("veiled", {{100, 100, 255, 128, 128}, {150, 49, 230, 128, 128}, {50, 149, 184, 102, 102}});
    EXPECT_EQ(imagesIn(outputDir() + "/veiled.pdf", "/Subtype /Image"), 0);
}

TEST(PlotPictures, OverlaysDrawTheSameInEveryFormat) {
    // Real rectangle (0, 0, 180, 180) in a 200 x 200 view: plot-frame (first, second) lands on drawing
    // point (first + 10, second + 10).
    PlotScene scene;
    scene.mapping().setUserDefinedScale(true);
    scene.mapping().setUserDefinedRect(QRectF(0, 0, 180, 180));
    AdequateStation a;
    a.setX1fp(0.0);
    a.setX2fp(0.0);
    scene.setAdeqStations({a});
    PlotSettings& st = scene.settings();
    st.showStations = false;
    st.map.showFrame = false;
    st.map.overlays = {{"coast", QColor(0, 0, 255), 6.0}, {"faults", QColor(255, 0, 0), 6.0}};
    auto coast = std::make_shared<OverlayPlotLines>();
    auto add = [](OverlayPlotLines& o, std::vector<Pair> line) {
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (const Pair& p : line) {
            x0 = std::min(x0, p.first), x1 = std::max(x1, p.first);
            y0 = std::min(y0, p.second), y1 = std::max(y1, p.second);
        }
        o.boxes.emplace_back(x0, y0, x1 - x0, y1 - y0);
        o.lines.push_back(std::move(line));
    };
    add(*coast, {{20, 100}, {160, 100}});
    // A line whose ends lie far outside the view still crosses it.
    add(*coast, {{-5000, 50}, {5000, 50}});
    // Thousands of vertices closer together than a pixel: a circle of radius 30 about (90, 140).
    std::vector<Pair> circle;
    for (int i = 0; i <= 20000; ++i)
        circle.push_back({90 + 30 * std::cos(i * 2 * M_PI / 20000), 140 + 30 * std::sin(i * 2 * M_PI / 20000)});
    auto faults = std::make_shared<OverlayPlotLines>();
    add(*faults, circle);
    add(*faults, {{300, 300}, {400, 400}});  // wholly outside
    scene.setOverlayLines({coast, faults});
    PlotSource source;
    const QSizeF size(200, 200);
    DrawFunction draw = [&](QPainter& p) { scene.drawRect(p, size, source); };
    std::vector<QImage> images = everyFormat("overlays", size, draw);
    const char* formats[] = {"png", "pdf", "eps", "svg"};
    struct Probe {
        int x, y;  // pixel, y downwards
        QColor colour;
    };
    const Probe probes[] = {
        {100, 89, QColor(0, 0, 255)},      // first line at drawing y 110
        {100, 139, QColor(0, 0, 255)},     // the long line at drawing y 60
        {5, 139, QColor(0, 0, 255)},       // ... drawn to the edge of the view
        {130, 49, QColor(255, 0, 0)},      // the circle's right side at drawing (130, 150)
        {100, 49, QColor(255, 255, 255)},  // inside the circle
        {100, 110, QColor(255, 255, 255)},
    };
    for (std::size_t i = 0; i < images.size(); ++i)
        for (const Probe& p : probes) {
            SCOPED_TRACE(::testing::Message() << formats[i] << " at " << p.x << "," << p.y);
            const QColor c = images[i].pixelColor(p.x, p.y);
            EXPECT_NEAR(c.red(), p.colour.red(), 8);
            EXPECT_NEAR(c.green(), p.colour.green(), 8);
            EXPECT_NEAR(c.blue(), p.colour.blue(), 8);
        }
    // Passing over vertices closer than a pixel keeps the vector files small.
    EXPECT_LT(QFileInfo(outputDir() + "/overlays.svg").size(), 60000);
}

// Thin lines are antialiased differently by each renderer; rendered at four times the size and
// compared at a quarter of it, the PDF, EPS and SVG pictures must agree with the PNG.
void expectEveryFormatAlike(const QString& name, const QSizeF& size, const DrawFunction& draw,
                            double maxFractionOver32) {
    const std::vector<QImage> images = everyFormat(name, size, draw, 4);
    const char* names[] = {"png", "pdf", "eps", "svg"};
    for (std::size_t i = 1; i < images.size(); ++i) {
        SCOPED_TRACE(names[i]);
        ImageDiff d = compareImages(images[0], images[i], 4);
        EXPECT_LT(d.meanDiff, 6.0);
        EXPECT_LT(d.fractionOver32, maxFractionOver32);
    }
}

TEST(PlotPictures, EveryFormatDrawsTheSameScene) {
    const QSizeF size(400, 300);
    Picture p;
    alps(p);
    DrawFunction draw = [&](QPainter& painter) { p.scene.drawRect(painter, size, p.source); };
    expectEveryFormatAlike("alps", size, draw, 0.01);
    // PDF is vector. EPS is too where nothing is translucent: hide the stations that the cells fade.
    EXPECT_EQ(imagesIn(outputDir() + "/alps.pdf", "/Subtype /Image"), 0);
    p.scene.settings().showStations = false;
    ASSERT_TRUE(writePicture(outputDir() + "/opaque.eps", PictureFormat::Eps, size, draw));
    EXPECT_EQ(imagesIn(outputDir() + "/opaque.eps", "/ImageType"), 0);
    EXPECT_GT(imagesIn(outputDir() + "/opaque.eps", " re"), 0);
}

TEST(PlotPictures, MapLayersDrawTheSameInEveryFormat) {
    // Scaled glyphs with arrowheads, haloed labels, the legend, the colour scale with open ends and
    // the title.
    const QSizeF size(400, 300);
    Picture p;
    norcalMap(p);
    DrawFunction draw = [&](QPainter& painter) { p.scene.drawRect(painter, size, p.source); };
    // Many haloed names: more edges where the renderers differ.
    expectEveryFormatAlike("norcal_map", size, draw, 0.02);
    EXPECT_EQ(imagesIn(outputDir() + "/norcal_map.pdf", "/Subtype /Image"), 0);
}

TEST(PlotPictures, WritesAreAtomicAndFailuresReported) {
    DrawFunction draw = [](QPainter&) {};
    QString error;
    EXPECT_FALSE(writePicture("/nonexistent-dir/plot.pdf", PictureFormat::Pdf, QSizeF(10, 10), draw, &error));
    EXPECT_TRUE(error.contains("/nonexistent-dir/plot.pdf")) << error.toStdString();
    EXPECT_FALSE(writePicture(outputDir() + "/huge.png", PictureFormat::Png, QSizeF(0, 10), draw, &error));
    EXPECT_FALSE(QFile::exists(outputDir() + "/huge.png"));
    EXPECT_EQ(pictureFormatForPath("a/b.EPS"), PictureFormat::Eps);
    EXPECT_EQ(pictureFormatForPath("plot.svg"), PictureFormat::Svg);
    EXPECT_FALSE(pictureFormatForPath("plot.jpg"));
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

using namespace ostrel::testing;

TEST(PlotExport, RegionIsTheCropOfTheWholeScene) {
    Picture p;
    alps(p);
    const QSizeF bounds(640, 480);
    QImage whole = renderScene(p.scene, p.source, 640, 480);
    // Region with its lower-left corner at (100, 80) in drawing coordinates, 200 x 150.
    const QRectF region(100, 80, 200, 150);
    QImage part =
        renderPicture(200, 150, [&](QPainter& painter) { p.scene.drawRegion(painter, bounds, region, p.source); });
    ImageDiff d = compareImages(part, whole.copy(100, 480 - 80 - 150, 200, 150));
    EXPECT_LT(d.meanDiff, 0.05);
    EXPECT_LT(d.fractionOver32, 0.0005);
}

}  // namespace
}  // namespace ostrel
