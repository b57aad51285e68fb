/*
 * Resets the slice settings for a data dimension. 2D data take every slice field from a default
 * ParMD; other data whose slice is "avgZ" only have the datum set to 0 and the width to 1.
 */
#include "document/ComputationSettings.h"

namespace ostrel {

void ComputationSettings::resetSliceFor(int dataDimension) {
    if (dataDimension == 2) {
        const ParMD defaults;
        slice3D = defaults.slice3D;
        datum3D = defaults.datum3D;
        width3D = defaults.width3D;
        altSlice = defaults.altSlice;
        xSlice = defaults.xSlice;
        ySlice = defaults.ySlice;
        zSlice = defaults.zSlice;
        strikeSlice = defaults.strikeSlice;
        dipSlice = defaults.dipSlice;
        widthAltSlice = defaults.widthAltSlice;
    } else if (slice3D == "avgZ") {
        datum3D = 0.0;
        width3D = 1.0;
    }
}

}  // namespace ostrel
