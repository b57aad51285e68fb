// Stations whose displacement disagrees with their neighbours': the screen, the marks it leaves on
// the stations until their values change, and their deactivation.

#include <cstdio>

#include "document/MyDocument.h"

namespace ostrel {

const OutlierMarks& MyDocument::screenOutliers() {
    bringUpToDate(false);
    OutlierOptions options;
    options.minError = minError();
    OutlierMarks marks;
    marks.screen = ostrel::screenOutliers(adeqStations_, options);
    marks.byStation.assign(stations_.size(), std::nullopt);
    for (std::size_t k = 0; k < adeqStations_.size() && k < adeqIndexes_.size(); ++k) {
        const std::size_t index = std::size_t(adeqIndexes_[k]);
        if (index < marks.byStation.size()) marks.byStation[index] = marks.screen.tests[k];
    }
    for (std::size_t k : marks.screen.outliers) {
        marks.stationIndexes.push_back(adeqIndexes_[k]);
        marks.copies.push_back(adeqStations_[k]);
    }
    outliers_ = std::move(marks);
    emit plotNeedsRedraw();
    return *outliers_;
}

void MyDocument::clearOutliers() {
    if (!outliers_) return;
    outliers_.reset();
    emit plotNeedsRedraw();
}

std::optional<OutlierTest> MyDocument::outlierTestOfStation(std::size_t index) const {
    if (!outliers_ || index >= outliers_->byStation.size()) return std::nullopt;
    return outliers_->byStation[index];
}

std::vector<AdequateStation> MyDocument::outlierStationsForPlot() const {
    return outliers_ ? outliers_->copies : std::vector<AdequateStation>{};
}

std::vector<std::string> MyDocument::outlierNames() const {
    std::vector<std::string> names;
    if (outliers_)
        for (int index : outliers_->stationIndexes)
            names.push_back(stations_[std::size_t(index)].stationName());
    return names;
}

bool MyDocument::deactivateOutliers() {
    if (!outliers_ || outliers_->stationIndexes.empty()) return false;
    setActivity(outliers_->stationIndexes, false, outliers_->stationIndexes.size());
    afterActivityChange();
    return true;
}

std::string outlierSummary(const OutlierScreen& screen) {
    char rule[200];
    std::snprintf(
        rule, sizeof rule,
        "each station against the fit of its %d nearest neighbours: F(2, %d) above %.1f, a %g %% chance "
        "of naming any station of data that agree",
        screen.neighbours, 2 * screen.neighbours - 6, screen.criticalF, 100 * screen.level);
    if (screen.tested == 0)
        return "no station could be tested against its neighbours (at least 5 stations not on one line are "
               "needed)";
    std::string text;
    if (screen.outliers.empty())
        text = "no station of " + std::to_string(screen.tested) + " disagrees with its neighbours (" + rule +
               ")";
    else
        text =
            std::to_string(screen.outliers.size()) + " of " + std::to_string(screen.tested) +
            (screen.outliers.size() == 1 ? " stations disagrees with its" : " stations disagree with their") +
            " neighbours (" + rule + ")";
    const std::size_t untested = screen.tests.size() - std::size_t(screen.tested);
    if (untested > 0)
        text += "; " + std::to_string(untested) + (untested == 1 ? " station" : " stations") +
                " could not be tested";
    return text;
}

}  // namespace ostrel
