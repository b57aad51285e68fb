/*
 * Test helpers for the plot pictures. They read example station velocities from a text table and
 * convert them to UTM in one zone, then build strain results from least-squares velocity gradients
 * for the whole network, for grid cells or for Delaunay triangles. They also build 3-D strain
 * records by hand, render a scene to an image and compare two images by per-pixel channel
 * difference. Stations from loadExampleStations feed the strain builders, whose Strain and Cell
 * values feed the rendering.
 */
#include "PlotFixtures.h"

#include "plot/PlotZoom.h"

#include "engine/Delaunay.h"

#include <QDir>
#include <QPainter>
#include <array>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>

#include "engine/TheOperator.h"

namespace ostrel::testing {

// The first line is skipped as a header, and any line that does not parse into a name and six
// numbers is dropped. The zone is chosen once from the midpoint of the longitude and latitude
// ranges, so every station shares it.
std::vector<AdequateStation> loadExampleStations(const std::string& path, ZoneTriple* zoneOut) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // header
    struct Row {
        std::string name;
        double lon, lat, ve, se, vn, sn;
    };
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        // The classic locale makes the decimal point parse the same whatever the global locale is.
        ls.imbue(std::locale::classic());
        Row r;
        if (ls >> r.name >> r.lon >> r.lat >> r.ve >> r.se >> r.vn >> r.sn) rows.push_back(r);
    }
    double lonMin = 1e9, lonMax = -1e9, latMin = 1e9, latMax = -1e9;
    for (const Row& r : rows) {
        lonMin = std::min(lonMin, r.lon);
        lonMax = std::max(lonMax, r.lon);
        latMin = std::min(latMin, r.lat);
        latMax = std::max(latMax, r.lat);
    }
    ZoneTriple zone = TheOperator::zoneForLongitude((lonMin + lonMax) / 2, (latMin + latMax) / 2);
    if (zoneOut) *zoneOut = zone;
    std::vector<AdequateStation> stations;
    for (const Row& r : rows) {
        Pair en = TheOperator::utmForLongitude(r.lon, r.lat, zone.zoneLong, zone.zoneLat, zone.lambda0);
        AdequateStation s;
        s.setStationName(r.name);
        // x1 takes the second of the converted pair and x2 the first, and u1/u2 take the
        // north/east velocity and error, so x1 pairs with north and x2 with east.
        s.setX1fp(en.second);
        s.setX2fp(en.first);
        s.setU1(r.vn);
        s.setU2(r.ve);
        s.setU1Err(r.sn);
        s.setU2Err(r.se);
        stations.push_back(s);
    }
    return stations;
}

namespace {

// E is the symmetric part of the gradient. The solver returns eigenvalues in ascending order, so
// index 0 is emin and index 1 is emax.
Strain strainFromGradient(double x1, double x2, const Eigen::Matrix2d& L, double relErr) {
    Eigen::Matrix2d E = 0.5 * (L + L.transpose());
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> eig(E);
    Strain s;
    s.x1 = x1;
    s.x2 = x2;
    s.emin = eig.eigenvalues()(0);
    s.emax = eig.eigenvalues()(1);
    Eigen::Vector2d v = eig.eigenvectors().col(1);
    // The trend is the angle of the emax eigenvector from x1 toward x2. It is folded into [0, 180)
    // because the vector's sign is arbitrary: for example -30 becomes fmod(330, 180) = 150.
    double t = std::atan2(v(1), v(0)) * TheOperator::radian;
    t = std::fmod(t + 360, 180);
    s.trendEmax = t;
    s.trendEmin = std::fmod(t + 90, 180);
    // Both principal axes are horizontal and the intermediate axis is vertical, as suits a plane
    // gradient.
    s.plungeEmax = s.plungeEmin = 0;
    s.trendEint = 0;
    s.plungeEint = 90;
    s.maxSh = s.emax - s.emin;
    s.maxShOr = 45;
    s.dilation = s.emax + s.emin;
    s.rotation = 0.5 * (L(1, 0) - L(0, 1));
    double scale = std::max(std::fabs(s.emax), std::fabs(s.emin));
    // Every error is relErr times the larger principal strain magnitude: for example, with emax =
    // 3e-6, emin = -5e-6 and relErr 0.2, each error is 1e-6.
    s.emaxErr = s.eminErr = s.maxShErr = s.dilationErr = s.rotationErr = relErr * scale;
    return s;
}

// The smallest and largest x1 and x2 of the stations.
std::array<double, 4> boxOf(const std::vector<AdequateStation>& st) {
    // With no stations the sentinels remain, giving an inverted box.
    std::array<double, 4> box{1e300, -1e300, 1e300, -1e300};
    for (const AdequateStation& s : st) {
        box[0] = std::min(box[0], *s.x1fp());
        box[1] = std::max(box[1], *s.x1fp());
        box[2] = std::min(box[2], *s.x2fp());
        box[3] = std::max(box[3], *s.x2fp());
    }
    return box;
}

// The gradient of u_i = t_i + L_ij (x_j - c_j) fitted by least squares to the given stations.
Eigen::Matrix2d fitGradient(const std::vector<AdequateStation>& st, const std::vector<std::size_t>& idx, double c1,
                            double c2) {
    // The design matrix has two rows per station and six unknowns (t1, t2, L11, L12, L21, L22).
    // The column-pivoted QR solve gives the least-squares fit.
    const int k = static_cast<int>(idx.size());
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(2 * k, 6);
    Eigen::VectorXd y(2 * k);
    for (int n = 0; n < k; ++n) {
        const AdequateStation& s = st[idx[n]];
        double d1 = *s.x1fp() - c1, d2 = *s.x2fp() - c2;
        A.row(2 * n) << 1, 0, d1, d2, 0, 0;
        A.row(2 * n + 1) << 0, 1, 0, 0, d1, d2;
        y(2 * n) = *s.u1();
        y(2 * n + 1) = *s.u2();
    }
    Eigen::VectorXd p = A.colPivHouseholderQr().solve(y);
    Eigen::Matrix2d L;
    L << p(2), p(3), p(4), p(5);
    return L;
}

}  // namespace

