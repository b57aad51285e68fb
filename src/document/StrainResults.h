#pragma once
// Everything a document computed from its stations: the best fits, the strain at points and at
// stations, the cells, the faults of each computation, the calculation report and history, the
// last outlier screen, and the state of a strain-at-point pick in progress.

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "document/StrainJob.h"
#include "engine/Outliers.h"
#include "records/AdequateStation.h"
#include "records/Cell.h"
#include "records/Strain.h"

namespace ostrel {

// The last outlier screen of a document's active stations, kept until their values change.
struct OutlierMarks {
    OutlierScreen screen;                               // in the order of the adequate copies screened
    std::vector<std::optional<OutlierTest>> byStation;  // by station index; none: not screened
    std::vector<int> stationIndexes;                    // the stations named, most incompatible first
    std::vector<AdequateStation> copies;                // their copies as screened (the plot marks them)
};

// A strain-at-point pick between its press and its release.
struct PointPick {
    std::size_t pointsAtPress = 0;          // strain points before the pick
    std::vector<AdequateStation> stations;  // the adequate copies it fits
    double minError = 0;
    std::vector<AdequateStation> nearestStations;  // of the present point (the plot rings them)
    bool drawAlphaCircles = false;                 // the plot draws the search circles
};

// What the last strain-at-point pick gave, for the status text: the estimate made and where, or
// why there is none.
struct PickOutcome {
    enum class Kind {
        Estimated,      // a result at the point
        TooFewUsable,   // the document has too few usable stations for any fit
        TooFewNearby,   // fewer stations within the maximum distance than neighbours asked for
        FitFailed,      // the stations found do not determine the strain (see failure)
        BeyondTheData,  // distance weighting at a point the stations do not surround
    };
    Kind kind = Kind::Estimated;
    std::string position;      // where, in the data's own coordinates (MyDocument::positionText)
    bool weighted = false;     // distance weighting over every station, else the nearest neighbours
    std::size_t stations = 0;  // fitted, or within reach (TooFewNearby), or usable (TooFewUsable)
    std::size_t needed = 0;    // neighbours asked for (TooFewNearby), or the fewest a fit takes
    double distance = 0;       // maximum distance or alpha as the panel shows it
    bool kilometres = false;   // the distance is in km (geographic and UTM data), else in data units
    FitFailure failure = FitFailure::none;
    bool illConditioned = false;
    bool released = false;  // the mouse button is up: the pick is over
    bool kept = false;      // the estimate stays on the map (Keep the point)
};

struct StrainResults {
    std::vector<Strain> bestFitForAll, bestFitForSelected, strainAtPoints, strainAtStations;
    std::vector<Cell> cells;
    KindOfCells kindOfCells = KindOfCells::None;
    bool strainComputed = false;  // some result exists that settings changes recompute
    bool bestFitForAllComputed = false;
    bool bestFitForSelectedComputed = false;
    bool strainFromFile = false;  // the results came with a saved document being installed
    bool cellsCancelled = false;
    // By the document's Estimates order: best fit for all, for selected, points, stations, cells.
    std::array<EstimateFaults, 5> estimateFaults;
    QString toStrainReport;  // the last calculation report
    QString strainHistory;   // every report of the document so far
    std::optional<OutlierMarks> outliers;
    PointPick pick;
    // The last pick's outcome, until the points are cleared or another computation runs.
    std::optional<PickOutcome> lastPick;

    // Some result of a computation is held (the strain history aside).
    bool any() const {
        return bestFitForAllComputed || bestFitForSelectedComputed || !strainAtPoints.empty() ||
               !strainAtStations.empty() || kindOfCells != KindOfCells::None;
    }
};

}  // namespace ostrel
