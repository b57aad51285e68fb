#pragma once
// --overlay FILE[:COLOR[:WIDTH]] of ostrel-cli compute and the Python module: a GIS file whose lines
// are drawn over the plot, with its colour (a name such as "steelblue" or "#RRGGBB") and line width.

#include <optional>
#include <string>

#include "document/PlotSettings.h"

namespace ostrel {

// The overlay a value names, its path made absolute; nothing when the colour or width is not
// understood (`problem` says why). A value that names an existing file is taken whole.
std::optional<MapSettings::Overlay> parseOverlayOption(const std::string& value, std::string* problem);

}  // namespace ostrel
