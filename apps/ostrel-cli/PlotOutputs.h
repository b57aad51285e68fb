#pragma once
// The plot options of ostrel-cli compute on the command line: their names and help, and the
// pictures and KML document they ask for written with the program's messages. What the options
// mean and how the pictures are drawn is plot/PlotOptions.h, shared with the Python module.

#include <string>
#include <string_view>

#include "plot/PlotOptions.h"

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

// Writes the requested KML document and pictures; returns an exit status, reporting failures.
// `dataName` names a KML document written on standard output ("--kml -"); a KML file is named
// after itself.
int writePlotOutputs(MyDocument& doc, const PlotOptions& plot, const std::string& dataName = {});

}  // namespace ostrel::cli
