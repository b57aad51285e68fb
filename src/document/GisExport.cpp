#include "document/GisExport.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "document/GridComparison.h"
#include "document/MyDocument.h"
#include "document/PlotRectangle.h"
#include "records/NumberText.h"

namespace ostrel {
namespace {

// Carries positions and orientations from the computation frame to the data's own axes.
class FrameToData {
public:
    explicit FrameToData(MyDocument& doc)
        : doc_(doc),
          axis_(doc.poleOfSlice()),
          format_(doc.coordinatesFormat()),
          zone_(format_ == "LL"
                    ? TheOperator::avUtmZoneOfStations(doc.stations(), doc.referenceFrame() == "f" ? "f" : "i")
                    : TheOperator::zoneForSignedUtmZone(doc.utmZone())) {}

    int signedZone() const {
        if (format_ == "UTM") return doc_.utmZone();
        if (format_ == "LL") return zone_.zoneLat < 10 ? -zone_.zoneLong : zone_.zoneLong;
        return 0;
    }

    // The strain with its location and orientations in the data's own axes; for geographic data
    // the trends are azimuths from true north at the estimate, as in the results file.
    Strain strainInDataAxes(const Strain& s) const {
        Strain c = doc_.toReference(s, axis_);
        if (doc_.onEarth()) {
            const double convergence = doc_.convergenceAtGridPoint(c.x1, c.x2);
            const bool threeD = doc_.computationDimension() == 3;
            auto turn = [&](double& trend, double plunge) {
                if (std::fabs(plunge) >= 90.0 - 1e-9) return;  // a vertical line has no azimuth
                trend = std::fmod(trend - convergence + 360.0, 360.0);
            };
            turn(c.trendEmax, threeD ? c.plungeEmax : 0.0);
            turn(c.trendEint, threeD ? c.plungeEint : 0.0);
            turn(c.trendEmin, threeD ? c.plungeEmin : 0.0);
            turn(c.rotAxisT, c.rotAxisP);
        }
        Strain out = s;
        out.trendEmax = c.trendEmax;
        out.plungeEmax = c.plungeEmax;
        out.trendEint = c.trendEint;
        out.plungeEint = c.plungeEint;
        out.trendEmin = c.trendEmin;
        out.plungeEmin = c.plungeEmin;
        out.rotAxisT = c.rotAxisT;
        out.rotAxisP = c.rotAxisP;
        return out;
    }

    // A frame position as (x, y, z) of the data and, where there are any, longitude and latitude.
    // `atStation`: the longitude and latitude the position was given by (a station's, a point's as
    // asked), taken as they are (on the grid's side of the antimeridian) instead of the inverse
    // projection's approximation of them.
    void place(double x1, double x2, double x3, std::array<double, 3>& data, std::optional<double>& lon,
               std::optional<double>& lat, const std::optional<Pair>& atStation = std::nullopt) const {
        Strain at;
        at.x1 = x1;
        at.x2 = x2;
        at.x3 = x3;
        const Strain c = doc_.toReference(at, axis_);
        data = {c.x1, c.x2, c.x3};
        if (format_.empty()) return;
        Pair ll = TheOperator::llForEasting(c.x1, c.x2, zone_.zoneLong, zone_.zoneLat, zone_.lambda0);
        if (atStation)
            ll = {atStation->first + 360.0 * std::round((ll.first - atStation->first) / 360.0), atStation->second};
        if (format_ == "LL") data = {ll.first, ll.second, c.x3};
        lon = ll.first;
        lat = ll.second;
    }

    void addCorner(StrainEstimate& e, double x1, double x2, double x3,
                   const std::optional<Pair>& atStation = std::nullopt) const {
        std::array<double, 3> data;
        std::optional<double> lon, lat;
        place(x1, x2, x3, data, lon, lat, atStation);
        e.outline.push_back({data[0], data[1]});
        if (lon) e.outlineLonLat.push_back({*lon, *lat});
    }

