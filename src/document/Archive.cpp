// The saved document: a CBOR container holding the document's root list.
//
// Layout (version 1): a map {"format": "ostrel-document", "version": 1, "root": [...]} whose root
// array has 20 elements in this order: station format (integer), coordinates format (text), UTM
// zone (integer), stations, display and slice parameters (59 values; older documents hold fewer), polygons,
// strain-computed flag, best fit for all, best fit for selected, strain at points, kind of cells (integer), cells, the
// four method lists (arrays of numbers), the cells outline, strain at stations, overlays (maps
// {"class": "Overlay", "path": text, "color": Color, "width": number}; a file that cannot be read
// on opening is told, not fatal), and whether the displacements are velocities per year (a flag).
// Records are maps with a "class" text and their archive keys: a Station or a Strain has its one
// "depository" string (seven significant digits, kept for older readers) and its numbers exactly in
// "values" (a Station's sixteen optional numbers, null when absent; a Strain's 24 archived fields
// then its six orientation errors), which a reader prefers when present; a Station with a
// correlation of its east and north errors has it as the number "u12Corr" (none when absent), a Cell its "rectangle"
// ([x, y, width, height]), "strain" (a Strain map or null) and "connectivity". Colours are maps {"class": "Color",
// "rgba": [r, g, b, a]} (0..1). Polygon points and the user rectangle are texts "{x, y}" and "{{x, y}, {w, h}}". The
// outline is
// [[[x, y], ...], [five numbers]]. Roots of 17, 18 and 19 elements (without strain at stations,
// without overlays, without the per-year flag, which then reads false) also load.

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QColor>
#include <QFile>

#include <cmath>

#include "document/MyDocument.h"
#include "document/SaveFile.h"
#include "records/NumberText.h"
#include "records/UtmZone.h"

namespace ostrel {

namespace {
constexpr auto kFormat = "ostrel-document";
constexpr qint64 kVersion = 1;

QCborValue colourValue(const QColor& c) {
    QCborMap m;
    m.insert(QStringLiteral("class"), QStringLiteral("Color"));
    m.insert(QStringLiteral("rgba"), QCborArray{c.redF(), c.greenF(), c.blueF(), c.alphaF()});
    return m;
}

QCborValue toCbor(const QVariant& v) {
    if (v.typeId() == QMetaType::QColor) return colourValue(v.value<QColor>());
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::Int) return qint64(v.toInt());
    if (v.typeId() == QMetaType::Double) return v.toDouble();
    return v.toString();
}

// Every number of a Strain, in the order of its "values".
constexpr std::array<double Strain::*, 30> kStrainValues = {&Strain::x1,           &Strain::x2,
                                                            &Strain::x3,           &Strain::emax,
                                                            &Strain::trendEmax,    &Strain::plungeEmax,
                                                            &Strain::emaxErr,      &Strain::eint,
                                                            &Strain::trendEint,    &Strain::plungeEint,
                                                            &Strain::eintErr,      &Strain::emin,
                                                            &Strain::trendEmin,    &Strain::plungeEmin,
                                                            &Strain::eminErr,      &Strain::maxSh,
                                                            &Strain::maxShOr,      &Strain::maxShErr,
                                                            &Strain::dilation,     &Strain::dilationErr,
                                                            &Strain::rotation,     &Strain::rotationErr,
                                                            &Strain::rotAxisT,     &Strain::rotAxisP,
                                                            &Strain::trendEmaxErr, &Strain::plungeEmaxErr,
                                                            &Strain::trendEintErr, &Strain::plungeEintErr,
                                                            &Strain::trendEminErr, &Strain::plungeEminErr};

QCborValue strainValue(const Strain& s) {
    QCborMap m;
    m.insert(QStringLiteral("class"), QStringLiteral("Strain"));
    m.insert(QStringLiteral("depository"), QString::fromStdString(s.encode()));
    QCborArray values;
    for (double Strain::*field : kStrainValues) values.append(s.*field);
    m.insert(QStringLiteral("values"), values);
    return m;
}

QCborValue stationRecord(const Station& s) {
    QCborMap m;
    m.insert(QStringLiteral("class"), QStringLiteral("Station"));
    m.insert(QStringLiteral("depository"), QString::fromStdString(s.encode()));
    QCborArray values;
    for (Station::Number Station::*field : Station::savedNumbers())
        values.append((s.*field) ? QCborValue(*(s.*field)) : QCborValue(nullptr));
    m.insert(QStringLiteral("values"), values);
    // Added beside the depository and its values, so that their form stays what older readers know.
    if (s.u12Corr()) m.insert(QStringLiteral("u12Corr"), *s.u12Corr());
    return m;
}

// The exact numbers of a record's "values", when it has them in the expected form (else nothing:
// older documents and damaged lists keep what the depository string gives).
std::optional<std::vector<std::optional<double>>> exactValues(const QCborValue& record, qsizetype count,
                                                              bool nullable) {
    const QCborValue v = record.toMap().value(QStringLiteral("values"));
    if (!v.isArray() || v.toArray().size() != count) return std::nullopt;
    std::vector<std::optional<double>> out;
    for (const QCborValue& x : v.toArray()) {
        if (x.isDouble() || x.isInteger())
            out.push_back(x.toDouble());
        else if (nullable && x.isNull())
            out.push_back(std::nullopt);
        else
            return std::nullopt;
    }
    return out;
}

QCborArray strainList(const std::vector<Strain>& list) {
    QCborArray a;
    for (const Strain& s : list) a.append(strainValue(s));
    return a;
}

QCborArray numbers(const std::vector<double>& list) {
    QCborArray a;
    for (double x : list) a.append(x);
    return a;
}

QString pointText(const Pair& p) { return QString::fromStdString(cformat("{%.17g, %.17g}", p.first, p.second)); }

// Reading: every failure names what was wrong; the caller prefixes the file.
struct Reader {
    QString error;

