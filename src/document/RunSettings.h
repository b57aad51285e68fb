#pragma once
// The computation settings of a batch run (ostrel-cli compute and the Python module), applied to a
// document before any computation: reference frame, error level and method, the 3D slice, 3D data
// taken as 2D, scaled errors in the reports; the outline that limits the cells, read from a polygon
// file; and the outlier screen. Options are named and worded as on ostrel-cli's command line
// ("--frame", "--as-2d"), so that every caller refuses a bad value with the same message.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class MyDocument;

// Each setting unset keeps the document's own.
struct RunSettings {
    std::optional<std::string> frame;             // --frame i|f
    std::optional<std::string> errors;            // --errors 1s|2s
    std::optional<std::string> errorMethod;       // --error-method propagated|perturbation
    std::optional<std::string> slice;             // --slice XY|XZ|YZ|avgZ
    std::optional<double> datum, width;           // --datum F, --width F
    std::optional<std::vector<double>> inclined;  // --inclined X:Y:Z:STRIKE:DIP:WIDTH
    std::optional<bool> as2D;                     // --as-2d: 3D data computed as 2D
    std::optional<bool> scaleErrors;              // --scale-errors, in the calculation reports
};

// What is wrong with the value of --frame, --errors, --error-method or --slice, or "" (also for
// any other option).
std::string runSettingValueProblem(std::string_view option, std::string_view value);

// Applies the settings. Returns why they cannot be applied, with nothing changed: slice options
// or --as-2d for 2D data, an inclined slice without its six numbers, a bad value; else "".
std::string applyRunSettings(MyDocument& doc, const RunSettings& settings);

// What reading an outline told: the request cannot be met (a usage problem), the file was refused
// ("FILE: reason" or "FILE:LINE: reason"), and warnings ("FILE: warning: ...").
struct OutlineOutcome {
    std::string usageProblem;
    std::string refusal;
    std::vector<std::string> warnings;
    bool ok() const { return usageProblem.empty() && refusal.empty(); }
};

// Limits the cells to the first polygon of a polygon file in the data's own horizontal coordinates
// (--outline); it needs a horizontal view and a polygon of at least three points. Nothing changes
// unless ok().
OutlineOutcome setOutlineFromFile(MyDocument& doc, const std::string& path);

// Screens the active stations for outliers (--flag-outliers) and, when `deactivate`, deactivates
// those named (--deactivate-outliers). Returns the message lines: the screen's summary with the
// names ("warning: " before it when any is named), and the count deactivated.
std::vector<std::string> screenOutliersStep(MyDocument& doc, bool deactivate);

}  // namespace ostrel
