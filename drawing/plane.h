// drawing/plane.h: the plane geometry that tovriga, area-image and mapview
// share: points, the arcs that polyline bulges stand for, a polyline's path
// with its arcs as straight pieces, and where a point lies against a
// polygon. Pure functions in doubles, of drawing units or pixels alike.
#pragma once
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace drawing {

struct Point {
  double x = 0;
  double y = 0;
};

// An arc about `centre` of `radius` from the angle `start` through `sweep`
// radians (negative: clockwise).
struct Arc {
  Point centre;
  double radius = 0;
  double start = 0;
  double sweep = 0;
};

// The arc between two polyline vertices whose bulge is `bulge`, the tangent
// of a quarter of its angle (positive: counter-clockwise); nothing for a
// straight piece: bulge 0 or no finite number, or both vertices one point.
[[nodiscard]] std::optional<Arc> bulge_arc(Point from, Point to, double bulge);

// Appends the points of `arc` at `pieces` equal steps, both ends included.
void append_arc(std::vector<Point>& points, const Arc& arc, int pieces);

// How many straight pieces draw an arc: a caller's rule.
using ArcPieces = std::function<int(const Arc&)>;

// Appends the piece from `from` to `to` with bulge `bulge`: the points
// after `from` up to `to` included, `to` exactly as given, an arc in
// `pieces(arc)` straight pieces.
void append_bulge(std::vector<Point>& points, Point from, Point to,
                  double bulge, const ArcPieces& pieces);

// The path of a polyline through `vertices`, `bulges[k]` the bulge of the
// piece that starts at vertex k (as many as there are vertices): the first
// vertex, then each piece, and with `closed` the piece back to the first
// vertex, which ends on it. Empty for no vertices.
[[nodiscard]] std::vector<Point> bulged_path(const std::vector<Point>& vertices,
                                             const std::vector<double>& bulges,
                                             bool closed,
                                             const ArcPieces& pieces);

// Where `point` lies against the polygon `polygon` (its last vertex joins
// its first): inside, on one of its edges or vertices, or outside. Edges
// that cross are read by the even-odd rule.
enum class Side { kOutside, kOnEdge, kInside };
[[nodiscard]] Side side_of(Point point, std::span<const Point> polygon);

// Whether `point` lies inside `polygon` or on its edge.
[[nodiscard]] inline bool in_polygon(Point point,
                                     std::span<const Point> polygon) {
  return side_of(point, polygon) != Side::kOutside;
}

// The area of `polygon`, positive when its vertices run counter-clockwise
// (x right, y up).
[[nodiscard]] double signed_area(std::span<const Point> polygon);

}  // namespace drawing
