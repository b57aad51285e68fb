// Overlays: lines from the user's GIS files read once and taken into the plot frame of the
// stations, so that a coastline vertex lands where a station at the same place would.

#include <algorithm>
#include <cmath>

#include "document/MyDocument.h"

namespace ostrel {

namespace {

// Degrees of longitude from the zone's central meridian beyond which the transverse Mercator
// formulas no longer give a usable position; lines are broken there. Such points lie far outside
// any view of one zone's stations.
constexpr double kWidestFromCentralMeridian = 60.0;

double degreesFromMeridian(double longitude, double lambda0) {
    double d = std::fmod(longitude - lambda0 * 180.0 / TheOperator::pai, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return std::abs(d);
}

}  // namespace

QStringList MyDocument::overlayProblems() const {
    QStringList out;
    const bool lonLat = !data_.coordinatesFormat.empty();
    for (const MapSettings::Overlay& o : view_.plot.map.overlays) {
        const auto found = derived_.overlayFiles.find({o.path, lonLat});
        if (found != derived_.overlayFiles.end() && !found->second->ok)
            out << QString::fromStdString(found->second->error);
    }
    out.removeDuplicates();
    return out;
}

QString MyDocument::checkOverlayFile(const QString& path) {
    const bool lonLat = !data_.coordinatesFormat.empty();
    auto read = std::make_shared<const OverlayReadResult>(readOverlayLines(path.toStdString(), lonLat));
    derived_.overlayFiles[{path, lonLat}] = read;
    derived_.overlayProjection.reset();
    return read->ok ? QString() : QString::fromStdString(read->error);
}

void MyDocument::refreshOverlays() {
    const bool lonLat = !data_.coordinatesFormat.empty();
    std::optional<ZoneTriple> zone;
    if (data_.coordinatesFormat == "LL")
        zone = derived_.avUtmZone;
    else if (data_.coordinatesFormat == "UTM")
        zone = TheOperator::zoneForSignedUtmZone(data_.utmZone);
    DerivedState::OverlayProjection now{{}, data_.coordinatesFormat, zone.value_or(ZoneTriple{})};
    for (const MapSettings::Overlay& o : view_.plot.map.overlays) now.paths.push_back(o.path);
    if (derived_.overlayProjection && *derived_.overlayProjection == now) return;

    // Files no longer listed are forgotten, so that listing one again reads it afresh.
    for (auto it = derived_.overlayFiles.begin(); it != derived_.overlayFiles.end();) {
        const bool listed = std::find(now.paths.begin(), now.paths.end(), it->first.first) != now.paths.end();
        it = listed ? std::next(it) : derived_.overlayFiles.erase(it);
    }
    derived_.overlaysForPlot.clear();
    for (const QString& path : now.paths) {
        std::shared_ptr<const OverlayReadResult>& read = derived_.overlayFiles[{path, lonLat}];
        if (!read) read = std::make_shared<const OverlayReadResult>(readOverlayLines(path.toStdString(), lonLat));
        if (!read->ok) {
            derived_.overlaysForPlot.push_back(nullptr);
            continue;
        }
        auto plotted = std::make_shared<OverlayPlotLines>();
        auto finish = [&](std::vector<Pair>& line) {
            if (line.size() >= 2) {
                double x0 = line[0].first, x1 = x0, y0 = line[0].second, y1 = y0;
                for (const Pair& p : line) {
                    x0 = std::min(x0, p.first);
                    x1 = std::max(x1, p.first);
                    y0 = std::min(y0, p.second);
                    y1 = std::max(y1, p.second);
                }
                plotted->boxes.emplace_back(x0, y0, x1 - x0, y1 - y0);
                plotted->lines.push_back(std::move(line));
            }
            line.clear();
        };
        for (const OverlayPart& part : read->parts) {
            // Geographic data take every line as longitude and latitude (a file without a
            // coordinate system included); grid data only lines whose system was known.
            const bool project = zone && (part.lonLat || data_.coordinatesFormat == "LL");
            for (const auto& in : part.lines) {
                std::vector<Pair> line;
                line.reserve(in.size());
                for (const auto& [x, y] : in) {
                    if (project &&
                        (degreesFromMeridian(x, zone->lambda0) > kWidestFromCentralMeridian || std::abs(y) > 90)) {
                        finish(line);
                        continue;
                    }
                    const Pair p =
                        project ? TheOperator::utmForLongitude(x, y, zone->zoneLong, zone->zoneLat, zone->lambda0)
                                : Pair{x, y};
                    if (std::isfinite(p.first) && std::isfinite(p.second))
                        line.push_back(p);
                    else
                        finish(line);
                }
                finish(line);
            }
        }
        derived_.overlaysForPlot.push_back(std::move(plotted));
    }
    derived_.overlayProjection = std::move(now);
}

QString MyDocument::addOverlays(const std::vector<MapSettings::Overlay>& overlays) {
    if (overlays.empty()) return {};
    MapSettings map = view_.plot.map;
    for (const MapSettings::Overlay& overlay : overlays) {
        if (QString problem = checkOverlayFile(overlay.path); !problem.isEmpty()) return problem;
        std::erase_if(map.overlays, [&](const MapSettings::Overlay& o) { return o.path == overlay.path; });
        map.overlays.push_back(overlay);
    }
    setMapSettings(map, overlays.size() == 1 ? QStringLiteral("Add Overlay") : QStringLiteral("Add Overlays"));
    return {};
}

void MyDocument::removeOverlays() {
    MapSettings map = view_.plot.map;
    map.overlays.clear();
    setMapSettings(map, QStringLiteral("Remove Overlays"));
}

}  // namespace ostrel