    bool fail(const QString& what) {
        if (error.isEmpty()) error = what;
        return false;
    }

    bool isClass(const QCborValue& v, const char* name) {
        return v.isMap() && v.toMap().value(QStringLiteral("class")).toString() == QLatin1String(name);
    }

    std::optional<Strain> strain(const QCborValue& v, const QString& where) {
        if (!isClass(v, "Strain")) {
            fail(where + QStringLiteral(": not a strain record"));
            return std::nullopt;
        }
        const QCborValue d = v.toMap().value(QStringLiteral("depository"));
        auto s = d.isString() ? Strain::decode(d.toString().toStdString()) : std::nullopt;
        if (!s)
            fail(where + QStringLiteral(": a strain record cannot be decoded"));
        else if (const auto exact = exactValues(v, qsizetype(kStrainValues.size()), false))
            for (std::size_t k = 0; k < kStrainValues.size(); ++k) (*s).*kStrainValues[k] = *(*exact)[k];
        return s;
    }

    std::optional<std::vector<Strain>> strains(const QCborValue& v, const QString& where) {
        if (!v.isArray()) {
            fail(where + QStringLiteral(" is not a list"));
            return std::nullopt;
        }
        std::vector<Strain> out;
        const QCborArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            auto s = strain(a.at(i), where + QStringLiteral(" item %1").arg(i));
            if (!s) return std::nullopt;
            out.push_back(*s);
        }
        return out;
    }

    std::optional<std::vector<double>> numberList(const QCborValue& v, const QString& where) {
        if (!v.isArray()) {
            fail(where + QStringLiteral(" is not a list"));
            return std::nullopt;
        }
        std::vector<double> out;
        for (const QCborValue& x : v.toArray()) {
            if (!x.isDouble() && !x.isInteger()) {
                fail(where + QStringLiteral(" holds a value that is not a number"));
                return std::nullopt;
            }
            out.push_back(x.toDouble());
        }
        return out;
    }

