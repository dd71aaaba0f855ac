#include "drawing/plane.h"

#include <cmath>

namespace drawing {

std::optional<Arc> bulge_arc(Point from, Point to, double bulge) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double chord = std::hypot(dx, dy);
  if (bulge == 0 || chord == 0 || !std::isfinite(bulge)) return std::nullopt;
  // The arc's angle is 4 atan(bulge); its centre lies on the chord's
  // perpendicular bisector, to the left for a counter-clockwise arc.
  const double sweep = 4 * std::atan(bulge);
  const double radius = chord / (2 * std::sin(std::fabs(sweep) / 2));
  const double offset = chord * (1 - bulge * bulge) / (4 * bulge);
  const Point centre = {(from.x + to.x) / 2 - dy / chord * offset,
                        (from.y + to.y) / 2 + dx / chord * offset};
  const double start = std::atan2(from.y - centre.y, from.x - centre.x);
  return Arc{centre, radius, start, sweep};
}

void append_arc(std::vector<Point>& points, const Arc& arc, int pieces) {
  for (int i = 0; i <= pieces; ++i) {
    const double t = arc.start + arc.sweep * i / pieces;
    points.push_back({arc.centre.x + arc.radius * std::cos(t),
                      arc.centre.y + arc.radius * std::sin(t)});
  }
}

void append_bulge(std::vector<Point>& points, Point from, Point to,
                  double bulge, const ArcPieces& pieces) {
  const std::optional<Arc> arc = bulge_arc(from, to, bulge);
  if (!arc) {
    points.push_back(to);
    return;
  }
  const int count = pieces(*arc);
  append_arc(points, *arc, count);
  points.erase(points.end() - count - 1);  // `from` is there already
  points.back() = to;
}

std::vector<Point> bulged_path(const std::vector<Point>& vertices,
                               const std::vector<double>& bulges, bool closed,
                               const ArcPieces& pieces) {
  if (vertices.empty()) return {};
  std::vector<Point> points = {vertices[0]};
  for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
    append_bulge(points, vertices[i], vertices[i + 1], bulges[i], pieces);
  }
  if (closed && vertices.size() > 1) {
    append_bulge(points, vertices.back(), vertices[0], bulges.back(), pieces);
  }
  return points;
}

Side side_of(Point point, std::span<const Point> polygon) {
  bool inside = false;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point a = polygon[i];
    const Point b = polygon[j];
    // On the edge: collinear with it and within its box.
    const double cross =
        (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
    if (cross == 0 && std::fmin(a.x, b.x) <= point.x &&
        point.x <= std::fmax(a.x, b.x) && std::fmin(a.y, b.y) <= point.y &&
        point.y <= std::fmax(a.y, b.y)) {
      return Side::kOnEdge;
    }
    // The edge crosses the ray to the right of the point; an edge counts
    // its lower end and not its upper, so a vertex on the ray counts once.
    if ((a.y > point.y) != (b.y > point.y)) {
      const double x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (point.x < x) inside = !inside;
    }
  }
  return inside ? Side::kInside : Side::kOutside;
}

double signed_area(std::span<const Point> polygon) {
  double twice = 0;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    twice += (polygon[j].x - polygon[i].x) * (polygon[j].y + polygon[i].y);
  }
  return twice / 2;
}

}  // namespace drawing
