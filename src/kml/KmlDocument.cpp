/*
 * Builds the whole KML text for the plot's geographic view as one string: shared styles and the
 * strain schema, then folders of cells, polygons, strain axes, displacement vectors and stations,
 * appended in that order by a Writer. The Writer holds references to the input and its settings,
 * the conversion zone from kmlZone, computed once, and the inverse plot scale. Each plot-frame
 * position goes back to longitude and latitude through ll. stationLl instead prefers a station's
 * own longitude and latitude, shifted by whole turns onto the grid's side of the antimeridian. Any
 * placemark whose coordinates do not come out finite is dropped on its own. The axes and station
 * folders appear only when they hold placemarks.
 */
#include "KmlDocument.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "KmlText.h"
#include "StrainTicks.h"
#include "engine/GridGeometry.h"
#include "records/FrameAxes.h"
#include "records/NumberText.h"

namespace ostrel {
namespace {

constexpr const char* kNamespace = "http://www.opengis.net/kml/2.2";
// Icon hrefs are this host followed by mapfiles/kml/pal4/ and the icon file name, so the document
// points at the images rather than carrying them.
constexpr const char* kIconHost = "http://maps.google.com/";

// One colour component scaled to 0..255 and truncated; out-of-range values are clamped and a
// component that is not a number counts as full, so a broken ramp gives white, never garbage.
int byteOf(double component) {
    if (std::isnan(component)) return 255;
    // Truncation, not rounding: 0.5 gives 127 (from 127.5) and 0.75 gives 191 (from 191.25).
    return static_cast<int>(std::clamp(component, 0.0, 1.0) * 255.0);
}

std::string folderOpen(const char* name) {
    // The name goes in unescaped, so callers pass fixed names without markup characters; every
    // folder starts collapsed.
    return cformat("\t<Folder>\n\t\t<name>%s</name>\n\t\t<open>0</open>\n", name);
}
constexpr const char* kFolderClose = "\t</Folder>\n";

// A Style with a LineStyle of the colour and width and an unfilled PolyStyle; `iconScale` puts an
// IconStyle of scale 2 first.
std::string lineStyle(const char* id, const KmlColor& color, int width, bool iconScale = false) {
    std::string text = cformat("\t<Style id=\"%s\">\n", id);
    // Only the highlight styles extH and shH pass iconScale.
    if (iconScale) text += "\t\t<IconStyle>\n\t\t\t<scale>2</scale>\n\t\t</IconStyle>\n";
    text += cformat("\t\t<LineStyle>\n\t\t\t<color>%s</color>\n\t\t\t<width>%d</width>\n\t\t</LineStyle>\n",
                    colorString(color).c_str(), width);
    text += "\t\t<PolyStyle>\n\t\t\t<fill>0</fill>\n\t\t</PolyStyle>\n\t</Style>\n";
    return text;
}

std::string iconStyle(const char* id, const char* icon) {
    return cformat(
        "\t<Style id=\"%s\">\n\t\t<IconStyle>\n\t\t\t<Icon>\n"
        "\t\t\t\t<href>%smapfiles/kml/pal4/%s</href>\n"
        "\t\t\t</Icon>\n\t\t</IconStyle>\n\t</Style>\n",
        id, kIconHost, icon);
}

// `normal` and `highlight` are style URLs with a leading '#', and they must name Style ids defined
// in header(), such as statN and statH.
std::string styleMap(const char* id, const char* normal, const char* highlight) {
    return cformat(
        "\t<StyleMap id=\"%s\">\n"
        "\t\t<Pair>\n\t\t\t<key>normal</key>\n\t\t\t<styleUrl>%s</styleUrl>\n\t\t</Pair>\n"
        "\t\t<Pair>\n\t\t\t<key>highlight</key>\n\t\t\t<styleUrl>%s</styleUrl>\n\t\t</Pair>\n"
        "\t</StyleMap>\n",
        id, normal, highlight);
}

// The typed fields of a cell's ExtendedData, which globes and GDAL show as a table; values are
// the ones of the description, the rotation in degrees.
constexpr const char* kStrainFields[] = {"extension",        "extension_error",        "shortening", "shortening_error",
                                         "max_shear_strain", "max_shear_strain_error", "dilatation", "dilatation_error",
                                         "rotation_deg",     "rotation_error_deg"};

std::string strainSchema() {
    // The id "strain" is the one strainData's schemaUrl "#strain" refers to, so the two must
    // change together.
    std::string text = "\t<Schema name=\"strain\" id=\"strain\">\n";
    for (const char* field : kStrainFields)
        text += cformat("\t\t<SimpleField type=\"double\" name=\"%s\"></SimpleField>\n", field);
    return text + "\t</Schema>\n";
}

std::string strainData(const Strain& st) {
    // This order must match kStrainFields, because entry i of both arrays is written as one
    // SimpleData.
    const double values[] = {st.emax,     st.emaxErr,  st.emin,        st.eminErr,  st.maxSh,
                             st.maxShErr, st.dilation, st.dilationErr, st.rotation, st.rotationErr};
    std::string text = "\t\t<ExtendedData>\n\t\t\t<SchemaData schemaUrl=\"#strain\">\n";
    for (std::size_t i = 0; i < std::size(values); ++i)
        text += cformat("\t\t\t\t<SimpleData name=\"%s\">%.6e</SimpleData>\n", kStrainFields[i], values[i]);
    return text + "\t\t\t</SchemaData>\n\t\t</ExtendedData>\n";
}

// Cells are filled at most this opaque, so the globe's ground shows through; a cell without a
// result is not filled at all (its outline remains).
constexpr double kCellFillOpacity = 0.75;

std::string header(const KmlInput& input) {
    const KmlPlotSettings& s = input.settings;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += cformat("<kml xmlns=\"%s\">\n", kNamespace);
    text += "\t<Document>\n";
    text += "\t<name>" + xmlEscape(input.documentName) + "</name>\n";
    // Of these style ids, this file's own placemarks use only statM, polyN and displN. The others
    // are not named anywhere else in this file.
    text += iconStyle("statN", "icon25.png");
    text += iconStyle("statH", "icon17.png");
    text += styleMap("statM", "#statN", "#statH");
    text += styleMap("extM", "#extN", "#extH");
    text += lineStyle("extH", s.extensionAxesColor, 3, true);
    text += lineStyle("extN", s.extensionAxesColor, 3);
    text += lineStyle("extNT", s.extensionAxesColor, 1);
    text += styleMap("shM", "#shN", "#shH");
    text += lineStyle("shH", s.shorteningAxesColor, 3, true);
    text += lineStyle("shN", s.shorteningAxesColor, 3);
    text += lineStyle("shNT", s.shorteningAxesColor, 1);
    text += lineStyle("rlN", s.rLColor, 3);
    text += lineStyle("rlNT", s.rLColor, 1);
    text += lineStyle("llN", s.lLColor, 3);
    text += lineStyle("llNT", s.lLColor, 1);
    text += lineStyle("polyN", s.polygonsColor, 2);
    text += lineStyle("displN", s.displColor, 2);
    text += strainSchema();
    return text;
}

const char* coloredByText(int colorOfCells) {
    static constexpr const char* kTexts[] = {
        "Colored by Extension: ",        "Colored by Extension error: ",      "Colored by Shortening: ",
        "Colored by Shortening error: ", "Colored by Maximum shear strain: ", "Colored by Maximum shear strain error: ",
        "Colored by Dilatation: ",       "Colored by Dilatation error: ",     "Colored by Rotation: ",
        "Colored by Rotation error: ",   "Colored by Second invariant: ",
    };
    // Codes 1 to 11 pick an entry (3 gives "Colored by Shortening: "), and any other code gives an
    // empty lead. cells() never calls this with 0 or less.
    return colorOfCells >= 1 && colorOfCells <= 11 ? kTexts[colorOfCells - 1] : "";
}

class Writer {
public:
    explicit Writer(const KmlInput& input)
        : in_(input), s_(input.settings), zone_(kmlZone(input)), scaleReal_(1 / input.settings.scalePlot) {}

