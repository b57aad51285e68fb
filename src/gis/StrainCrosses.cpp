/*
 * Writes one line of "lon lat emax emin trendEmin" text per estimate, with positions to eight
 * decimals, principal values to ten significant digits and the trend to four decimals.
 */
#include "gis/StrainCrosses.h"

#include "engine/TheOperator.h"
#include "records/NumberText.h"

namespace ostrel {

std::string strainCrossesText(const StrainEstimates& set) {
    std::string text;
    for (const StrainEstimate& e : set.estimates) {
        if (!e.strain || !e.lon || !e.lat) continue;
        text += cformat("%.8f %.8f %.10g %.10g %.4f\n", TheOperator::printedLongitude(*e.lon), *e.lat, e.strain->emax,
                        e.strain->emin, e.strain->trendEmin);
    }
    return text;
}

}  // namespace ostrel
