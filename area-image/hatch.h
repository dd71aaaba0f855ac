// area-image/hatch.h: the boundary of a HATCH as paths of points.
#pragma once
#include <vector>

#include "area-image/drawing.h"
#include "area-image/geometry.h"

namespace area_image {

// The boundary paths of the HATCH `e` (codes 91 on), in its own
// coordinates: polyline paths with their bulges, edge paths of lines,
// arcs, elliptic arcs and splines (drawn through their control points).
// Curves are cut into pieces for `pixels` image pixels per drawing unit.
// Paths without points are left out.
[[nodiscard]] std::vector<std::vector<Point>> hatch_paths(const Entity& e,
                                                          double pixels);

}  // namespace area_image