    std::string run() {
        // Each section returns an empty string when its settings or data leave nothing to show, so
        // the order here is simply the order of the folders.
        std::string text = header(in_);
        text += cells();
        text += polygons();
        text += axes();
        text += stations();
        text += "\t</Document>\n</kml>\n";
        return text;
    }

private:
    Pair ll(double easting, double northing) const {
        // Takes easting first and returns longitude first and latitude second, the order in which
        // coordinateLine writes them.
        return TheOperator::llForEasting(easting, northing, zone_.zoneLong, zone_.zoneLat, zone_.lambda0);
    }

    std::string gridPrefix() const {
        // The three grid strings are joined with "; " and end with one, then escaped as a whole.
        // The result leads each cell description and serves as the axis heading of cells.
        return xmlEscape(in_.gridString[0] + "; " + in_.gridString[1] + "; " + in_.gridString[2] + "; ");
    }

    // Cells left out of the plot are left out of the globe too.
    bool hidden(const Cell& cell) const {
        // Cells without a result are also passed to the test.
        return s_.insignificantResults == 2 && in_.isInsignificant && in_.isInsignificant(cell.strain);
    }
    // Cells greyed out on the plot are greyed out on the globe, and say why.
    bool greyed(const Cell& cell) const {
        // Unlike hidden(), this requires a result, so an empty cell is never greyed.
        return s_.insignificantResults == 3 && cell.strain && in_.isInsignificant && in_.isInsignificant(cell.strain);
    }

