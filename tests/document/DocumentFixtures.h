#pragma once
// Small station sets and documents shared by the document tests.

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

#include <functional>

#include "document/MyDocument.h"

namespace ostrel::testing {

// A 2DXe station: name, position, displacement and errors.
inline Station station2D(const std::string& name, double x, double y, double u1, double u2, double e1 = 0.001,
                         double e2 = 0.001) {
    Station s;
    s.setStationName(name);
    s.setX1i(x);
    s.setX2i(y);
    s.setU1(u1);
    s.setU2(u2);
    s.setU1Err(e1);
    s.setU2Err(e2);
    return s;
}

// A 3DXe station.
inline Station station3D(const std::string& name, double x, double y, double z, double u1, double u2, double u3) {
    Station s = station2D(name, x, y, u1, u2);
    s.setX3i(z);
    s.setU3(u3);
    s.setU3Err(0.001);
    return s;
}

// Installs stations as a station file of the given format would.
inline void install(MyDocument& doc, std::vector<Station> stations, int format = 6, const std::string& coordinates = "",
                    int zone = 30) {
    doc.setReadStations(ReadStations{format, format % 2 == 0 ? 2 : 3, coordinates, zone, std::move(stations)});
    doc.acceptReadStations();
}

// A homogeneous 2D field u = L x on a grid of n by n stations with spacing h.
inline std::vector<Station> gridStations(int n, double h, double l11 = 1e-3, double l12 = 2e-4, double l21 = -1e-4,
                                         double l22 = -5e-4) {
    std::vector<Station> out;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = i * h, y = j * h;
            out.push_back(station2D("S" + std::to_string(i * n + j), x, y, l11 * x + l12 * y, l21 * x + l22 * y));
        }
    return out;
}

// Rewrites the root list of a saved document.
inline QByteArray editRoot(const QByteArray& data, const std::function<void(QCborArray&)>& edit) {
    QCborMap top = QCborValue::fromCbor(data).toMap();
    QCborArray root = top.value(QStringLiteral("root")).toArray();
    edit(root);
    top.insert(QStringLiteral("root"), root);
    return QCborValue(top).toCbor();
}

}  // namespace ostrel::testing
