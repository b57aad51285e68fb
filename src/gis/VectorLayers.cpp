/*
 * Writes strain estimates to a GDAL vector format. layerPlans sorts the estimates by kind into at
 * most four layers. writeVectorLayers writes the stations layer first, then each non-empty plan,
 * then the principal axes when there are estimates. Each layer is written by a Writer, into one
 * shared data set or one data set per layer, inside a Transaction that rolls back unless
 * committed. Everything goes into a scratch folder, and the files made there are then copied
 * beside the target in sorted order.
 */
#include "gis/VectorLayers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "gis/EstimateFields.h"
#include "gis/GdalSupport.h"
#include "gis/GisFormats.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// One layer to write: its name, geometry type and features.
struct LayerPlan {
    std::string name;
    OGRwkbGeometryType type;
    std::vector<const StrainEstimate*> estimates;  // empty for the stations layer
};

// Earth radius in metres and degrees-to-radians factor, used only to convert LL data between
// degrees and metres.
constexpr double kEarthRadius = 6371008.8;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A data set is written in one transaction where the format has them (a GeoPackage otherwise
// commits every feature on its own: 60,000 stations took 25 s instead of 1.5).
class Transaction {
public:
    // With FALSE no emulated transaction is forced, so open_ is true only when the driver started
    // a real one.
    explicit Transaction(GDALDatasetH ds) : ds_(ds), open_(GDALDatasetStartTransaction(ds, FALSE) == OGRERR_NONE) {}
    ~Transaction() {
        // A Transaction destroyed without a successful commit rolls back, so an early return
        // leaves the layer's features uncommitted.
        if (open_) GDALDatasetRollbackTransaction(ds_);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool commit() {
        // Without an open transaction there is nothing to commit; this counts as success, so
        // formats without transactions pass.
        if (!open_) return true;
        // Cleared before committing, so the destructor never rolls back after a commit, whether or
        // not it succeeded.
        open_ = false;
        return GDALDatasetCommitTransaction(ds_) == OGRERR_NONE;
    }

private:
    GDALDatasetH ds_;
    bool open_;
};

// Writes one layer per call into ds. Feature field indices rely on the order in which each method
// calls addField, so the two must change together.
class Writer {
public:
    Writer(const StrainEstimates& set, const std::vector<EstimateField>& fields, GDALDatasetH ds,
           OGRSpatialReferenceH srs)
        : set_(set), ds_(ds), srs_(srs), fields_(fields) {}

    std::string stations() {
        OGRLayerH layer = create("stations", wkbPoint);
        if (!layer) return failure("stations");
        // Data with no coordinates format get no unit suffix; otherwise the suffix is metres, or
        // metres per year for per-year data.
        const std::string unit = set_.coordinatesFormat.empty() ? "" : (set_.perYear ? "_m_per_yr" : "_m");
        addField(layer, "name", OFTString);
        addField(layer, "active", OFTInteger);
        const char* quantities[] = {"ve", "vn", "vu", "se", "sn", "su"};
        // 2D data have no vertical velocity or error, leaving four columns: ve, vn, se and sn.
        const int count = set_.dimension == 3 ? 6 : 4;
        std::vector<std::string> names;
        for (const char* q : quantities) names.push_back(q + unit);
        // Keeps entries 0, 1, 3 and 4, dropping vu and su.
        if (count == 4) names = {names[0], names[1], names[3], names[4]};
        for (const std::string& n : names) addField(layer, n, OFTReal);
        if (set_.outliersScreened) {
            addField(layer, "outlier", OFTInteger);
            addField(layer, "outlier_f", OFTReal);
            addField(layer, "outlier_p", OFTReal);
        }
        for (const EstimateStation& s : set_.stations) {
            // A station without a finite position gets no feature.
            if (!std::isfinite(s.position[0]) || !std::isfinite(s.position[1])) continue;
            gdal::Feature f(OGR_F_Create(OGR_L_GetLayerDefn(layer)));
            // Index 0 is the name and 1 the active flag; velocity fields start at 2, following the
            // addField calls above.
            OGR_F_SetFieldString(f.get(), 0, s.name.c_str());
            OGR_F_SetFieldInteger(f.get(), 1, s.active ? 1 : 0);
            const std::optional<double> values[] = {s.ve, s.vn, s.vu, s.se, s.sn, s.su};
            const std::vector<int> which =
                count == 6 ? std::vector<int>{0, 1, 2, 3, 4, 5} : std::vector<int>{0, 1, 3, 4};
            for (std::size_t i = 0; i < which.size(); ++i)
                if (values[which[i]]) OGR_F_SetFieldDouble(f.get(), int(2 + i), *values[which[i]]);
            if (set_.outliersScreened) {
                // The outlier fields follow the velocities; for 2D data first = 2 + 4 = 6, so
                // flag, statistic and probability sit at 6, 7 and 8.
                const int first = int(2 + which.size());
                if (s.outlier.flag) OGR_F_SetFieldInteger(f.get(), first, int(*s.outlier.flag));
                if (s.outlier.statistic) OGR_F_SetFieldDouble(f.get(), first + 1, *s.outlier.statistic);
                if (s.outlier.probability) OGR_F_SetFieldDouble(f.get(), first + 2, *s.outlier.probability);
            }
            gdal::Geometry g(OGR_G_CreateGeometry(wkbPoint));
            OGR_G_SetPoint_2D(g.get(), 0, s.position[0], s.position[1]);
            OGR_F_SetGeometry(f.get(), g.get());
            // The first feature GDAL refuses ends the layer, with GDAL's last message.
            if (OGR_L_CreateFeature(layer, f.get()) != OGRERR_NONE) return failure("stations");
        }
        return {};
    }

    std::string estimates(const LayerPlan& plan) {
        OGRLayerH layer = create(plan.name, plan.type);
        if (!layer) return failure(plan.name);
        addField(layer, "kind", OFTString);
        addField(layer, "name", OFTString);
        // The fields of every plan come from the same fields_ list, so all estimate layers share
        // one schema after kind and name.
        for (const EstimateField& field : fields_) addField(layer, field.name, field.integer ? OFTInteger : OFTReal);
        for (const StrainEstimate* e : plan.estimates) {
            gdal::Feature f(OGR_F_Create(OGR_L_GetLayerDefn(layer)));
            setCommon(f.get(), *e);
            gdal::Geometry g(geometry(*e, plan.type));
            // An estimate with no geometry (a cell with fewer than three outline points) gets no
            // feature.
            if (!g) continue;
            OGR_F_SetGeometry(f.get(), g.get());
            if (OGR_L_CreateFeature(layer, f.get()) != OGRERR_NONE) return failure(plan.name);
        }
        return {};
    }

    // Two lines per estimate with a result, along the extension and shortening axes, centred on
    // it, each as long as 5% of the stations' extent times the axis' share of the largest value.
    std::string principalAxes(const std::vector<const StrainEstimate*>& estimates) {
        OGRLayerH layer = create("principal_axes", wkbLineString);
        if (!layer) return failure("principal_axes");
        addField(layer, "kind", OFTString);
        addField(layer, "name", OFTString);
        addField(layer, "axis", OFTString);
        addField(layer, std::string("value") + (set_.perYear ? "_per_yr" : ""), OFTReal);
        addField(layer, "trend_deg", OFTReal);
        // The largest absolute principal value over all estimates scales every line, so lengths
        // compare across the whole layer.
        double largest = 0;
        for (const StrainEstimate* e : estimates)
            if (e->strain) largest = std::max({largest, std::fabs(e->strain->emax), std::fabs(e->strain->emin)});
        const double span = extentInMetres() * 0.05;
        for (const StrainEstimate* e : estimates) {
            // When largest is 0, no estimate has strain or all values are zero; skipping these
            // avoids a division by zero below.
            if (!e->strain || largest == 0) continue;
            const std::pair<const char*, std::pair<double, double>> axes[] = {
                {"extension", {e->strain->emax, e->strain->trendEmax}},
                {"shortening", {e->strain->emin, e->strain->trendEmin}}};
            for (const auto& [axis, valueTrend] : axes) {
                const auto [value, trend] = valueTrend;
                gdal::Feature f(OGR_F_Create(OGR_L_GetLayerDefn(layer)));
                OGR_F_SetFieldString(f.get(), 0, std::string(estimateKindName(e->kind)).c_str());
                OGR_F_SetFieldString(f.get(), 1, e->name.c_str());
                OGR_F_SetFieldString(f.get(), 2, axis);
                OGR_F_SetFieldDouble(f.get(), 3, value);
                OGR_F_SetFieldDouble(f.get(), 4, trend);
                // Example: a 100 km extent gives a span of 5000 m; with emax 2e-7 and largest
                // 4e-7, half = 5000 × 0.5 / 2 = 1250 m, so the line is 2500 m long.
                const double half = span * std::fabs(value) / largest / 2;
                const auto [dx, dy] = offset(*e, half, trend);
                gdal::Geometry g(OGR_G_CreateGeometry(wkbLineString));
                // The two ends lie symmetrically about the estimate's position.
                OGR_G_AddPoint_2D(g.get(), e->position[0] - dx, e->position[1] - dy);
                OGR_G_AddPoint_2D(g.get(), e->position[0] + dx, e->position[1] + dy);
                OGR_F_SetGeometry(f.get(), g.get());
                if (OGR_L_CreateFeature(layer, f.get()) != OGRERR_NONE) return failure("principal_axes");
            }
        }
        return {};
    }

private:
    OGRLayerH create(const std::string& name, OGRwkbGeometryType type) {
        // The layer takes the set's spatial reference, or none when it has no EPSG code, and no
        // creation options.
        OGRLayerH layer = GDALDatasetCreateLayer(ds_, name.c_str(), srs_, type, nullptr);
        if (!layer) return nullptr;
        // Each layer carries the set's metadata as well as the data set.
        for (const auto& [key, value] : set_.metadata)
            GDALSetMetadataItem(static_cast<GDALMajorObjectH>(layer), key.c_str(), value.c_str(), nullptr);
        return layer;
    }

    static void addField(OGRLayerH layer, const std::string& name, OGRFieldType type) {
        OGRFieldDefnH defn = OGR_Fld_Create(name.c_str(), type);
        // With TRUE the driver may adjust the field name or type where the format cannot hold it
        // exactly.
        OGR_L_CreateField(layer, defn, TRUE);
        OGR_Fld_Destroy(defn);
    }

    // The estimate fields start at index 2, after kind and name, in the order of fields_.
    void setCommon(OGRFeatureH f, const StrainEstimate& e) const {
        OGR_F_SetFieldString(f, 0, std::string(estimateKindName(e.kind)).c_str());
        OGR_F_SetFieldString(f, 1, e.name.c_str());
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const std::optional<double> v = fields_[i].value(e);
            if (!v) continue;
            if (fields_[i].integer)
                OGR_F_SetFieldInteger(f, int(2 + i), int(*v));
            else
                OGR_F_SetFieldDouble(f, int(2 + i), *v);
        }
    }

    static OGRGeometryH geometry(const StrainEstimate& e, OGRwkbGeometryType type) {
        if (type == wkbPoint) {
            OGRGeometryH g = OGR_G_CreateGeometry(wkbPoint);
            OGR_G_SetPoint_2D(g, 0, e.position[0], e.position[1]);
            return g;
        }
        // Fewer than three outline points cannot form a polygon, so the caller skips the estimate.
        if (e.outline.size() < 3) return nullptr;
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        for (const auto& p : e.outline) OGR_G_AddPoint_2D(ring, p[0], p[1]);
        // The ring is closed by repeating its first point.
        OGR_G_AddPoint_2D(ring, e.outline.front()[0], e.outline.front()[1]);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        // AddGeometryDirectly hands the ring to the polygon, which then owns it.
        OGR_G_AddGeometryDirectly(polygon, ring);
        return polygon;
    }

    double extentInMetres() const {
        double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
        for (const EstimateStation& s : set_.stations) {
            if (!std::isfinite(s.position[0]) || !std::isfinite(s.position[1])) continue;
            x0 = std::min(x0, s.position[0]);
            x1 = std::max(x1, s.position[0]);
            y0 = std::min(y0, s.position[1]);
            y1 = std::max(y1, s.position[1]);
        }
        // With no finite station x1 stays -infinity, below x0, so the extent is 0 and every axis
        // line has zero length.
        if (!(x1 >= x0)) return 0;
        if (set_.coordinatesFormat == "LL") {
            const double dy = (y1 - y0) * kDegree * kEarthRadius;
            // East-west degrees shrink with the cosine of the mean latitude: one degree is about
            // 111.2 km north-south, but about 55.6 km east-west at 60°.
            const double dx = (x1 - x0) * kDegree * kEarthRadius * std::cos((y0 + y1) / 2 * kDegree);
            return std::hypot(dx, dy);
        }
        // Coordinates other than LL are taken to be metres already.
        return std::hypot(x1 - x0, y1 - y0);
    }

    // Half a line of `metres` along `trendDeg` (clockwise from north) in the data's coordinates.
    std::pair<double, double> offset(const StrainEstimate& e, double metres, double trendDeg) const {
        // Trend is clockwise from north, so sine gives east and cosine gives north; a trend of 90°
        // gives a purely eastward offset.
        const double east = metres * std::sin(trendDeg * kDegree), north = metres * std::cos(trendDeg * kDegree);
        if (set_.coordinatesFormat != "LL") return {east, north};
        // For LL data, metres go back to degrees, and the longitude offset is widened by 1/cos of
        // the estimate's own latitude.
        return {east / (kEarthRadius * std::cos(e.position[1] * kDegree)) / kDegree, north / kEarthRadius / kDegree};
    }

    std::string failure(const std::string& layer) const {
        const char* m = CPLGetLastErrorMsg();
        // GDAL's last error message is appended in parentheses when there is one.
        return "cannot write layer " + layer + (m && *m ? std::string(" (") + m + ")" : std::string());
    }

    const StrainEstimates& set_;
    GDALDatasetH ds_;
    OGRSpatialReferenceH srs_;
    const std::vector<EstimateField>& fields_;
};

// Groups the estimates by kind into layers in a fixed order: best_fit, strain_at_points,
// strain_at_stations, cells. The plans hold pointers into set.estimates, so set must outlive them.
std::vector<LayerPlan> layerPlans(const StrainEstimates& set) {
    LayerPlan best{"best_fit", wkbPoint, {}}, points{"strain_at_points", wkbPoint, {}},
        stations{"strain_at_stations", wkbPoint, {}}, cells{"cells", wkbPolygon, {}};
    for (const StrainEstimate& e : set.estimates) {
        switch (e.kind) {
            case EstimateKind::BestFitForAll:
            case EstimateKind::BestFitForSelected:
                best.estimates.push_back(&e);
                break;
            case EstimateKind::Point:
                points.estimates.push_back(&e);
                break;
            case EstimateKind::Station:
                stations.estimates.push_back(&e);
                break;
            case EstimateKind::Triangle:
            case EstimateKind::GridCell:
                cells.estimates.push_back(&e);
                break;
        }
    }
    std::vector<LayerPlan> plans;
    for (LayerPlan* p : {&best, &points, &stations, &cells})
        if (!p->estimates.empty()) plans.push_back(std::move(*p));
    return plans;
}

}  // namespace