    // The station of `adeqStations` named by one item of a cell's connectivity, when it is there
    // and has a plot position.
    std::optional<std::size_t> vertexStation(std::string_view item) const {
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        // After leading spaces are stripped, the item must begin with a number: " 12" names
        // station 12 of adeqStations, counting from 0.
        if (leadingNumberLength(item) == 0) return std::nullopt;
        const int index = leadingInt(item);
        if (index < 0 || static_cast<std::size_t>(index) >= in_.adeqStations.size()) return std::nullopt;
        const AdequateStation& st = in_.adeqStations[static_cast<std::size_t>(index)];
        // A station needs both plot coordinates, since its corner is placed from them.
        if (!st.x1fp() || !st.x2fp()) return std::nullopt;
        return static_cast<std::size_t>(index);
    }

    // The longitude and latitude of plot station `index`: where the station list has it, on the
    // grid's side of the antimeridian, else converted from its grid position (easting, northing).
    Pair stationLl(std::size_t index, double easting, double northing) const {
        // The grid position is always computed, because it decides which turn the station's own
        // longitude is moved to.
        const Pair grid = ll(easting, northing);
        if (index >= in_.adeqLonLat.size() || !in_.adeqLonLat[index]) return grid;
        const Pair& own = *in_.adeqLonLat[index];
        // Example: own longitude -179.5 and grid longitude 179.8 give round(359.3 / 360) = 1, so
        // the corner sits at 180.5, beside its neighbours rather than across the globe.
        return {own.first + 360.0 * std::round((grid.first - own.first) / 360.0), own.second};
    }

