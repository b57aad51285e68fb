#include "document/PlotSettings.h"

#include <cmath>

namespace ostrel {

bool PlotSettings::isInsignificant(const Strain* s) const {
    if (!s) return true;
    switch (colorOfCells) {
    case 0: case 1: case 2: return std::fabs(s->emax) < s->emaxErr;
    case 3: case 4: return std::fabs(s->emin) < s->eminErr;
    case 5: case 6: return std::fabs(s->maxSh) < s->maxShErr;
    case 7: case 8: return std::fabs(s->dilation) < s->dilationErr;
    case 9: case 10: return std::fabs(s->rotation) < s->rotationErr;
    default: return false;
    }
}

}  // namespace ostrel
