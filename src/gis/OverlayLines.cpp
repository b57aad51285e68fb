#include "gis/OverlayLines.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "gis/GdalSupport.h"

namespace ostrel {

namespace {

OverlayReadResult refuse(std::string reason) {
    OverlayReadResult r;
    r.error = std::move(reason);
    return r;
}

// Appends the lines of a linear geometry (points, lines, rings and collections of them); returns
// false once the vertex limit is passed.
bool collectLines(OGRGeometryH g, OGRCoordinateTransformationH transform, OverlayPart& part, std::size_t& count) {
    const int children = OGR_G_GetGeometryCount(g);
    if (children > 0) {
        for (int i = 0; i < children; ++i)
            if (!collectLines(OGR_G_GetGeometryRef(g, i), transform, part, count)) return false;
        return true;
    }
    const int n = OGR_G_GetPointCount(g);
    if (n < 2) return true;
    count += std::size_t(n);
    if (count > kMaxOverlayVertices) return false;
    const auto count2 = static_cast<std::size_t>(n);
    std::vector<double> x(count2), y(count2);
    OGR_G_GetPoints(g, x.data(), sizeof(double), y.data(), sizeof(double), nullptr, 0);
    std::vector<int> good(count2, TRUE);
    if (transform) OCTTransformEx(transform, n, x.data(), y.data(), nullptr, good.data());
    // A vertex that does not transform (or is not finite) breaks the line there.
    std::vector<std::pair<double, double>>* line = nullptr;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!good[i] || !std::isfinite(x[i]) || !std::isfinite(y[i])) {
            if (line && line->size() < 2) part.lines.pop_back();
            line = nullptr;
            continue;
        }
        if (!line) {
            line = &part.lines.emplace_back();
            line->reserve(x.size() - i);
        }
        line->emplace_back(x[i], y[i]);
    }
    if (line && line->size() < 2) part.lines.pop_back();
    return true;
}

// Longitudes within one and a half turns (lines may run past the antimeridian) and latitudes
// within the poles.
bool offTheGlobe(const std::pair<double, double>& v) {
    return std::fabs(v.first) > 540 || std::fabs(v.second) > 90 + 1e-9;
}

bool onTheGlobe(const OverlayPart& part) {
    for (const auto& line : part.lines)
        for (const auto& v : line)
            if (offTheGlobe(v)) return false;
    return true;
}

std::string firstOffTheGlobe(const OverlayPart& part) {
    for (const auto& line : part.lines)
        for (const auto& v : line)
            if (offTheGlobe(v)) {
                char text[64];
                std::snprintf(text, sizeof text, "%.6g, %.6g", v.first, v.second);
                return text;
            }
    return {};
}

}  // namespace

OverlayReadResult gdal::readOverlayLines(const std::string& path, bool toLonLat) {
    gdal::ensureRegistered();
    gdal::QuietErrors quiet;
    std::string why;
    gdal::DataSet ds = gdal::openVector(path, &why);
    if (!why.empty()) return refuse(why);
    if (!ds)
        return refuse(path + ": not a vector file GDAL can read (" + quiet.lastMessage("no driver recognises it") +
                      ")");
    OverlayReadResult result;
    const int layers = GDALDatasetGetLayerCount(ds.get());
    for (int l = 0; l < layers; ++l) {
        OGRLayerH layer = GDALDatasetGetLayer(ds.get(), l);
        if (OGR_FD_GetGeomType(OGR_L_GetLayerDefn(layer)) == wkbNone) continue;
        OverlayPart part;
        gdal::CoordinateTransformation transform;
        if (OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer); toLonLat && srs) {
            gdal::SpatialReference wgs84 = gdal::SpatialReference::fromEpsg(4326);
            gdal::SpatialReference source(OSRClone(srs));
            OSRSetAxisMappingStrategy(source.get(), OAMS_TRADITIONAL_GIS_ORDER);
            if (!OSRIsSame(source.get(), wgs84.get())) {
                transform.reset(OCTNewCoordinateTransformation(source.get(), wgs84.get()));
                if (!transform)
                    return refuse(path + ": layer " + OGR_L_GetName(layer) +
                                  ": its coordinates cannot be taken to longitude and latitude (" +
                                  quiet.lastMessage("unknown coordinate system") + ")");
            }
            part.lonLat = true;
        }
        OGR_L_ResetReading(layer);
        for (;;) {
            gdal::Feature feature(OGR_L_GetNextFeature(layer));
            if (!feature) break;
            OGRGeometryH g = OGR_F_GetGeometryRef(feature.get());
            if (!g) continue;
            // Arcs and curves as line segments.
            gdal::Geometry linear(OGR_G_HasCurveGeometry(g, TRUE) ? OGR_G_GetLinearGeometry(g, 0, nullptr) : nullptr);
            if (!collectLines(linear ? linear.get() : g, transform.get(), part, result.vertexCount))
                return refuse(path + ": more than " + std::to_string(kMaxOverlayVertices) +
                              " vertices; simplify the lines first");
        }
        // Coordinates far off the globe in a layer that calls them longitude and latitude are
        // projected ones whose system the file does not name (a GeoJSON without "crs" is taken
        // to be longitude and latitude): drawn as they are they would land nowhere near the map.
        if (part.lonLat && !onTheGlobe(part))
            return refuse(path + ": layer " + OGR_L_GetName(layer) +
                          ": coordinates beyond longitude and latitude (such as " + firstOffTheGlobe(part) +
                          "); the file may hold projected coordinates without naming their coordinate system");
        if (!part.lines.empty()) result.parts.push_back(std::move(part));
    }
    if (result.parts.empty()) return refuse(path + ": holds no lines or polygons to draw");
    result.ok = true;
    return result;
}

}  // namespace ostrel