    // The outline of a cell in longitude and latitude, or nothing when the cell cannot be placed (a
    // triangle naming a station that is not in the plot, an unknown kind of cell).
    std::optional<std::vector<Pair>> cellVertices(const Cell& cell) const {
        std::vector<Pair> vertices;
        if (in_.kindOfCells == KindOfCells::Delaunay) {
            const auto items = splitAll(cell.connectivity, ',');
            // The connectivity must list exactly three comma-separated stations; any other count
            // leaves the cell out.
            if (items.size() != 3) return std::nullopt;
            for (std::string_view item : items) {
                const std::optional<std::size_t> index = vertexStation(item);
                if (!index) return std::nullopt;
                const AdequateStation& st = in_.adeqStations[*index];
                // x1fp is the northing and x2fp the easting, so `horizontal` is the easting passed
                // first to stationLl.
                const MapPoint en = mapPointOf(*st.x1fp(), *st.x2fp());
                vertices.push_back(stationLl(*index, en.horizontal, en.vertical));
            }
        } else if (isGrid(in_.kindOfCells)) {
            // The rectangle is in the exchanged frame: x a northing, y an easting.
            const Rect& r = cell.rectangle;
            // Height spans easting and width spans northing. With x 100, y 200, width 10 and
            // height 20, the corners are (200,100), (220,100), (220,110) and (200,110) as easting
            // and northing.
            for (const Pair& en : {Pair{r.y, r.x}, Pair{r.y + r.height, r.x}, Pair{r.y + r.height, r.x + r.width},
                                   Pair{r.y, r.x + r.width}})
                vertices.push_back(ll(en.first, en.second));
        } else {
            return std::nullopt;
        }
        return vertices;
    }

    std::string cells() const {
        // A chosen colour quantity is required as well as shown cells; code 0 writes no cell
        // folder at all.
        if (!in_.strainComputed || in_.cells.empty() || !s_.showCells || s_.colorOfCells <= 0) return {};
        const std::string prefix = gridPrefix() + coloredByText(s_.colorOfCells);
        std::string text = folderOpen("Cells");
        for (const Cell& cell : in_.cells) {
            if (hidden(cell)) continue;
            const auto vertices = cellVertices(cell);
            if (!vertices) continue;
            std::string coordinates;
            bool finite = true;
            for (const Pair& p : *vertices) {
                finite = finite && kmltext::isFinite(p);
                coordinates += kmltext::coordinateLine(p);
            }
            // A single non-finite corner drops the whole cell, because a partial ring would draw
            // the wrong shape.
            if (!finite) continue;
            // The first corner is repeated because a KML LinearRing must end where it starts.
            coordinates += kmltext::coordinateLine(vertices->front());

            // A cell without a result gets no numbers: zeros would read as a measured null strain.
            std::string description = prefix;
            if (cell.strain) {
                const Strain& st = *cell.strain;
                description += cformat(
                    "Extension = %.4e; Extension error = %.4e; Shortening = %.4e; Shortening error = %.4e; "
                    "Maximum shear strain = %.4e; Maximum shear strain error = %.4e; Dilatation = %.4e; "
                    "Dilatation error = %.4e; Rotation = %.4e; Rotation error = %.4e",
                    st.emax, st.emaxErr, st.emin, st.eminErr, st.maxSh, st.maxShErr, st.dilation, st.dilationErr,
                    st.rotation, st.rotationErr);
            }
            // Without a colour function every cell is opaque white before the opacity cap.
            KmlColor color = in_.colorOfCellWithStrain ? in_.colorOfCellWithStrain(cell.strain) : KmlColor{1, 1, 1, 1};
            if (greyed(cell)) {
                // The plot colour's alpha is kept, so a greyed cell is capped by the step below
                // like any other.
                color = KmlColor{0.86, 0.86, 0.86, color.alpha};
                description += "; Not significant: the coloured quantity lies within its error";
            }
            // Alpha 1 becomes 0.75 (byte 191), alpha 0.5 stays 0.5, and a cell without a result
            // gets 0.
            color.alpha = cell.strain ? std::min(color.alpha, kCellFillOpacity) : 0.0;
            text += "\t\t<Placemark>\n\t\t\t<description>" + description + "</description>\n";
            text += "\t\t<Style>\n\t\t\t<PolyStyle>\n\t\t\t\t<color>" + colorString(color) +
                    "</color>\n\t\t\t</PolyStyle>\n\t\t</Style>\n";
            // ExtendedData is written only for cells with a result, matching the description.
            if (cell.strain) text += strainData(*cell.strain);
            text +=
                "\t\t<Polygon>\n\t\t\t<tessellate>1</tessellate>\n\t\t\t<outerBoundaryIs>\n"
                "\t\t\t\t<LinearRing>\n\t\t\t\t\t<coordinates>\n";
            text += coordinates;
            text +=
                "\t\t\t\t\t</coordinates>\n\t\t\t\t</LinearRing>\n\t\t\t</outerBoundaryIs>\n"
                "\t\t</Polygon>\n\t\t</Placemark>\n";
        }
        return text + kFolderClose;
    }

