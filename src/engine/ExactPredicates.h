#pragma once
// Exact signs of the two determinants plane triangulation decides by: the orientation of three
// points and whether a fourth lies inside their circle. A floating-point evaluation with an error
// bound answers almost every call; only when the bound cannot settle the sign is the determinant
// evaluated exactly in floating-point expansions. Shewchuk, "Adaptive precision floating-point
// arithmetic and fast robust geometric predicates", Discrete Comput. Geom. 18 (1997) 305-363.

#include "engine/TheOperator.h"

namespace ostrel {

// +1 when a, b, c turn counter-clockwise (x to the right, y up), -1 clockwise, 0 collinear.
int orientationSign(const Pair& a, const Pair& b, const Pair& c);

// +1 when d lies inside the circle through a, b, c taken counter-clockwise (outside when they turn
// clockwise), -1 on the other side, 0 when the four points are cocircular (or a, b, c collinear
// and d on their line).
int inCircleSign(const Pair& a, const Pair& b, const Pair& c, const Pair& d);

}  // namespace ostrel
