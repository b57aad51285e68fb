/*
 * Judges significance for drawing, optionally scaling errors by the fit's reduced chi-square
 * factor (1 when none is available); the document sets the scaling switch and dimension on a
 * settings copy.
 */
#include "document/PlotSettings.h"

#include "document/CellColoring.h"
#include "document/MyDocument.h"
#include "engine/TheOperator.h"

namespace ostrel {

bool PlotSettings::isInsignificant(const Strain* s) const {
    const double factor =
        scaledSignificance && s
            ? reducedChiSquareFactor(s->chiSquare, s->stationsUsed, significanceDimension).value_or(1.0)
            : 1.0;
    return ostrel::isInsignificant(s, colorOfCells, factor);
}

PlotSettings MyDocument::withErrorScaling(PlotSettings settings) const {
    settings.scaledSignificance = settings_.scaleReportErrors;
    settings.significanceDimension = computationDimension();
    return settings;
}

}  // namespace ostrel
