// Stations from the first point layer of any vector data set GDAL/OGR opens (GeoPackage,
// GeoJSON, Shapefile, FlatGeobuf, ...). Positions come from the point geometry, taken to
// longitude and latitude on WGS 84 where the layer has another coordinate system, or from
// longitude and latitude fields where the layer has no geometry.

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <memory>

#include "gis/GdalSupport.h"

namespace ostrel {
namespace {

// Builds a failed result that carries only the reason; every early return in readPointLayer goes
// through it.
StationsReadResult refuse(std::string reason) {
    StationsReadResult r;
    r.reason = std::move(reason);
    return r;
}

}  // namespace

// Opens the data set with GDAL's messages held back and lists the first layer's field names in the
// layer's own order. It also reports whether the layer's definition declares any geometry type. It
// returns false, leaving `names` and `hasGeometry` untouched, when the set does not open or has no
// layer.
bool gdal::layerFields(const std::string& path, std::vector<std::string>& names, bool& hasGeometry) {
    gdal::ensureRegistered();
    gdal::QuietErrors quiet;
    std::string why;
    gdal::DataSet ds = gdal::openVector(path, &why);
    if (!ds || GDALDatasetGetLayerCount(ds.get()) < 1) return false;
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(GDALDatasetGetLayer(ds.get(), 0));
    names.clear();
    for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i)
        names.emplace_back(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, i)));
    hasGeometry = OGR_FD_GetGeomType(defn) != wkbNone;
    return true;
}

// Reads the features of the first layer in GDAL's order. Each feature's fields become text in a
// VelocityRow, and its point, when used, becomes lon and lat. Each row then goes to
// `reading.station`. The first feature that is refused ends the whole read, with that feature's
// FID named in the message.
StationsReadResult gdal::readPointLayer(const std::string& path, const PointLayerReading& reading) {
    gdal::ensureRegistered();
    gdal::QuietErrors quiet;
    std::string why;
    gdal::DataSet ds = gdal::openVector(path, &why);
    // A message that openVector gives is passed on as it stands, ahead of the generic "cannot
    // open" one.
    if (!why.empty()) return refuse(why);
    if (!ds)
        return refuse(path + ": not a vector data set GDAL can open (" + quiet.lastMessage("no driver recognises it") +
                      ")");
    if (GDALDatasetGetLayerCount(ds.get()) < 1) return refuse(path + ": the data set has no layer");
    OGRLayerH layer = GDALDatasetGetLayer(ds.get(), 0);
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);

    std::vector<std::string> names;
    for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i)
        names.emplace_back(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, i)));
    const bool hasGeometry = OGR_FD_GetGeomType(defn) != wkbNone;
    std::string problem;
    // A layer without geometry gets positions only from fields, so the caller must then find lon
    // and lat columns as well.
    const std::optional<VelocityColumnIndexes> columns = reading.columns(names, !hasGeometry, &problem);
    if (!columns) return refuse(path + ": layer " + OGR_L_GetName(layer) + ": " + problem);

    // A layer with geometry can still take its positions from fields when the caller asks for
    // that. A layer without geometry always does.
    const bool useGeometry = hasGeometry && !reading.positionsFromFields;

    // Positions on WGS 84 in longitude, latitude order whatever the layer's own system.
    gdal::CoordinateTransformation toLonLat;
    // Without a spatial reference the point coordinates are used exactly as written. The
    // traditional GIS axis order keeps x as longitude or easting, which is the order OCTTransform
    // is given below.
    if (OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer); hasGeometry && srs) {
        gdal::SpatialReference wgs84 = gdal::SpatialReference::fromEpsg(4326);
        gdal::SpatialReference source(OSRClone(srs));
        OSRSetAxisMappingStrategy(source.get(), OAMS_TRADITIONAL_GIS_ORDER);
        // A layer already on WGS 84 needs no transformation, so `toLonLat` stays empty and x and y
        // pass through unchanged.
        if (!OSRIsSame(source.get(), wgs84.get())) {
            toLonLat.reset(OCTNewCoordinateTransformation(source.get(), wgs84.get()));
            if (!toLonLat) return refuse(path + ": cannot take the layer's coordinates to longitude and latitude");
        }
    }

    StationsReadResult result;
    result.newDimension = 2;
    result.newCoordinatesFormat = "LL";
    // Station format 6 when an Se column was found, else 4.
    result.stationsFormat = columns->has(VelocityKey::Se) ? 6 : 4;
    OGR_L_ResetReading(layer);
    std::size_t row = 0;
    for (;;) {
        gdal::Feature feature(OGR_L_GetNextFeature(layer));
        if (!feature) break;
        // Counts features from 1, matching the `rowNumber` the station callback expects.
        ++row;
        const std::string here = path + ": feature " + std::to_string(OGR_F_GetFID(feature.get())) + ": ";
        // Checked before a station is added, so the result never holds more than kMaxStationLines
        // stations.
        if (result.readStations.size() >= kMaxStationLines)
            return refuse(here + "more than " + std::to_string(kMaxStationLines) +
                          " stations; the reader takes no more");
        VelocityRow values;
        for (int k = 0; k < kVelocityKeyCount; ++k) {
            const int index = columns->index[std::size_t(k)];
            // An unset or null field leaves that quantity's text empty rather than failing here.
            if (index >= 0 && OGR_F_IsFieldSetAndNotNull(feature.get(), index))
                values.text[std::size_t(k)] = OGR_F_GetFieldAsString(feature.get(), index);
        }
        if (useGeometry) {
            OGRGeometryH g = OGR_F_GetGeometryRef(feature.get());
            // wkbFlatten drops Z and M, so PointZ features are accepted. Multi-points, lines and
            // empty points are refused.
            if (!g || wkbFlatten(OGR_G_GetGeometryType(g)) != wkbPoint || OGR_G_IsEmpty(g))
                return refuse(here + "the layer's features must be points");
            double x = OGR_G_GetX(g, 0), y = OGR_G_GetY(g, 0), z = 0;
            if (toLonLat && !OCTTransform(toLonLat.get(), 1, &x, &y, &z))
                return refuse(here + "its position cannot be taken to longitude and latitude");
            values.lon = x;
            values.lat = y;
        }
        std::optional<Station> station = reading.station(values, row, &problem);
        if (!station) return refuse(here + problem);
        result.readStations.push_back(std::move(*station));
    }
    // A layer that opens but yields no feature is refused rather than returned empty.
    if (result.readStations.empty()) return refuse(path + ": layer " + OGR_L_GetName(layer) + " has no features");
    result.okayToRead = true;
    return result;
}

}  // namespace ostrel
