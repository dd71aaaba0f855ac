/*
 * Walks the pairs of one HATCH with a single cursor and turns its boundary into paths of points.
 * The search goes to code 91 for the number of paths, then to code 92 for each path, whose bit 2
 * tells a polyline from a list of edges. The edge reader shares the cursor by reference, so it
 * must leave it just past its own pairs, or the next edge's 72 is not found. Optional pairs are
 * taken only when they stand next, so the order of the reads is the order expected in the file.
 */
#include "area-image/hatch.h"

#include <cstddef>
#include <numbers>
#include <utility>

namespace area_image {

namespace {

// One edge of a HATCH boundary (72: 1 line, 2 arc, 3 elliptic arc, 4
// spline, drawn through its control points), its pairs from `i` on.
void append_edge(std::vector<Point>& path, long kind,
                 const std::vector<Pair>& pairs, std::size_t& i,
                 double pixels) {
  // A pair of another code reads as 0 and stays in place, so a missing value does not shift those
  // after it. Braced lists evaluate left to right, which keeps x before y in the points below.
  const auto value = [&](int code) {
    if (i >= pairs.size() || pairs[i].code != code) return 0.0;
    return pairs[i++].number();
  };
  const double kDegrees = std::numbers::pi / 180;
  if (kind == 1) {
    const Point a = {value(10), value(20)};
    const Point b = {value(11), value(21)};
    path.push_back(a);
    path.push_back(b);
  } else if (kind == 2) {
    const Point centre = {value(10), value(20)};
    const double radius = value(40);
    const double start = value(50);
    const double end = value(51);
    const bool ccw = value(73) != 0;
    // A clockwise edge keeps the angles of its mirror image: it runs
    // from -start clockwise to -end, as far as start to end.
    const double sweep = sweep_degrees(start, end) * (ccw ? 1 : -1);
    // Clockwise from 30 to 90 starts at -30 and sweeps -60, ending at -90.
    append_arc(path, centre, radius, (ccw ? start : -start) * kDegrees,
               sweep * kDegrees,
               pieces_of_arc(radius * pixels, sweep * kDegrees));
  } else if (kind == 3) {
    const Point centre = {value(10), value(20)};
    const Point major = {value(11), value(21)};
    const double ratio = value(40);
    const double start = value(50) * kDegrees;
    const double end = value(51) * kDegrees;
    const bool ccw = value(73) != 0;
    if (ccw) {
      append_ellipse(path, centre, major, ratio, start, end, pixels);
    } else {
      // From -start clockwise to -end: the counter-clockwise arc from
      // -end to -start, backwards.
      std::vector<Point> arc;
      // Built apart and inserted in reverse, so that the path still runs on in the edge's own
      // direction.
      append_ellipse(arc, centre, major, ratio, -end, -start, pixels);
      path.insert(path.end(), arc.rbegin(), arc.rend());
    }
  } else if (kind == 4) {
    // Stopping at 72, 92 and 97 too keeps a spline without control points from eating the next
    // edge or path.
    while (i < pairs.size() && pairs[i].code != 10 && pairs[i].code != 72 &&
           pairs[i].code != 92 && pairs[i].code != 97) {
      ++i;
    }
    while (i < pairs.size() && pairs[i].code == 10) {
      const double x = value(10);
      path.push_back({x, value(20)});
      // A 42 after a point is stepped over unused; left there, it would end the loop before the
      // next 10.
      if (i < pairs.size() && pairs[i].code == 42) ++i;
    }
    while (i < pairs.size() && pairs[i].code != 72 && pairs[i].code != 92 &&
           pairs[i].code != 97) {
      ++i;
    }
  }
}

}  // namespace

std::vector<std::vector<Point>> hatch_paths(const Entity& e, double pixels) {
  std::vector<std::vector<Point>> paths;
  const std::vector<Pair>& pairs = e.pairs;
  std::size_t i = 0;
  const auto at = [&](int code) {
    return i < pairs.size() && pairs[i].code == code;
  };
  const auto number = [&] { return pairs[i++].number(); };
  // The number of the pair of `code` next, or `otherwise`, taking it.
  const auto take = [&](int code, double otherwise) {
    return at(code) ? number() : otherwise;
  };
  while (i < pairs.size() && pairs[i].code != 91)
    ++i;
  if (i == pairs.size()) return paths;
  const auto count = static_cast<long>(number());
  for (long p = 0; p < count && i < pairs.size(); ++p) {
    // Also passes over whatever the path before left unread.
    while (i < pairs.size() && pairs[i].code != 92)
      ++i;
    if (i == pairs.size()) break;
    const auto kind = static_cast<long>(number());
    std::vector<Point> path;
    if ((kind & 2) != 0) {  // a polyline
      const bool bulged = take(72, 0) != 0;
      take(73, 0);
      const auto vertices = static_cast<long>(take(93, 0));
      std::vector<Point> points;
      std::vector<double> bulges;
      for (long v = 0; v < vertices && at(10); ++v) {
        const double x = number();
        const double y = take(20, 0);
        points.push_back({x, y});
        bulges.push_back(bulged ? take(42, 0) : 0);
      }
      if (!points.empty()) {
        path.push_back(points[0]);
        // The modulo closes the path: of four points, the last round joins points[3] to points[0].
        for (std::size_t k = 0; k < points.size(); ++k) {
          append_bulge(path, points[k], points[(k + 1) % points.size()],
                       bulges[k], pixels);
        }
      }
    } else {
      const auto edges = static_cast<long>(take(93, 0));
      // The count is only an upper limit. An edge of an unknown kind takes no pairs, so the loop
      // ends there unless another 72 follows.
      for (long k = 0; k < edges && at(72); ++k) {
        append_edge(path, static_cast<long>(number()), pairs, i, pixels);
      }
    }
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace area_image