    StrainEstimate estimate(EstimateKind kind, std::string name, const Strain& s, bool hasResult = true,
                            const std::optional<Pair>& atStation = std::nullopt) const {
        StrainEstimate e;
        e.kind = kind;
        e.name = std::move(name);
        place(s.x1, s.x2, s.x3, e.position, e.lon, e.lat, atStation);
        if (hasResult) e.strain = strainInDataAxes(s);
        return e;
    }

private:
    MyDocument& doc_;
    bridge::Axis axis_;
    std::string format_;
    ZoneTriple zone_;
};

// Where a best fit of `stations` is placed: the centre of their box in the computation frame, at
// the slice's datum `z`; nothing without a positioned station.
std::optional<Strain> boxCentre(const std::vector<AdequateStation>& stations, double z) {
    if (std::none_of(stations.begin(), stations.end(), [](const AdequateStation& a) { return a.x1fp() && a.x2fp(); }))
        return std::nullopt;
    // (max, min) along the plot's x (the second axis), then along its y (the first).
    const auto [max2, min2, max1, min1] = limitsOfPlotStations(stations);
    Strain s;
    s.x1 = (min1 + max1) / 2;
    s.x2 = (min2 + max2) / 2;
    s.x3 = z;
    return s;
}

// A best fit asked for but without a result keeps its row at the centre of its stations' box,
// where it would have been.
void addBestFits(StrainEstimates& set, const FrameToData& frame, const MyDocument& doc, const std::vector<Strain>& fits,
                 bool asked, const std::vector<AdequateStation>& stations, EstimateKind kind, const char* name) {
    for (const Strain& s : fits) set.estimates.push_back(frame.estimate(kind, name, s));
    if (!fits.empty() || !asked) return;
    if (const std::optional<Strain> centre = boxCentre(stations, doc.sliceExtent().datum))
        set.estimates.push_back(frame.estimate(kind, name, *centre, false));
}

// The points the document held before this run, then those asked for, each under its number
// whether or not it has a result.
void addPoints(StrainEstimates& set, const FrameToData& frame, const MyDocument& doc,
               const EstimateRequests& requests) {
    const std::vector<Strain>& points = doc.strainAtPoints();
    std::size_t answered = 0;
    for (const EstimateRequests::Point& p : requests.points) answered += p.hasResult;
    const std::size_t earlier = points.size() - std::min(answered, points.size());
    for (std::size_t i = 0; i < earlier; ++i)
        set.estimates.push_back(frame.estimate(EstimateKind::Point, std::to_string(i + 1), points[i]));
    std::size_t next = earlier;
    for (std::size_t k = 0; k < requests.points.size(); ++k) {
        const EstimateRequests::Point& p = requests.points[k];
        const std::string name = std::to_string(earlier + k + 1);
        if (p.hasResult && next < points.size()) {
            set.estimates.push_back(frame.estimate(EstimateKind::Point, name, points[next++], true, p.lonLat));
        } else {
            Strain at;
            at.x1 = p.north;
            at.x2 = p.east;
            at.x3 = doc.sliceExtent().datum;
            set.estimates.push_back(frame.estimate(EstimateKind::Point, name, at, false, p.lonLat));
        }
    }
}

// The last outlier screen's verdict on a station (untested when it was not screened).
StationOutlier outlierOf(const MyDocument& doc, std::size_t stationIndex) {
    StationOutlier o;
    if (const std::optional<OutlierTest> t = doc.outlierTestOfStation(stationIndex); t && t->tested) {
        o.flag = t->outlier ? 1 : 0;
        o.statistic = t->statistic;
        o.probability = t->probability;
    }
    return o;
}

// Strain at stations is located at its station: every adequate station has a row, empty where its
// neighbourhood gave no result.
void addStationEstimates(StrainEstimates& set, const FrameToData& frame, const MyDocument& doc) {
    const std::vector<AdequateStation>& adequate = doc.adeqStationsForPlot();
    if (doc.strainAtStations().empty()) return;
    std::map<std::pair<double, double>, const Strain*> atPosition;
    for (const Strain& s : doc.strainAtStations()) atPosition[{s.x1, s.x2}] = &s;
    for (std::size_t k = 0; k < adequate.size(); ++k) {
        const AdequateStation& a = adequate[k];
        if (!a.x1fp() || !a.x2fp()) continue;
        const std::optional<Pair> station = doc.lonLatOfAdequateStation(k);
        const auto found = atPosition.find({*a.x1fp(), *a.x2fp()});
        if (found != atPosition.end()) {
            set.estimates.push_back(
                frame.estimate(EstimateKind::Station, a.stationName(), *found->second, true, station));
        } else {
            Strain at;
            at.x1 = a.x1fp().value_or(0);
            at.x2 = a.x2fp().value_or(0);
            at.x3 = a.x3fp().value_or(0);
            set.estimates.push_back(frame.estimate(EstimateKind::Station, a.stationName(), at, false, station));
        }
        if (k < doc.adeqIndexesForPlot().size())
            set.estimates.back().outlier = outlierOf(doc, std::size_t(doc.adeqIndexesForPlot()[k]));
    }
}

// One cell: at its result, or without one at its centre; its corners (a triangle's are stations),
// the square in the frame, and each compared method's result.
StrainEstimate cellEstimate(const FrameToData& frame, const MyDocument& doc, std::size_t i,
                            const GridComparison* comparison) {
    const KindOfCells kind = doc.kindOfCells();
    const Cell& cell = doc.cells()[i];
    const std::vector<AdequateStation>& adequate = doc.adeqStationsForPlot();
    const EstimateKind k = kind == KindOfCells::Delaunay ? EstimateKind::Triangle : EstimateKind::GridCell;
    Strain centre = cell.strain.value_or(Strain{});
    std::vector<std::array<double, 2>> corners;       // in the frame (x1, x2)
    std::vector<std::optional<Pair>> cornerStations;  // a triangle's corners are stations
    if (kind == KindOfCells::Delaunay) {
        for (std::string_view item : splitAll(cell.connectivity, ',')) {
            const int index = leadingInt(item);
            if (index < 0 || std::size_t(index) >= adequate.size()) continue;
            const AdequateStation& corner = adequate[std::size_t(index)];
            corners.push_back({corner.x1fp().value_or(0), corner.x2fp().value_or(0)});
            cornerStations.push_back(doc.lonLatOfAdequateStation(std::size_t(index)));
        }
    } else {
        const Rect& r = cell.rectangle;
        corners = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    }
    if (!cell.strain && !corners.empty()) {
        // Without a result the estimate sits at the cell's centre.
        centre.x1 = centre.x2 = 0;
        for (const auto& c : corners) {
            centre.x1 += c[0] / double(corners.size());
            centre.x2 += c[1] / double(corners.size());
        }
    }
    StrainEstimate e = frame.estimate(k, std::to_string(i + 1), centre, cell.strain.has_value());
    for (std::size_t c = 0; c < corners.size(); ++c)
        frame.addCorner(e, corners[c][0], corners[c][1], centre.x3,
                        c < cornerStations.size() ? cornerStations[c] : std::nullopt);
    if (kind != KindOfCells::Delaunay && doc.isHorizontal())
        e.frameSquare = std::array<double, 3>{cell.rectangle.y, cell.rectangle.x, cell.rectangle.height};
    if (comparison && kind != KindOfCells::Delaunay)
        for (const std::optional<Strain>& s : comparison->strains[i])
            e.methodStrains.push_back(s ? std::optional<Strain>(frame.strainInDataAxes(*s)) : std::nullopt);
    return e;
}

void addCellEstimates(StrainEstimates& set, const FrameToData& frame, const MyDocument& doc,
                      const EstimateRequests& requests) {
    const GridComparison* comparison = requests.gridComparison;
    if (comparison && comparison->strains.size() != doc.cells().size()) comparison = nullptr;
    if (comparison && doc.kindOfCells() != KindOfCells::Delaunay)
        set.comparedMethods.assign(GridComparison::kMethodNames.begin(), GridComparison::kMethodNames.end());
    for (std::size_t i = 0; i < doc.cells().size(); ++i)
        set.estimates.push_back(cellEstimate(frame, doc, i, comparison));
}

// Every station of the list, active or not, with its position, longitude and latitude, velocity,
// errors and outlier verdict.
void addStations(StrainEstimates& set, const MyDocument& doc) {
    for (std::size_t index = 0; index < doc.stations().size(); ++index) {
        const Station& s = doc.stations()[index];
        EstimateStation st;
        st.outlier = outlierOf(doc, index);
        st.name = s.stationName();
        st.active = s.active();
        st.position = {s.x1i().value_or(NAN), s.x2i().value_or(NAN), s.x3i().value_or(NAN)};
        if (doc.coordinatesFormat() == "LL") {
            st.lon = s.x1i();
            st.lat = s.x2i();
        } else if (doc.coordinatesFormat() == "UTM" && s.x1i() && s.x2i()) {
            const ZoneTriple z = TheOperator::zoneForSignedUtmZone(doc.utmZone());
            const Pair ll = TheOperator::llForEasting(*s.x1i(), *s.x2i(), z.zoneLong, z.zoneLat, z.lambda0);
            st.lon = ll.first;
            st.lat = ll.second;
        }
        auto take = [](const Station::Number& n) { return n ? std::optional<double>(*n) : std::nullopt; };
        st.ve = take(s.u1());
        st.vn = take(s.u2());
        st.vu = take(s.u3());
        st.se = take(s.u1Err());
        st.sn = take(s.u2Err());
        st.su = take(s.u3Err());
        set.stations.push_back(std::move(st));
    }
}

}  // namespace

StrainEstimates strainEstimatesForDocument(MyDocument& doc, bool perYear,
                                           std::vector<std::pair<std::string, std::string>> metadata,
                                           const EstimateRequests& requests) {
    doc.bringUpToDate(false);
    const FrameToData frame(doc);
    StrainEstimates set;
    set.coordinatesFormat = doc.coordinatesFormat();
    set.utmZone = frame.signedZone();
    set.dimension = doc.computationDimension();
    set.perYear = perYear;

    addBestFits(set, frame, doc, doc.bestFitForAll(), requests.bestFitForAll, doc.adeqStationsForPlot(),
                EstimateKind::BestFitForAll, "all");
    addBestFits(set, frame, doc, doc.bestFitForSelected(), requests.bestFitForSelected, doc.adeqSelStationsForPlot(),
                EstimateKind::BestFitForSelected, "selected");
    addPoints(set, frame, doc, requests);
    set.outliersScreened = doc.outliers().has_value();
    addStationEstimates(set, frame, doc);
    addCellEstimates(set, frame, doc, requests);
    addStations(set, doc);

    set.metadata = {
        {"coordinates_format", doc.coordinatesFormat().empty() ? "none" : doc.coordinatesFormat()},
        {"reference_frame", doc.referenceFrame()},
        {"error_level", doc.parMD().errorKind},
        {"error_method", doc.errorMethod()},
        {"dimension", std::to_string(set.dimension)},
    };
    set.metadata.insert(set.metadata.end(), metadata.begin(), metadata.end());
    return set;
}

}  // namespace ostrel
