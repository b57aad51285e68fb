#pragma once
// The plot options of ostrel-cli compute: a picture of the plot and of its colour scale, drawn by the
// same scene as the application, and the KML document of the plot for a virtual globe, with the
// layers, colouring and limits chosen on the command line.

#include <optional>
#include <string>

#include "CliSupport.h"
#include "document/CellColoring.h"
#include "document/PlotSettings.h"

namespace ostrel {
class MyDocument;
}

namespace ostrel::cli {

// The option names that take a value, for parseArgs.
inline constexpr std::string_view kPlotOptionNames[] = {"--plot", "--size", "--show", "--hide", "--color-by", "--ramp",
                                                        "--limits", "--scale-bar", "--kml",
                                                        // Glyph scales, title and labels of the map.
                                                        "--glyph-scale", "--title", "--labels"};

// Help text of the options.
extern const char* const kPlotOptionsHelp;

// Checks the plot options; `problem` says what is wrong. Nothing to do when none is given.
class PlotOptions {
public:
    static std::optional<PlotOptions> parse(const ParsedArgs& args, std::string* problem);
    // Writes the requested pictures and KML document; returns an exit status, reporting failures.
    // `dataName` names a KML document written on standard output ("--kml -"); a KML file is named
    // after itself.
    int write(MyDocument& doc, const std::string& dataName = {}) const;
    // Makes the command line's layers, colouring, limits, glyph scales, title and labels the
    // document's own, so that a saved document shows what the pictures show. Nothing when none is
    // given.
    void applyTo(MyDocument& doc) const;
    // Why the colour scale asked for with --scale-bar would be an empty picture ("PATH: reason"):
    // the cells are coloured by nothing, no cell has a value to colour, or their values span no
    // range. Hidden cells still have their scale drawn. Empty when it can be drawn or is not asked for.
    std::string scaleBarProblem(const MyDocument& doc) const;

    // Greys out the cells and glyphs whose shown quantity is insignificant (--hide-insignificant).
    void greyOutInsignificant() { insignificantResults_ = kGreyOutInsignificant; }

private:
    // The document's plot settings with the command line's layers, colouring and limits.
    PlotSettings settingsFor(const MyDocument& doc) const;
    int writeKml(MyDocument& doc, const std::string& dataName) const;

    std::optional<std::string> plotPath_, scaleBarPath_, kmlPath_;
    double width_ = 800, height_ = 600;
    std::vector<std::pair<std::string, bool>> layers_;  // in command-line order: name, shown
    std::optional<int> colorBy_, ramp_, scaleLimits_, insignificantResults_;
    double minLimit_ = 0, maxLimit_ = 0;
    // Glyph scales, title and labels of the map: unset keeps the document's.
    std::optional<bool> autoScale_, legibleLabels_;
    std::optional<std::string> title_;
};

}  // namespace ostrel::cli