    std::optional<QVariant> parameter(const QCborValue& v) {
        if (v.isBool()) return QVariant(v.toBool());
        if (v.isInteger()) return QVariant(int(v.toInteger()));
        if (v.isDouble()) return QVariant(v.toDouble());
        if (v.isString()) return QVariant(v.toString());
        if (isClass(v, "Color")) {
            const QCborArray c = v.toMap().value(QStringLiteral("rgba")).toArray();
            if (c.size() != 4) return std::nullopt;
            QColor colour = QColor::fromRgbF(float(c[0].toDouble()), float(c[1].toDouble()), float(c[2].toDouble()),
                                             float(c[3].toDouble()));
            if (!colour.isValid()) return std::nullopt;
            return QVariant(colour);
        }
        return std::nullopt;
    }
};
}  // namespace

QByteArray MyDocument::dataRepresentation() {
    emit progressStarted(QStringLiteral("Saving data. PLEASE WAIT"), true);
    if (derived_.shouldPrepareStations) prepareStationsForPlotAndFrame(settings_.referenceFrame);
    if (derived_.shouldComputeStrain) computeStrain();
    const QByteArray data = savedBytes();
    emit progressFinished();
    return data;
}

QByteArray MyDocument::savedBytes() const {
    QCborArray root;
    root.append(qint64(data_.format));
    root.append(QString::fromStdString(data_.coordinatesFormat));
    root.append(qint64(data_.utmZone));
    QCborArray stations;
    for (const Station& s : data_.stations) stations.append(stationRecord(s));
    root.append(stations);
    QCborArray parameters;
    for (const QVariant& v : parMDPV()) parameters.append(toCbor(v));
    root.append(parameters);
    QCborArray polygons;
    for (const Polygon& polygon : data_.polygons) {
        QCborArray points;
        for (const Pair& p : polygon) points.append(pointText(p));
        polygons.append(points);
    }
    root.append(polygons);
    root.append(results_.strainComputed);
    root.append(strainList(results_.bestFitForAll));
    root.append(strainList(results_.bestFitForSelected));
    root.append(strainList(results_.strainAtPoints));
    root.append(qint64(results_.kindOfCells));
    QCborArray cells;
    for (const Cell& c : results_.cells) {
        QCborMap m;
        m.insert(QStringLiteral("class"), QStringLiteral("Cell"));
        m.insert(QStringLiteral("rectangle"),
                 QCborArray{c.rectangle.x, c.rectangle.y, c.rectangle.width, c.rectangle.height});
        m.insert(QStringLiteral("strain"), c.strain ? strainValue(*c.strain) : QCborValue(nullptr));
        m.insert(QStringLiteral("connectivity"), QString::fromStdString(c.connectivity));
        cells.append(m);
    }
    root.append(cells);
    root.append(numbers(settings_.paramStrainAtPoint.toList()));
    root.append(numbers(settings_.paramDelaunay.toList()));
    root.append(numbers(settings_.paramNearestNeighbor.toList()));
    root.append(numbers(settings_.paramDistWeighted.toList()));
    // The outline is kept in the computation frame; the scale and origin it is saved with are those
    // that make view coordinates equal frame coordinates, so that it reads back unchanged anywhere.
    QCborArray outline;
    for (const QPointF& p : view_.cellsOutline) outline.append(QCborArray{p.x(), p.y()});
    QCborArray scale;
    for (double x : ScaleAndOrigin{}.toArray()) scale.append(x);
    root.append(QCborArray{outline, scale});
    root.append(strainList(results_.strainAtStations));
    QCborArray overlays;
    for (const MapSettings::Overlay& o : view_.plot.map.overlays) {
        QCborMap m;
        m.insert(QStringLiteral("class"), QStringLiteral("Overlay"));
        m.insert(QStringLiteral("path"), o.path);
        m.insert(QStringLiteral("color"), colourValue(o.color));
        m.insert(QStringLiteral("width"), o.width);
        overlays.append(m);
    }
    root.append(overlays);
    root.append(data_.ratesPerYear);

    QCborMap top;
    top.insert(QStringLiteral("format"), QString::fromLatin1(kFormat));
    top.insert(QStringLiteral("version"), kVersion);
    top.insert(QStringLiteral("root"), root);
    return QCborValue(top).toCbor();
}