    std::string polygons() const {
        if (in_.polygons.empty() || !s_.showPolygons) return {};
        // Only "UTM" polygons are converted; polygons in any other format are written as the
        // document holds them.
        const bool convert = in_.coordinatesFormat == "UTM";
        std::string text = folderOpen("Polygons");
        for (const auto& polygon : in_.polygons) {
            std::string coordinates;
            bool finite = true;
            for (const Pair& point : polygon) {
                const Pair p = convert ? ll(point.first, point.second) : point;
                finite = finite && kmltext::isFinite(p);
                coordinates += kmltext::coordinateLine(p);
            }
            if (!finite) continue;
            // Written as a LineString with no closing point added, so the outline closes only if
            // the polygon's own last point repeats its first.
            text +=
                "\t\t<Placemark>\n\t\t\t<styleUrl>#polyN</styleUrl>\n\t\t\t<LineString>\n"
                "\t\t\t\t<tessellate>1</tessellate>\n\t\t\t\t<coordinates>\n";
            text += coordinates;
            text += "\t\t\t\t</coordinates>\n\t\t\t</LineString>\n\t\t</Placemark>\n";
        }
        return text + kFolderClose;
    }

    std::string axes() const {
        // Three-dimensional data counts as two-dimensional only when f3DAs2D is set; otherwise no
        // axes are written.
        const int effectiveDimension = in_.dimension == 3 && !in_.f3DAs2D ? 3 : 2;
        if (!in_.strainComputed || effectiveDimension != 2) return {};
        std::string extension, shortening, shear;
        // Geographic and UTM data alike: orientations are described from true north at the
        // strain's place.
        const bool geographic = in_.coordinatesFormat == "LL" || in_.coordinatesFormat == "UTM";
        auto add = [&](const Strain& st, const std::string& heading) {
            const double z1 = zone_.zoneLong, z2 = zone_.zoneLat;
            // The convergence stays 0 for other coordinate formats or where the grid geometry is
            // not valid.
            double c = 0;
            if (geographic) {
                // st.x2 is the easting and st.x1 the northing, the order that
                // gridGeometryAtGridPoint takes.
                const GridGeometry g = gridGeometryAtGridPoint(st.x2, st.x1, zone_, false);
                if (g.valid) c = g.convergence;
            }
            if (s_.showExtensionAxes)
                extension +=
                    extTickString(st, z1, z2, zone_.lambda0, heading, scaleReal_, s_.scalePASP, s_.basicTickLength, c);
            if (s_.showShorteningAxes)
                shortening +=
                    shTickString(st, z1, z2, zone_.lambda0, heading, scaleReal_, s_.scalePASP, s_.basicTickLength, c);
            if (s_.showMaxShearStrain)
                shear += maxShTickString(st, z1, z2, zone_.lambda0, heading, scaleReal_, s_.scalePASP,
                                         s_.basicTickLength, c);
        };
        if (s_.showBestFit) {
            // Only the first entry of each best-fit list is drawn.
            if (!in_.bestFitForAll.empty()) add(in_.bestFitForAll.front(), "Best fit for all; ");
            if (!in_.bestFitForSelected.empty()) add(in_.bestFitForSelected.front(), "Best fit for selected; ");
        }
        if (s_.showStrainAtPoints) {
            for (const Strain& st : in_.strainAtPoints) add(st, "Strain at point/station; ");
            for (const Strain& st : in_.strainAtStations) add(st, "Strain at point/station; ");
        }
        if (s_.showCells) {
            const std::string prefix = gridPrefix();
            // Cell axes depend on showCells and on the hidden test, but not on colorOfCells, so
            // they can appear while the cell folder does not.
            for (const Cell& cell : in_.cells)
                if (cell.strain && !hidden(cell)) add(*cell.strain, prefix);
        }
        std::string text;
        if (!extension.empty()) text += folderOpen("Extension Axes") + extension + kFolderClose;
        if (!shortening.empty()) text += folderOpen("Shortening Axes") + shortening + kFolderClose;
        if (!shear.empty()) text += folderOpen("int Shear Planes") + shear + kFolderClose;
        return text;
    }

