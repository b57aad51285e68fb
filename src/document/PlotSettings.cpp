#include "document/PlotSettings.h"

#include "document/CellColoring.h"

namespace ostrel {

bool PlotSettings::isInsignificant(const Strain* s) const { return ostrel::isInsignificant(s, colorOfCells); }

}  // namespace ostrel
