#include "tovriga/line_loops.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <utility>

namespace tovriga {

using drawing::Point;

namespace {

// The lines as a graph: each end point once, each line once by its ends in
// order (the first the lower), with the line of its LINE.
struct Graph {
  std::vector<Point> points;
  std::vector<std::pair<std::size_t, std::size_t>> ends;
  std::vector<std::int64_t> lines;
};

// The half-edges out of each point, counter-clockwise by angle, and the
// place of each half-edge among those of its point.
struct Around {
  std::vector<std::vector<std::size_t>> out;
  std::vector<std::size_t> place;
};

Graph graph_of(const std::vector<Point>& from, const std::vector<Point>& to,
               const std::vector<std::int64_t>& lines) {
  Graph graph;
  // The ends, each point once.
  std::map<std::pair<double, double>, std::size_t> ids;
  const auto id_of = [&](Point p) {
    const auto [at, added] = ids.try_emplace({p.x, p.y}, graph.points.size());
    if (added) graph.points.push_back(p);
    return at->second;
  };
  // Each line once, by its ends in order; a line of one point is none.
  std::map<std::pair<std::size_t, std::size_t>, std::int64_t> edges;
  for (std::size_t k = 0; k < from.size(); ++k) {
    std::size_t a = id_of(from[k]);
    std::size_t b = id_of(to[k]);
    if (a == b) continue;
    if (a > b) std::swap(a, b);
    edges.try_emplace({a, b}, lines[k]);
  }
  for (const auto& [key, line] : edges) {
    graph.ends.push_back(key);
    graph.lines.push_back(line);
  }
  return graph;
}

// Which lines go: lines with a free end go, and so on, until every point
// left joins two lines at least.
std::vector<bool> lines_with_free_ends(const Graph& graph) {
  const auto& ends = graph.ends;
  std::vector<std::vector<std::size_t>> at(graph.points.size());
  for (std::size_t e = 0; e < ends.size(); ++e) {
    at[ends[e].first].push_back(e);
    at[ends[e].second].push_back(e);
  }
  std::vector<bool> gone(ends.size(), false);
  std::vector<std::size_t> degree(graph.points.size());
  std::vector<std::size_t> free_points;
  for (std::size_t p = 0; p < graph.points.size(); ++p) {
    degree[p] = at[p].size();
    if (degree[p] == 1) free_points.push_back(p);
  }
  while (!free_points.empty()) {
    const std::size_t p = free_points.back();
    free_points.pop_back();
    for (const std::size_t e : at[p]) {
      if (gone[e]) continue;
      gone[e] = true;
      --degree[ends[e].first];
      --degree[ends[e].second];
      const std::size_t other =
          ends[e].first == p ? ends[e].second : ends[e].first;
      if (degree[other] == 1) free_points.push_back(other);
    }
  }
  return gone;
}

// Half-edge 2e runs from the first end of line e to its second, 2e + 1
// back.
std::size_t origin(const Graph& graph, std::size_t h) {
  return h % 2 == 0 ? graph.ends[h / 2].first : graph.ends[h / 2].second;
}

std::size_t target(const Graph& graph, std::size_t h) {
  return h % 2 == 0 ? graph.ends[h / 2].second : graph.ends[h / 2].first;
}

Around around_points(const Graph& graph, const std::vector<bool>& gone) {
  const auto& ends = graph.ends;
  Around around{std::vector<std::vector<std::size_t>>(graph.points.size()),
                std::vector<std::size_t>(2 * ends.size())};
  for (std::size_t e = 0; e < ends.size(); ++e) {
    if (gone[e]) continue;
    around.out[ends[e].first].push_back(2 * e);
    around.out[ends[e].second].push_back(2 * e + 1);
  }
  const auto angle = [&](std::size_t h) {
    const Point a = graph.points[origin(graph, h)];
    const Point b = graph.points[target(graph, h)];
    return std::atan2(b.y - a.y, b.x - a.x);
  };
  for (std::vector<std::size_t>& out : around.out) {
    std::sort(out.begin(), out.end(), [&](std::size_t g, std::size_t h) {
      return angle(g) < angle(h);
    });
    for (std::size_t i = 0; i < out.size(); ++i)
      around.place[out[i]] = i;
  }
  return around;
}

// Walking on, at each point the half-edge next clockwise from the way back
// keeps the face on the left: bounded faces run counter-clockwise, the
// outer face of each group of lines clockwise.
std::vector<Outline> bounded_faces(const Graph& graph,
                                   const std::vector<bool>& gone,
                                   const Around& around) {
  std::vector<Outline> loops;
  const std::size_t halves = 2 * graph.ends.size();
  std::vector<bool> walked(halves, false);
  for (std::size_t start = 0; start < halves; ++start) {
    if (gone[start / 2] || walked[start]) continue;
    Outline loop;
    loop.line = std::numeric_limits<std::int64_t>::max();
    std::size_t h = start;
    while (!walked[h]) {
      walked[h] = true;
      loop.points.push_back(graph.points[origin(graph, h)]);
      loop.line = std::min(loop.line, graph.lines[h / 2]);
      const std::vector<std::size_t>& out = around.out[target(graph, h)];
      const std::size_t back = around.place[h ^ 1];
      h = out[(back + out.size() - 1) % out.size()];
    }
    if (loop.points.size() >= 3 && drawing::signed_area(loop.points) > 0) {
      loops.push_back(std::move(loop));
    }
  }
  return loops;
}

}  // namespace

std::vector<Outline> line_loops(const std::vector<Point>& from,
                                const std::vector<Point>& to,
                                const std::vector<std::int64_t>& lines) {
  const Graph graph = graph_of(from, to, lines);
  const std::vector<bool> gone = lines_with_free_ends(graph);
  const Around around = around_points(graph, gone);
  std::vector<Outline> loops = bounded_faces(graph, gone, around);
  std::sort(loops.begin(), loops.end(),
            [](const Outline& a, const Outline& b) { return a.line < b.line; });
  return loops;
}

}  // namespace tovriga