namespace {

// Each step decodes some elements of the root list in their order, and on the first fault says
// why in `r` and returns false.

std::optional<QCborArray> rootList(const QByteArray& data, Reader& r) {
    QCborParserError parseError;
    const QCborValue top = QCborValue::fromCbor(data, &parseError);
    if (parseError.error != QCborError::NoError) {
        r.fail(QStringLiteral("not a saved document (damaged or truncated at byte %1: %2)")
                   .arg(parseError.offset)
                   .arg(parseError.errorString()));
        return std::nullopt;
    }
    if (!top.isMap() || top.toMap().value(QStringLiteral("format")).toString() != QLatin1String(kFormat)) {
        r.fail(QStringLiteral("not a saved document"));
        return std::nullopt;
    }
    const QCborValue version = top.toMap().value(QStringLiteral("version"));
    if (!version.isInteger() || version.toInteger() < 1) {
        r.fail(QStringLiteral("the document has no valid version"));
        return std::nullopt;
    }
    if (version.toInteger() > kVersion) {
        r.fail(QStringLiteral("the document was written by a newer version (%1)").arg(version.toInteger()));
        return std::nullopt;
    }
    const QCborValue rootValue = top.toMap().value(QStringLiteral("root"));
    if (!rootValue.isArray()) {
        r.fail(QStringLiteral("the document holds no root list"));
        return std::nullopt;
    }
    QCborArray root = rootValue.toArray();
    if (root.size() < 17) {
        r.fail(QStringLiteral("the root list has %1 elements, at least 17 are needed").arg(root.size()));
        return std::nullopt;
    }
    return root;
}

QString elementName(int i) { return QStringLiteral("element %1").arg(i); }

// Elements 0 to 3: the station format, the coordinates format, the UTM zone and the stations.
bool decodeStationList(const QCborArray& root, Reader& r, ReadStations& read) {
    if (!root.at(0).isInteger() || root.at(0).toInteger() < 0 || root.at(0).toInteger() > 9)
        return r.fail(elementName(0) + QStringLiteral(": no station format 0 to 9"));
    if (!root.at(1).isString() || !root.at(2).isInteger())
        return r.fail(QStringLiteral("elements 1 and 2: no coordinates format or UTM zone"));
    if (!root.at(3).isArray()) return r.fail(elementName(3) + QStringLiteral(": the stations are not a list"));
    read.stationsFormat = int(root.at(0).toInteger());
    read.dimension = read.stationsFormat % 2 == 0 ? 2 : 3;
    read.coordinatesFormat = root.at(1).toString().toStdString();
    if (read.coordinatesFormat != "LL" && read.coordinatesFormat != "UTM" && !read.coordinatesFormat.empty())
        return r.fail(elementName(1) + QStringLiteral(": unknown coordinates format"));
    read.utmZone = int(std::clamp<qint64>(root.at(2).toInteger(), -kUtmZoneCount, kUtmZoneCount));
    const QCborArray stationArray = root.at(3).toArray();
    read.stations.reserve(std::size_t(stationArray.size()));
    for (qsizetype i = 0; i < stationArray.size(); ++i) {
        const QCborValue v = stationArray.at(i);
        const QCborValue d = r.isClass(v, "Station") ? v.toMap().value(QStringLiteral("depository")) : QCborValue();
        auto s = d.isString() ? Station::decode(d.toString().toStdString()) : std::nullopt;
        if (!s) return r.fail(QStringLiteral("station %1 cannot be decoded").arg(i + 1));
        if (const auto exact = exactValues(v, qsizetype(Station::savedNumbers().size()), true))
            for (std::size_t k = 0; k < exact->size(); ++k) (*s).*Station::savedNumbers()[k] = (*exact)[k];
        // Documents saved before stations kept their correlation have none: independent errors.
        if (const QCborValue c = v.toMap().value(QStringLiteral("u12Corr")); c.isDouble() || c.isInteger()) {
            const double rho = c.toDouble();
            if (!(std::fabs(rho) <= 1))
                return r.fail(QStringLiteral("station %1: correlation outside -1..1").arg(i + 1));
            s->setU12Corr(rho);
        }
        read.stations.push_back(std::move(*s));
    }
    return true;
}

// Element 4: the settings list.
bool decodeParameters(const QCborArray& root, Reader& r, QVariantList& parameters) {
    if (!root.at(4).isArray()) return r.fail(elementName(4) + QStringLiteral(": the parameters are not a list"));
    for (const QCborValue& v : root.at(4).toArray()) {
        auto p = r.parameter(v);
        if (!p) return r.fail(QStringLiteral("parameter %1 cannot be decoded").arg(parameters.size()));
        parameters.append(*p);
    }
    return true;
}

// Element 5: the polygons, each point a text "{x, y}".
bool decodePolygons(const QCborArray& root, Reader& r, std::vector<Polygon>& polygons) {
    if (!root.at(5).isArray()) return r.fail(elementName(5) + QStringLiteral(": the polygons are not a list"));
    for (const QCborValue& pv : root.at(5).toArray()) {
        if (!pv.isArray()) return r.fail(QStringLiteral("a polygon is not a list"));
        Polygon polygon;
        for (const QCborValue& point : pv.toArray()) {
            const std::string text = point.toString().toStdString();
            const std::size_t comma = text.find(',');
            auto x = text.size() > 1 && comma != std::string::npos ? leadingNumber(std::string_view(text).substr(1))
                                                                   : std::nullopt;
            std::size_t ys = comma == std::string::npos ? text.size() : comma + 1;
            while (ys < text.size() && text[ys] == ' ') ++ys;
            auto y = ys < text.size() ? leadingNumber(std::string_view(text).substr(ys)) : std::nullopt;
            if (!point.isString() || !x || !y) return r.fail(QStringLiteral("a polygon point cannot be decoded"));
            polygon.push_back({*x, *y});
        }
        polygons.push_back(std::move(polygon));
    }
    return true;
}

// Element 11: the cells, each a rectangle or a triangle's connectivity, with or without strain.
bool decodeCells(const QCborValue& list, Reader& r, std::vector<Cell>& cells) {
    if (!list.isArray()) return r.fail(elementName(11) + QStringLiteral(": the cells are not a list"));
    for (const QCborValue& cv : list.toArray()) {
        if (!r.isClass(cv, "Cell")) return r.fail(QStringLiteral("a cell cannot be decoded"));
        const QCborMap m = cv.toMap();
        Cell c;
        const QCborValue rect = m.value(QStringLiteral("rectangle"));
        if (rect.isArray()) {
            const QCborArray a = rect.toArray();
            if (a.size() != 4) return r.fail(QStringLiteral("a cell rectangle cannot be decoded"));
            c.rectangle = Rect{a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()};
        }
        const QCborValue sv = m.value(QStringLiteral("strain"));
        if (!sv.isNull() && !sv.isUndefined()) {
            auto s = r.strain(sv, QStringLiteral("a cell"));
            if (!s) return false;
            c.setStrain(*s);
        }
        c.connectivity = m.value(QStringLiteral("connectivity")).toString().toStdString();
        cells.push_back(std::move(c));
    }
    return true;
}

// Elements 6 to 11: whether strain was computed, the best fits, the points, the kind of cells and
// the cells.
bool decodeResults(const QCborArray& root, Reader& r, DecodedDocument& d) {
    if (!root.at(6).isBool()) return r.fail(elementName(6) + QStringLiteral(": not a flag"));
    auto bestAll = r.strains(root.at(7), elementName(7));
    auto bestSel = r.strains(root.at(8), elementName(8));
    auto points = r.strains(root.at(9), elementName(9));
    if (!bestAll || !bestSel || !points) return false;
    if (!root.at(10).isInteger() || root.at(10).toInteger() < 0 || root.at(10).toInteger() > 3)
        return r.fail(elementName(10) + QStringLiteral(": no kind of cells 0 to 3"));
    if (!decodeCells(root.at(11), r, d.cells)) return false;
    d.strainComputed = root.at(6).toBool();
    d.bestFitForAll = std::move(*bestAll);
    d.bestFitForSelected = std::move(*bestSel);
    d.strainAtPoints = std::move(*points);
    d.kindOfCells = kindOfCellsForCode(root.at(10).toInteger());
    return true;
}

// Elements 12 to 16: the four method lists and the cells outline with the scale and origin it was
// saved at.
bool decodeMethodsAndOutline(const QCborArray& root, Reader& r, DecodedDocument& d) {
    auto sap = r.numberList(root.at(12), elementName(12));
    auto del = r.numberList(root.at(13), elementName(13));
    auto nn = r.numberList(root.at(14), elementName(14));
    auto dw = r.numberList(root.at(15), elementName(15));
    if (!sap || !del || !nn || !dw) return false;
    d.paramStrainAtPoint = std::move(*sap);
    d.paramDelaunay = std::move(*del);
    d.paramNearestNeighbor = std::move(*nn);
    d.paramDistWeighted = std::move(*dw);
    const QCborArray cp = root.at(16).toArray();
    if (!root.at(16).isArray() || cp.size() != 2 || !cp[0].isArray() || !cp[1].isArray() || cp[1].toArray().size() != 5)
        return r.fail(elementName(16) + QStringLiteral(": the cells outline cannot be decoded"));
    QPolygonF outline;
    for (const QCborValue& pv : cp[0].toArray()) {
        const QCborArray xy = pv.toArray();
        if (xy.size() != 2) return r.fail(QStringLiteral("an outline point cannot be decoded"));
        outline.append(QPointF(xy[0].toDouble(), xy[1].toDouble()));
    }
    std::array<double, 5> so{};
    for (int k = 0; k < 5; ++k) so[std::size_t(k)] = cp[1].toArray()[k].toDouble();
    d.cellsOutline = outlineInComputationFrame(outline, ScaleAndOrigin::fromArray(so));
    return true;
}

// Elements added later, absent from older documents: the strain at stations (17), the overlays
// (18), whether the displacements are velocities per year (19).
bool decodeLaterElements(const QCborArray& root, Reader& r, DecodedDocument& d) {
    if (root.size() >= 18) {
        auto s = r.strains(root.at(17), elementName(17));
        if (!s) return false;
        d.strainAtStations = std::move(*s);
    }
    if (root.size() >= 19) {
        if (!root.at(18).isArray()) return r.fail(elementName(18) + QStringLiteral(": the overlays are not a list"));
        for (const QCborValue& v : root.at(18).toArray()) {
            const QCborMap m = v.toMap();
            const std::optional<QVariant> colour = r.parameter(m.value(QStringLiteral("color")));
            const double width = m.value(QStringLiteral("width")).toDouble(-1);
            if (!r.isClass(v, "Overlay") || !m.value(QStringLiteral("path")).isString() || !colour ||
                colour->typeId() != QMetaType::QColor || !(width > 0) || !std::isfinite(width))
                return r.fail(QStringLiteral("an overlay cannot be decoded"));
            d.overlays.push_back({m.value(QStringLiteral("path")).toString(), colour->value<QColor>(), width});
        }
    }
    if (root.size() >= 20) {
        if (!root.at(19).isBool()) return r.fail(elementName(19) + QStringLiteral(": not a flag"));
        d.read.ratesPerYear = root.at(19).toBool();
    }
    return true;
}

}  // namespace