    struct Components {
        double east, north, eastErr, northErr;
    };
    // A plot copy's displacement and errors as the station gave them. Geographic and UTM stations
    // carry grid displacements (true east and north carried into the grid by the Jacobian J of the
    // projection at the station, the errors as independent components); this undoes that.
    Components givenComponents(const AdequateStation& st, double easting, double northing) const {
        // u2 is east and u1 north; a missing displacement or error counts as 0.
        Components c{st.u2().value_or(0), st.u1().value_or(0), st.u2Err().value_or(0), st.u1Err().value_or(0)};
        // Data in any other coordinate format is returned as the station gave it.
        if (in_.coordinatesFormat != "LL" && in_.coordinatesFormat != "UTM") return c;
        const GridGeometry g = gridGeometryAtGridPoint(easting, northing, zone_, false);
        const auto& J = g.jacobian;
        const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
        // Squared errors: (gE², gN²) = J∘J · (e², n²).
        const double a = J[0][0] * J[0][0], b = J[0][1] * J[0][1], p = J[1][0] * J[1][0], q = J[1][1] * J[1][1];
        const double det2 = a * q - b * p;
        // When the Jacobian or its squared form cannot be inverted, the grid values are described
        // unchanged.
        if (!g.valid || det == 0 || det2 == 0) return c;
        const Components grid = c;
        // This is the 2×2 inverse of J. With J = [[1,0],[0,2]] and grid (1, 4), it gives east 1
        // and north 2.
        c.east = (J[1][1] * grid.east - J[0][1] * grid.north) / det;
        c.north = (-J[1][0] * grid.east + J[0][0] * grid.north) / det;
        const double e2 = grid.eastErr * grid.eastErr, n2 = grid.northErr * grid.northErr;
        // The squared errors are solved through the squared matrix. With the same J and grid
        // errors 1 and 4, det2 is 4, so east error = sqrt(4·1/4) = 1 and north error = sqrt(16/4)
        // = 2. Negative results from rounding are clamped to 0.
        c.eastErr = std::sqrt(std::max(0.0, (q * e2 - b * n2) / det2));
        c.northErr = std::sqrt(std::max(0.0, (-p * e2 + a * n2) / det2));
        return c;
    }

