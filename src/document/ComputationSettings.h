#pragma once
// How a document computes: the settings handed to the engine (reference frame, error level,
// slices), 3D data taken as 2D, and the settings of the point, station, triangle and grid methods.

#include "document/Parameters.h"

namespace ostrel {

struct ComputationSettings : ParMD {
    bool f3DAs2D = false;  // 3D data computed as 2D
    ParamStrainAtPoint paramStrainAtPoint;
    ParamDelaunay paramDelaunay;
    ParamNearestNeighbor paramNearestNeighbor;
    ParamDistWeighted paramDistWeighted;
    // Distance weighting gives a result at a grid cell or a picked point only where the data
    // surround it; on by default. Not saved with the document.
    bool dwSupportRule = true;
    // The computed results keep their fit's gradient and strain tensor (Strain::tensors); on by
    // default. Not saved with the document (which keeps no tensors).
    bool fitTensorsKept = true;
    int cellThreads = 0;  // threads for the cell loops, 0 one per core; results do not depend on it

    // 3 for 3D data not taken as 2D, else 2.
    int computationDimension(int dataDimension) const { return dataDimension == 3 && !f3DAs2D ? 3 : 2; }
    // The slice settings of 2D data (a 3D format's slice defaults); "avgZ" keeps no datum or width.
    void resetSliceFor(int dataDimension);
};

}  // namespace ostrel