// The strain is placed at the centre of the stations' bounding box, not at their mean.
Strain bestFitOfStations(const std::vector<AdequateStation>& st) {
    const auto [minX1, maxX1, minX2, maxX2] = boxOf(st);
    std::vector<std::size_t> all(st.size());
    std::iota(all.begin(), all.end(), 0);
    double c1 = (minX1 + maxX1) / 2, c2 = (minX2 + maxX2) / 2;
    return strainFromGradient(c1, c2, fitGradient(st, all, c1, c2), 0.2);
}

// Cells run from each minimum in steps of spacing while below the maximum: for example, a 4 x 4
// grid at step 10 with spacing 10 gives a = 0, 10, 20 and so 9 cells. k must not exceed the
// station count, because partial_sort needs begin() + k.
std::vector<Cell> gridStrainCells(const std::vector<AdequateStation>& st, double spacing, int k, double maxDistance) {
    const auto [minX1, maxX1, minX2, maxX2] = boxOf(st);
    std::vector<Cell> cells;
    std::vector<std::size_t> order(st.size());
    for (double a = minX1; a < maxX1; a += spacing) {
        for (double b = minX2; b < maxX2; b += spacing) {
            const double c1 = a + spacing / 2, c2 = b + spacing / 2;
            std::iota(order.begin(), order.end(), 0);
            auto dist = [&](std::size_t i) { return std::hypot(*st[i].x1fp() - c1, *st[i].x2fp() - c2); };
            std::partial_sort(order.begin(), order.begin() + k, order.end(),
                              [&](std::size_t i, std::size_t j) { return dist(i) < dist(j); });
            // Only the nearest station is tested against maxDistance, so others among the k may
            // lie farther away.
            if (dist(order[0]) > maxDistance) continue;
            Eigen::Matrix2d L = fitGradient(st, std::vector<std::size_t>(order.begin(), order.begin() + k), c1, c2);
            Cell cell;
            cell.rectangle = {a, b, spacing, spacing};
            // Every seventh cell gets a large error so the pictures show insignificant results too.
            double rel = (cells.size() % 7 == 3) ? 2.0 : 0.2;
            cell.strain = strainFromGradient(c1, c2, L, rel);
            cells.push_back(cell);
        }
    }
    return cells;
}

// Each cell's connectivity is a comma-separated list of station indices. Any cell that does not
// list exactly three is left without a computed strain.
std::vector<Cell> delaunayStrainCells(const std::vector<AdequateStation>& st, std::optional<double> minAngle) {
    std::vector<int> all(st.size());
    std::iota(all.begin(), all.end(), 0);
    std::vector<Cell> cells = triangulateStations(st, all, minAngle);
    for (Cell& cell : cells) {
        std::vector<std::size_t> idx;
        std::stringstream in(cell.connectivity);
        for (std::string item; std::getline(in, item, ',');) idx.push_back(static_cast<std::size_t>(std::stoul(item)));
        if (idx.size() != 3) continue;
        double c1 = 0, c2 = 0;
        for (std::size_t i : idx) {
            c1 += *st[i].x1fp() / 3;
            c2 += *st[i].x2fp() / 3;
        }
        // Three stations give six equations for six unknowns, so the gradient fits them exactly.
        // The strain sits at the triangle's centroid.
        cell.strain = strainFromGradient(c1, c2, fitGradient(st, idx, c1, c2), 0.2);
    }
    return cells;
}

