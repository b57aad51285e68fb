#pragma once
// An overlay's lines taken into the plot frame of a document: (easting, northing) for geographic and
// grid data, the data's own (x2, x1) otherwise, with each line's extent so that drawing can pass over
// the lines outside the view.

#include <QRectF>

#include <vector>

#include "engine/TheOperator.h"

namespace ostrel {

struct OverlayPlotLines {
    std::vector<std::vector<Pair>> lines;
    std::vector<QRectF> boxes;  // x along the first coordinate, y along the second
};

}  // namespace ostrel