VectorExportResult gdal::writeVectorLayers(const StrainEstimates& set, const std::vector<EstimateField>& fields,
                                           const std::string& path) {
    VectorExportResult result;
    // The format comes from the path's extension; an unknown one fails before GDAL is touched.
    const VectorFormat* format = vectorFormatFor(path);
    if (!format) {
        result.error = path + ": unknown vector format; use .gpkg, .geojson, .shp or .fgb";
        return result;
    }
    gdal::ensureRegistered();
    // The error messages below are taken from quiet.lastMessage with the text given here.
    gdal::QuietErrors quiet;
    GDALDriverH gdalDriver = GDALGetDriverByName(format->driver);
    if (!gdalDriver) {
        result.error = path + ": GDAL has no " + format->driver + " driver";
        return result;
    }
    const fs::path target(path);
    // A bare file name puts the files in the current folder.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (std::string missing = gdal::missingFolderOf(path); !missing.empty()) {
        result.error = std::move(missing);
        return result;
    }
    // Everything is written into a working folder and copied into place at the end.
    const gdal::ScratchFolder scratchFolder;
    if (!scratchFolder.ok()) {
        result.error = path + ": " + scratchFolder.error();
        return result;
    }
    const fs::path scratch(scratchFolder.path());

    std::optional<gdal::SpatialReference> srs;
    // Without an EPSG code the layers are written with no spatial reference.
    if (const std::optional<int> epsg = set.epsg()) srs = gdal::SpatialReference::fromEpsg(*epsg);
    OGRSpatialReferenceH srsHandle = srs ? srs->get() : nullptr;

    const std::vector<LayerPlan> plans = layerPlans(set);
    std::vector<const StrainEstimate*> all;
    for (const StrainEstimate& e : set.estimates) all.push_back(&e);
    // The layers in writing order; -1 stands for the stations, -2 for the principal axes.
    std::vector<int> order = {-1};
    for (std::size_t i = 0; i < plans.size(); ++i) order.push_back(int(i));
    if (!all.empty()) order.push_back(-2);

    const std::string stem = target.stem().string(), extension = target.extension().string();
    std::vector<std::pair<fs::path, fs::path>> moves;  // written file, its destination
    gdal::DataSet shared;
    std::unique_ptr<Transaction> sharedTransaction;
    for (int which : order) {
        const std::string layerName = which == -1   ? "stations"
                                      : which == -2 ? "principal_axes"
                                                    : plans[std::size_t(which)].name;
        GDALDatasetH ds = shared.get();
        gdal::DataSet own;
        std::unique_ptr<Transaction> ownTransaction;
        // A many-layer format creates the target-named file on the first pass and keeps it in
        // shared for the later layers. Other formats create stem_layer.ext on each pass; for
        // example, out.shp gives out_stations.shp.
        if (!ds) {
            const std::string fileName =
                format->manyLayers ? target.filename().string() : stem + "_" + layerName + extension;
            const fs::path written = scratch / fileName;
            // The data set is created in the scratch folder, so nothing at the destination changes
            // until the copies below.
            own.reset(GDALCreate(gdalDriver, written.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
            if (!own) {
                result.error = path + ": " + quiet.lastMessage("cannot create the data set");
                return result;
            }
            ds = own.get();
            for (const auto& [key, value] : set.metadata)
                GDALSetMetadataItem(static_cast<GDALMajorObjectH>(ds), key.c_str(), value.c_str(), nullptr);
            // Each new data set gets its own transaction, which is moved along with the data set
            // when it becomes shared.
            ownTransaction = std::make_unique<Transaction>(ds);
            if (format->manyLayers) {
                shared = std::move(own);
                sharedTransaction = std::move(ownTransaction);
            }
        }
        Writer writer(set, fields, ds, srsHandle);
        const std::string problem = which == -1   ? writer.stations()
                                    : which == -2 ? writer.principalAxes(all)
                                                  : writer.estimates(plans[std::size_t(which)]);
        if (!problem.empty()) {
            result.error = path + ": " + problem;
            return result;
        }
        // A single-layer file is complete when closed.
        if (ownTransaction && !ownTransaction->commit()) {
            result.error = path + ": " + quiet.lastMessage("cannot write layer " + layerName);
            return result;
        }
        // Closing a per-layer data set finishes its file before the next layer is written.
        own.reset();
    }
    if (sharedTransaction && !sharedTransaction->commit()) {
        result.error = path + ": " + quiet.lastMessage("cannot write the data set");
        return result;
    }
    // The shared data set is closed before its files are copied, so they are complete.
    shared.reset();

    // Every file GDAL made (a shapefile is several) goes beside the target, each whole or not at all.
    std::error_code ec;
    // Every file in the scratch folder is taken, including a shapefile's companion files; if the
    // folder cannot be read, ec is set and no files are moved.
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch, ec))
        moves.emplace_back(entry.path(), folder / entry.path().filename());
    // Sorting fixes the order of the copies and of result.files.
    std::sort(moves.begin(), moves.end());
    for (const auto& [from, to] : moves) {
        // Copying stops at the first file that fails, returning that failure's message.
        if (std::string problem = gdal::copyIntoPlace(from.string(), to.string()); !problem.empty()) {
            result.error = std::move(problem);
            return result;
        }
        result.files.push_back(to.string());
    }
    result.ok = true;
    return result;
}

}  // namespace ostrel
