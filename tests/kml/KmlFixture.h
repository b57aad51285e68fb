#pragma once
// A small export of UTM data in zone 31 north (around 45 N, 3 E) and helpers to pick the text apart.

#include <string>
#include <vector>

#include "engine/TheOperator.h"
#include "kml/KmlDocument.h"
#include "records/NumberText.h"

namespace ostrel::kmltest {

inline AdequateStation plotStation(const std::string& name, double easting, double northing) {
    AdequateStation st;
    st.setStationName(name);
    st.setX1fp(northing);  // the plot copies hold the northing in x1fp
    st.setX2fp(easting);
    return st;
}

// The coordinate line the writer gives a point of the fixture's zone.
inline std::string coord(double easting, double northing, int utmZone = 31) {
    const ZoneTriple z = TheOperator::zoneForSignedUtmZone(utmZone);
    const Pair p = TheOperator::llForEasting(easting, northing, z.zoneLong, z.zoneLat, z.lambda0);
    return cformat("\t\t\t\t\t%.10f,%.10f\n", p.first, p.second);
}

inline Strain strainAt(double easting, double northing) {
    Strain s;
    s.x1 = northing;
    s.x2 = easting;
    s.emax = 2e-6;
    s.emaxErr = 1e-7;
    s.trendEmax = 30;
    s.trendEmaxErr = 2;
    s.emin = -1e-6;
    s.eminErr = 3e-6;
    s.trendEmin = 120;
    s.trendEminErr = 2;
    s.maxSh = 1.5e-6;
    s.maxShErr = 2e-7;
    s.maxShOr = 45;
    s.dilation = 1e-6;
    s.dilationErr = 4e-7;
    s.rotation = -2e-7;
    s.rotationErr = 1e-7;
    return s;
}

// Three stations, one Delaunay cell over them, a polygon and a best fit; every layer switched on.
inline KmlInput smallInput() {
    KmlInput in;
    in.documentName = "/tmp/R&D <new>/small.kml";
    KmlPlotSettings& s = in.settings;
    s.scalePlot = 0.001;  // one plot unit is a kilometre
    s.scaleDispl = 1e5;
    s.scalePASP = 1e5;
    s.basicTickLength = 20;
    s.extensionAxesColor = {1, 0, 0, 1};
    s.shorteningAxesColor = {0, 0, 1, 1};
    s.rLColor = {0, 1, 0, 1};
    s.lLColor = {1, 0.5, 0, 1};
    s.polygonsColor = {0, 0, 0, 0.5};
    s.displColor = {0.2, 0.4, 0.6, 1};
    s.showCells = true;
    s.colorOfCells = 1;
    s.showPolygons = s.showBestFit = s.showStrainAtPoints = true;
    s.showExtensionAxes = s.showShorteningAxes = s.showMaxShearStrain = true;
    s.showDisplVectors = s.showStations = true;

    AdequateStation a = plotStation("A&B", 500000, 5000000);
    a.setU1(0.01);
    a.setU2(0.02);
    a.setU1Err(0.001);
    a.setU2Err(0.002);
    AdequateStation b = plotStation("<C>", 510000, 5010000);
    b.setU1(-0.005);
    b.setU1Err(0.001);
    AdequateStation c = plotStation("D", 520000, 5000000);
    c.setU1(0);
    c.setU2(0.01);
    in.adeqStations = {a, b, c};
    // The document's own stations (only their names and positions matter here).
    for (const AdequateStation& p : in.adeqStations) {
        Station st;
        st.setStationName(p.stationName());
        st.setX1fp(p.x1fp());
        st.setX2fp(p.x2fp());
        in.stations.push_back(st);
    }
    in.coordinatesFormat = "UTM";
    in.utmZone = 31;
    in.strainComputed = true;
    in.kindOfCells = KindOfCells::Delaunay;
    Cell cell;
    cell.connectivity = "0,1,2";
    cell.setStrain(strainAt(510000, 5003333));
    in.cells = {cell};
    in.polygons = {{{500000, 5000000}, {505000, 5020000}, {515000, 5005000}}};
    in.bestFitForAll = {strainAt(510000, 5005000)};
    in.gridString = {"Delaunay", "Minimum angle = 20.00", ""};
    in.colorOfCellWithStrain = [](const std::optional<Strain>& st) {
        return st ? KmlColor{1, 0.25, 0.25, 1} : KmlColor{1, 1, 1, 1};
    };
    return in;
}

// The names of the document's folders, in order.
inline std::vector<std::string> folderNames(const std::string& kml) {
    std::vector<std::string> names;
    const std::string open = "\t<Folder>\n\t\t<name>";
    for (auto at = kml.find(open); at != std::string::npos; at = kml.find(open, at + 1)) {
        const auto start = at + open.size();
        names.push_back(kml.substr(start, kml.find("</name>", start) - start));
    }
    return names;
}

// The text of the folder `name` from its opening line through its closing line; empty when absent.
inline std::string folder(const std::string& kml, const std::string& name) {
    const auto at = kml.find("\t<Folder>\n\t\t<name>" + name + "</name>\n");
    if (at == std::string::npos) return {};
    const std::string close = "\t</Folder>\n";
    return kml.substr(at, kml.find(close, at) + close.size() - at);
}

}  // namespace ostrel::kmltest
