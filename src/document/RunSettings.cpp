/*
 * Checks and applies batch-run settings to a document, sets the cell outline from a polygon file,
 * and runs the outlier screen, reporting problems as message strings. applyRunSettings checks
 * every value first and fills a copy of the computation parameters. It passes that copy to the
 * document only after the dimension checks, so a refused request changes nothing.
 * setOutlineFromFile likewise touches the document only after the view and the first polygon pass
 * their checks.
 */
#include "document/RunSettings.h"

#include "document/MyDocument.h"
#include "stationfiles/PolygonFileReader.h"

namespace ostrel {

// Each option is tested only against its own values, and any other option falls through to "". For
// example, ("--frame", "x") gives the frame message, while ("--datum", "x") gives none.
std::string runSettingValueProblem(std::string_view option, std::string_view value) {
    if (option == "--frame" && value != "i" && value != "f") return "--frame takes i or f";
    if (option == "--errors" && value != "1s" && value != "2s") return "--errors takes 1s or 2s";
    if (option == "--error-method" && value != "propagated" && value != "perturbation")
        return "--error-method takes propagated or perturbation";
    if (option == "--slice" && value != "XY" && value != "XZ" && value != "YZ" && value != "avgZ")
        return "--slice takes XY, XZ, YZ or avgZ";
    return {};
}

std::string applyRunSettings(MyDocument& doc, const RunSettings& settings) {
    // Pairs each string-valued option with its setting so that one loop can check them all. The
    // first bad value, in this order, is the one returned.
    const std::pair<const char*, const std::optional<std::string>*> valued[] = {
        {"--frame", &settings.frame},
        {"--errors", &settings.errors},
        {"--error-method", &settings.errorMethod},
        {"--slice", &settings.slice}};
    for (const auto& [option, value] : valued)
        if (*value)
            if (std::string problem = runSettingValueProblem(option, **value); !problem.empty()) return problem;
    // The six numbers are read by position below (X, Y, Z, strike, dip, width), so any other count
    // is refused.
    if (settings.inclined && settings.inclined->size() != 6) return "--inclined takes X:Y:Z:STRIKE:DIP:WIDTH";

    const bool threeD = doc.dimension() == 3;
    // Works on a copy; every early return below leaves the document's parameters untouched.
    ParMD c = doc.parMD();
    bool sliceOption = false;
    if (settings.frame) c.referenceFrame = *settings.frame;
    if (settings.errors) c.errorKind = *settings.errors;
    if (settings.errorMethod) c.errorMethod = *settings.errorMethod;
    if (settings.slice) c.slice3D = *settings.slice, sliceOption = true;
    if (settings.datum) c.datum3D = *settings.datum, sliceOption = true;
    if (settings.width) c.width3D = *settings.width, sliceOption = true;
    if (const auto& inclined = settings.inclined) {
        sliceOption = true;
        c.altSlice = true;
        c.xSlice = (*inclined)[0];
        c.ySlice = (*inclined)[1];
        c.zSlice = (*inclined)[2];
        c.strikeSlice = (*inclined)[3];
        c.dipSlice = (*inclined)[4];
        c.widthAltSlice = (*inclined)[5];
    }
    // Checked after the copy is filled, because only then is it known whether --slice, --datum,
    // --width or --inclined was given.
    if (sliceOption && !threeD) return "slice options need 3D data";
    if (settings.as2D.value_or(false) && !threeD) return "--as-2d needs 3D data";
    doc.setComputationParameters(c);
    if (settings.scaleErrors) doc.setScaleReportErrors(*settings.scaleErrors);
    // toggle3DAs2D flips the flag, so it is called only when the requested value differs from the
    // current one.
    if (settings.as2D && *settings.as2D != doc.f3DAs2D()) doc.toggle3DAs2D();
    return {};
}

OutlineOutcome setOutlineFromFile(MyDocument& doc, const std::string& path) {
    OutlineOutcome outcome;
    if (!doc.isHorizontal()) {
        outcome.usageProblem = "--outline needs a horizontal view (2D data, or an XY or avgZ slice)";
        return outcome;
    }
    // Read in the document's coordinates format and zone so that the outline lies in the data's
    // own coordinates.
    const PolygonsReadResult read = polygonsFromTextFile(path, doc.coordinatesFormat(), doc.utmZone());
    if (!read.okayToRead) {
        outcome.refusal = read.reason;
    } else if (read.readPolygons.empty() || read.readPolygons.front().size() < 3) {
        outcome.refusal = path + ": the outline needs a polygon of at least three points";
    } else {
        if (read.readPolygons.size() > 1)
            outcome.warnings.push_back(path + ": warning: only the first polygon limits the cells");
        doc.setCellsOutlineFromPolygon(read.readPolygons.front());
    }
    return outcome;
}

std::vector<std::string> screenOutliersStep(MyDocument& doc, bool deactivate) {
    const OutlierMarks& marks = doc.screenOutliers();
    std::string names;
    // Builds ": A, B, C" from the outlier names; with no names the suffix stays empty.
    for (const std::string& n : doc.outlierNames()) names += (names.empty() ? ": " : ", ") + n;
    std::vector<std::string> lines = {std::string(marks.screen.outliers.empty() ? "" : "warning: ") +
                                      outlierSummary(marks.screen) + names};
    // This line is added only when deactivation was asked and the document reports doing it. Its
    // count is the number of marked stations, singular for exactly one.
    if (deactivate && doc.deactivateOutliers())
        lines.push_back("deactivated " + std::to_string(marks.stationIndexes.size()) +
                        (marks.stationIndexes.size() == 1 ? " station" : " stations") +
                        " that disagree with their neighbours");
    return lines;
}

}  // namespace ostrel
