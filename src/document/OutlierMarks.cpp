// Stations whose displacement disagrees with their neighbours': the screen, the marks it leaves on
// the stations until their values change, and their deactivation.

#include <cstdio>

#include "document/MyDocument.h"

namespace ostrel {

// Brings derived data up to date before screening, so the marks match the current adequate
// stations. `byStation` gets one slot per station in `data_`; only stations that appear in
// `adeqIndexes` receive a test, and all others stay empty.
const OutlierMarks& MyDocument::screenOutliers() {
    bringUpToDate(false);
    OutlierOptions options;
    options.minError = minError();
    OutlierMarks marks;
    marks.screen = ostrel::screenOutliers(*derived_.adeqStations, options);
    marks.byStation.assign(data_.stations.size(), std::nullopt);
    // Position k in `adeqStations` corresponds to `adeqIndexes[k]` in `data_.stations`. The bounds
    // on both lists and the index check keep a length mismatch from writing outside `byStation`.
    for (std::size_t k = 0; k < derived_.adeqStations->size() && k < derived_.adeqIndexes.size(); ++k) {
        const std::size_t index = std::size_t(derived_.adeqIndexes[k]);
        if (index < marks.byStation.size()) marks.byStation[index] = marks.screen.tests[k];
    }
    // `screen.outliers` holds positions k into the adequate list. The two vectors filled here run
    // in step, and `copies` keeps each station's values as they were when screened, for plotting.
    for (std::size_t k : marks.screen.outliers) {
        marks.stationIndexes.push_back(derived_.adeqIndexes[k]);
        marks.copies.push_back((*derived_.adeqStations)[k]);
    }
    // Replaces any earlier marks; the returned reference stays valid until the next screen or
    // `clearOutliers`.
    results_.outliers = std::move(marks);
    emit plotNeedsRedraw();
    return *results_.outliers;
}

void MyDocument::clearOutliers() {
    // Without marks nothing changes, so no redraw is requested.
    if (!results_.outliers) return;
    results_.outliers.reset();
    emit plotNeedsRedraw();
}

std::optional<OutlierTest> MyDocument::outlierTestOfStation(std::size_t index) const {
    // Empty both when no screen has been run and when the station was not tested.
    if (!results_.outliers || index >= results_.outliers->byStation.size()) return std::nullopt;
    return results_.outliers->byStation[index];
}

std::vector<AdequateStation> MyDocument::outlierStationsForPlot() const {
    return results_.outliers ? results_.outliers->copies : std::vector<AdequateStation>{};
}

std::vector<std::string> MyDocument::outlierNames() const {
    std::vector<std::string> names;
    if (results_.outliers)
        for (int index : results_.outliers->stationIndexes)
            names.push_back(data_.stations[std::size_t(index)].stationName());
    return names;
}

bool MyDocument::deactivateOutliers() {
    // Returns false when there are no marks or the screen named no outliers; otherwise all flagged
    // stations are switched off in one call, then the activity change is handled.
    if (!results_.outliers || results_.outliers->stationIndexes.empty()) return false;
    setActivity(results_.outliers->stationIndexes, false, results_.outliers->stationIndexes.size());
    afterActivityChange();
    return true;
}

std::string outlierSummary(const OutlierScreen& screen) {
    char rule[200];
    // Example: 8 neighbours give F(2, 10), and a level of 0.05 prints as "5 %".
    std::snprintf(rule, sizeof rule,
                  "each station against the fit of its %d nearest neighbours: F(2, %d) above %.1f, a %g %% chance "
                  "of naming any station of data that agree",
                  screen.neighbours, 2 * screen.neighbours - 6, screen.criticalF, 100 * screen.level);
    // The early return skips the rule text, which is only used in the sentences below.
    if (screen.tested == 0)
        return "no station could be tested against its neighbours (at least 5 stations not on one line are "
               "needed)";
    std::string text;
    if (screen.outliers.empty())
        text = "no station of " + std::to_string(screen.tested) + " disagrees with its neighbours (" + rule + ")";
    else
        text = std::to_string(screen.outliers.size()) + " of " + std::to_string(screen.tested) +
               (screen.outliers.size() == 1 ? " stations disagrees with its" : " stations disagree with their") +
               " neighbours (" + rule + ")";
    // Stations that were screened but not tested are the difference between all tests and those
    // counted as tested.
    const std::size_t untested = screen.tests.size() - std::size_t(screen.tested);
    if (untested > 0)
        text += "; " + std::to_string(untested) + (untested == 1 ? " station" : " stations") + " could not be tested";
    return text;
}

}  // namespace ostrel