    std::string stations() const {
        if (!s_.showStations && !s_.showDisplVectors) return {};
        std::string vectors, points;
        // Final positions are plotted for frame "f", so the vector then points back to the start.
        const double sign = in_.referenceFrame == "i" ? 1.0 : -1.0;
        for (std::size_t i = 0; i < in_.adeqStations.size(); ++i) {
            const AdequateStation& st = in_.adeqStations[i];
            if (!st.x1fp() || !st.x2fp()) continue;
            const auto [e, n] = mapPointOf(*st.x1fp(), *st.x2fp());
            const double east = st.u2().value_or(0), north = st.u1().value_or(0);
            const Pair base = stationLl(i, e, n);
            // A station that cannot be placed is left out of both folders.
            if (!kmltext::isFinite(base)) continue;
            const std::string name = "\t\t<Placemark>\n\t\t\t<name>" + xmlEscape(st.stationName()) + "</name>\n";
            // The vector is drawn in the grid; the description gives what the station file holds.
            const Components given = givenComponents(st, e, n);
            // Errors are described only when the station has both of them.
            const std::string description =
                st.u1Err() && st.u2Err()
                    ? cformat(
                          "\t\t\t<description>Displ. Vector: east (m) = %.5f; error east (m) = %.5f; "
                          "north (m) = %.5f; error north (m) = %.5f</description>\n",
                          given.east, given.eastErr, given.north, given.northErr)
                    : cformat("\t\t\t<description>Displ. Vector: east (m) = %.5f; north (m) = %.5f</description>\n",
                              given.east, given.north);
            if (s_.showDisplVectors) {
                // The vector drawn in the grid, moved with its base to the station.
                const Pair gridBase = ll(e, n);
                const Pair gridTip = ll(e + sign * east * s_.scaleDispl, n + sign * north * s_.scaleDispl);
                const Pair tip{base.first + gridTip.first - gridBase.first,
                               base.second + gridTip.second - gridBase.second};
                // A non-finite tip drops only the vector; the station is still listed.
                if (kmltext::isFinite(tip)) {
                    vectors += name + description;
                    vectors +=
                        "\t\t\t<styleUrl>#displN</styleUrl>\n\t\t\t<LineString>\n"
                        "\t\t\t\t<tessellate>1</tessellate>\n\t\t\t\t<coordinates>\n";
                    vectors += kmltext::coordinateLine(base) + kmltext::coordinateLine(tip);
                    vectors += "\t\t\t\t</coordinates>\n\t\t\t</LineString>\n\t\t</Placemark>\n";
                }
            }
            if (s_.showStations) {
                points += name + description;
                points += "\t\t\t<styleUrl>#statM</styleUrl>\n\t\t\t<Point>\n\t\t\t\t<coordinates>\n";
                points += kmltext::coordinateLine(base);
                points += "\t\t\t\t</coordinates>\n\t\t\t</Point>\n\t\t</Placemark>\n";
            }
        }
        std::string text;
        if (!vectors.empty()) text += folderOpen("Displ. Vectors") + vectors + kFolderClose;
        if (!points.empty()) text += folderOpen("Stations") + points + kFolderClose;
        return text;
    }

    // The references bind the Writer to the caller's input, so it must not outlive it; kmlDocument
    // uses it within one expression.
    const KmlInput& in_;
    const KmlPlotSettings& s_;
    ZoneTriple zone_;
    double scaleReal_;
};

}  // namespace

std::string colorString(const KmlColor& color) {
    // KML wants alpha first, then blue, green and red: opaque red {1,0,0,1} gives "FF0000FF".
    return cformat("%02X%02X%02X%02X", byteOf(color.alpha), byteOf(color.blue), byteOf(color.green), byteOf(color.red));
}

ZoneTriple kmlZone(const KmlInput& input) {
    // "LL" data uses the document stations' mean zone in the reference frame; every other format
    // uses the signed utmZone.
    if (input.coordinatesFormat == "LL")
        return TheOperator::avUtmZoneOfStations(input.stations, input.referenceFrame.c_str());
    return TheOperator::zoneForSignedUtmZone(input.utmZone);
}

std::string kmlDocument(const KmlInput& input) { return Writer(input).run(); }

std::string xmlEscape(std::string_view text, bool attribute) {
    std::string out;
    // The output is never shorter than the input, so this reserve only avoids the first
    // reallocations.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                // Quotes are escaped only for attributes; in character data they are kept as they
                // are.
                out += attribute ? "&quot;" : "\"";
                break;
            case '\n':
                // Line breaks become references so that each element stays on one line and an
                // attribute keeps them through XML's value normalisation.
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\t':
                out += '\t';
                break;
            default:
                // Only bytes below 0x20 are replaced, with the three UTF-8 bytes of U+FFFD. Bytes
                // 0x80 and above pass through, so multi-byte UTF-8 text survives intact.
                if (static_cast<unsigned char>(c) < 0x20)
                    out += "\xEF\xBF\xBD";
                else
                    out += c;
        }
    }
    return out;
}

}  // namespace ostrel
