#pragma once
// Scenes for the plot tests: real velocity fields of the examples with strain fitted on a grid, and
// small hand-made results. The fit here is a plain least-squares velocity gradient (Eigen), enough to
// give the pictures realistic glyphs and colours while the document's own drivers are elsewhere.

#include <QImage>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "plot/PlotScene.h"
#include "records/AdequateStation.h"
#include "records/Cell.h"
#include "records/Strain.h"

namespace ostrel::testing {

// The stations of an example file (header "Xe 2 LL"), projected to UTM and with the horizontal axes
// exchanged as the plot expects: x1fp northing, x2fp easting, u1 north and u2 east velocity.
std::vector<AdequateStation> loadExampleStations(const std::string& path, ZoneTriple* zoneOut = nullptr);

// Infinitesimal strain of the velocity gradient fitted to the k nearest stations of each grid square
// (squares of side `spacing` covering the stations; squares whose nearest station is farther than
// `maxDistance` are left empty).
std::vector<Cell> gridStrainCells(const std::vector<AdequateStation>& stations, double spacing, int k,
                                  double maxDistance);

// Delaunay triangles of the stations (without those with an angle below `minAngle` degrees), each
// with the strain of the velocity gradient of its three stations at its centroid.
std::vector<Cell> delaunayStrainCells(const std::vector<AdequateStation>& stations, std::optional<double> minAngle);

// The strain of the velocity gradient fitted to all stations, located at the centre of their box.
Strain bestFitOfStations(const std::vector<AdequateStation>& stations);

// A three-dimensional strain with given principal axes (trend, plunge) and values.
Strain strain3D(double x1, double x2, double emax, double tMax, double pMax, double emin, double tMin, double pMin,
                double rotation, double rotT, double rotP);

// Renders the scene to an image of the given size.
QImage renderScene(PlotScene& scene, const PlotSource& source, int width, int height);
// Renders the scene as the window's plot view shows it: a drawing the size of the view magnified by
// `zoom` about drawing point `centre` (y upwards), its decorations laid out in the view.
QImage renderView(PlotScene& scene, const PlotSource& source, const QSize& view, double zoom, const QPointF& centre);

// Largest and mean absolute channel difference (0-255) between two images of equal size; -1 when the
// sizes differ. With `reduce` > 1 both images are first shrunk smoothly by that factor, which evens
// out the antialiasing of thin lines that differs between renderers.
struct ImageDiff {
    int maxDiff = -1;
    double meanDiff = -1;
    double fractionOver32 = 1;  // share of pixels with a channel differing by more than 32
};
ImageDiff compareImages(const QImage& a, const QImage& b, int reduce = 1);

QString sourceDir();  // the repository's root
QString outputDir();  // where the tests leave their pictures for people to look at

}  // namespace ostrel::testing

#include <functional>
class QPainter;
namespace ostrel::testing {
// Renders any drawing function to an image.
QImage renderPicture(int width, int height, const std::function<void(QPainter&)>& draw);
}  // namespace ostrel::testing