std::optional<DecodedDocument> MyDocument::decodeDataRepresentation(const QByteArray& data, QString* error) {
    Reader r;
    DecodedDocument d;
    const std::optional<QCborArray> root = rootList(data, r);
    const bool decoded = root && decodeStationList(*root, r, d.read) && decodeParameters(*root, r, d.parameters) &&
                         decodePolygons(*root, r, d.polygons) && decodeResults(*root, r, d) &&
                         decodeMethodsAndOutline(*root, r, d) && decodeLaterElements(*root, r, d);
    if (!decoded) {
        if (error) *error = r.error;
        return std::nullopt;
    }
    return d;
}

std::optional<DecodedDocument> MyDocument::decodeFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QString why;
    std::optional<DecodedDocument> decoded = decodeDataRepresentation(file.readAll(), &why);
    if (!decoded && error) *error = QStringLiteral("%1: %2").arg(path, why);
    return decoded;
}

bool MyDocument::loadDataRepresentation(const QByteArray& data, QString* error) {
    std::optional<DecodedDocument> decoded = decodeDataRepresentation(data, error);
    if (!decoded) return false;
    installDecoded(std::move(*decoded));
    return true;
}

// Distributes a decoded document's elements, then installs them as a window would on opening.
void MyDocument::installDecoded(DecodedDocument d) {
    emit progressStarted(QStringLiteral("Loading data. PLEASE WAIT"), true);
    undoStack_.clear();
    data_.polygons = std::move(d.polygons);
    results_.strainComputed = results_.strainFromFile = d.strainComputed;
    results_.bestFitForAll = std::move(d.bestFitForAll);
    results_.bestFitForSelected = std::move(d.bestFitForSelected);
    results_.bestFitForAllComputed = results_.bestFitForSelectedComputed = false;
    results_.strainAtPoints = std::move(d.strainAtPoints);
    results_.lastPick.reset();
    results_.kindOfCells = d.kindOfCells;
    results_.cells = std::move(d.cells);
    settings_.paramStrainAtPoint = ParamStrainAtPoint::fromList(d.paramStrainAtPoint);
    settings_.paramDelaunay = ParamDelaunay::fromList(d.paramDelaunay);
    settings_.paramNearestNeighbor = ParamNearestNeighbor::fromList(d.paramNearestNeighbor);
    settings_.paramDistWeighted = ParamDistWeighted::fromList(d.paramDistWeighted);
    view_.cellsOutline = d.cellsOutline;
    results_.strainAtStations = std::move(d.strainAtStations);
    results_.strainHistory.clear();
    results_.toStrainReport.clear();
    read_ = std::move(d.read);
    parametersFromOstrelFile_ = d.parameters;
    applySavedParameters(d.parameters);
    view_.plot.map.overlays = std::move(d.overlays);
    derived_.overlayProjection.reset();
    replaceWithReadStations();
    refreshOverlays();
    parametersFromOstrelFile_.reset();
    changedOutsideStack_ = false;
    setModifiedState();
    emit historyChanged();
    emit progressFinished();
}

bool MyDocument::saveToFile(const QString& path, QString* error) {
    const QByteArray data = dataRepresentation();
    QString reason;
    if (!saveFileAtomically(path, data, &reason)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    }
    setClean();
    return true;
}

bool MyDocument::loadFromFile(const QString& path, QString* error) {
    std::optional<DecodedDocument> decoded = decodeFile(path, error);
    if (!decoded) return false;
    installDecoded(std::move(*decoded));
    return true;
}

}  // namespace ostrel