Strain strain3D(double x1, double x2, double emax, double tMax, double pMax, double emin, double tMin, double pMin,
                double rotation, double rotT, double rotP) {
    Strain s;
    s.x1 = x1;
    s.x2 = x2;
    s.emax = emax;
    s.trendEmax = tMax;
    s.plungeEmax = pMax;
    s.emin = emin;
    s.trendEmin = tMin;
    s.plungeEmin = pMin;
    // The intermediate axis is normal to the other two.
    auto dc = [](double t, double p) {
        // The direction cosines use trend from x and plunge toward +z.
        double tr = t / TheOperator::radian, pr = p / TheOperator::radian;
        return Eigen::Vector3d(std::cos(pr) * std::cos(tr), std::cos(pr) * std::sin(tr), std::sin(pr));
    };
    Eigen::Vector3d c = dc(tMax, pMax).cross(dc(tMin, pMin)).normalized();
    // Flipping the normal to c(2) >= 0 keeps the intermediate plunge non-negative, and the trend
    // is then wrapped into [0, 360).
    if (c(2) < 0) c = -c;
    s.trendEint = std::fmod(std::atan2(c(1), c(0)) * TheOperator::radian + 360, 360);
    s.plungeEint = std::asin(c(2)) * TheOperator::radian;
    s.rotation = rotation;
    s.rotAxisT = rotT;
    s.rotAxisP = rotP;
    return s;
}

QImage renderScene(PlotScene& scene, const PlotSource& source, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The whole scene is drawn into the full image size on a white background.
    scene.drawRect(painter, QSizeF(width, height), source);
    painter.end();
    return image;
}

QImage renderView(PlotScene& scene, const PlotSource& source, const QSize& view, double zoom, const QPointF& centre) {
    // The zoom uses the view size as both sizes and is scaled about centre. The painter scale and
    // the scene's zoom factor and visible panels are set from it before drawRegion draws the
    // visible part.
    PlotZoom z{QSizeF(view), QSizeF(view)};
    z.zoomByFactor(zoom, centre);
    QImage image(view, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(z.zoomFactor(), z.zoomFactor());
    scene.setZoomFactor(z.zoomFactor());
    scene.setPanelsView(z.visibleRect());
    scene.drawRegion(painter, z.bounds(), z.visibleRect(), source);
    painter.end();
    return image;
}

ImageDiff compareImages(const QImage& a0, const QImage& b0, int reduce) {
    ImageDiff d;
    // Images of different sizes return the default-constructed ImageDiff.
    if (a0.size() != b0.size()) return d;
    // Converting to RGB32 ignores alpha. Smooth downscaling by reduce averages neighbouring pixels
    // before comparison.
    QImage a = a0.convertToFormat(QImage::Format_RGB32), b = b0.convertToFormat(QImage::Format_RGB32);
    if (reduce > 1) {
        QSize small = a.size() / reduce;
        a = a.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        b = b.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    long long sum = 0, over = 0;
    d.maxDiff = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // A pixel's difference is its largest channel difference: for example, (255, 255, 255)
            // against (200, 250, 255) gives 55, which also counts toward fractionOver32.
            int m = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                              std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
            d.maxDiff = std::max(d.maxDiff, m);
            sum += m;
            if (m > 32) ++over;
        }
    }
    const double n = double(a.width()) * a.height();
    d.meanDiff = sum / n;
    d.fractionOver32 = over / n;
    return d;
}

QString sourceDir() { return QStringLiteral(OSTREL_SOURCE_DIR); }

QString outputDir() {
    // The pictures folder under the build directory is created on each call if it does not exist.
    QString dir = QStringLiteral(OSTREL_BINARY_DIR "/pictures");
    QDir().mkpath(dir);
    return dir;
}

}  // namespace ostrel::testing

namespace ostrel::testing {

QImage renderPicture(int width, int height, const std::function<void(QPainter&)>& draw) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter);
    // The painter is ended before the image is returned, so the image holds everything draw
    // painted.
    painter.end();
    return image;
}

}  // namespace ostrel::testing
