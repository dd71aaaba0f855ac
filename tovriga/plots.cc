#include "tovriga/plots.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "common/diagnostic.h"
#include "common/number_parse.h"
#include "common/numbers.h"
#include "tovriga/group_pairs.h"

namespace tovriga {

using namespace common;
using drawing::Arc;
using drawing::Point;

namespace {

// An arc of an outline in straight pieces of at most 10 degrees: a plot's
// rounded corner stays within a small part of its radius, and a circle is
// 36 pieces. A bulge is read as a real, so a quarter circle's sweep may
// come out a hair above 90 degrees, which is still 9 pieces.
int pieces_of_ten_degrees(const Arc& arc) {
  constexpr double kStep = std::numbers::pi / 18;
  const double pieces = std::ceil(std::fabs(arc.sweep) / kStep - 1e-4);
  return std::max(1, static_cast<int>(pieces));
}

// A polyline being read: its vertices and whether it can still be used.
struct Polyline {
  std::int64_t line = 0;
  Text type;
  bool on_layer = true;
  bool bad = false;  // a note was given
  long flags = 0;
  std::vector<Point> vertices;
  std::vector<double> bulges;
};

}  // namespace

class OutlineReader::Reading {
 public:
  explicit Reading(TextView layer) : layer_(lower_case(layer)) {}

  // The pairs of the entity whose type name stands on `line`.
  void begin(TextView type, std::int64_t line) {
    type_ = kOther;
    if (type == "LWPOLYLINE") {
      end_polyline();
      type_ = kLightPolyline;
      start_polyline(type, line);
    } else if (type == "POLYLINE") {
      end_polyline();
      type_ = kPolyline;
      start_polyline(type, line);
    } else if (type == "VERTEX" && open_) {
      type_ = kVertex;
      vertex_ = {};
      vertex_bulge_ = 0;
      vertex_flags_ = 0;
    } else if (type == "SEQEND") {
      end_polyline();
    } else if (type == "LINE") {
      end_polyline();
      type_ = kLine;
      line_ = {};
      line_.line = line;
      line_.on_layer = layer_.empty();
    } else {
      end_polyline();
    }
  }

  void take(Real code, TextView value, std::int64_t line) {
    switch (type_) {
      case kOther:
        return;
      case kLightPolyline:
      case kPolyline:
        take_polyline(code, value, line);
        return;
      case kVertex:
        if (code == 10) {
          vertex_.x = number(value, line, "code 10", polyline_);
        } else if (code == 20) {
          vertex_.y = number(value, line, "code 20", polyline_);
        } else if (code == 42) {
          vertex_bulge_ = number(value, line, "code 42", polyline_);
        } else if (code == 70) {
          vertex_flags_ = flags_of(value, line, polyline_);
        }
        return;
      case kLine:
        take_line(code, value, line);
        return;
    }
  }

  // After the entity's pairs.
  void end() {
    if (type_ == kLightPolyline) {
      end_polyline();
    } else if (type_ == kVertex) {
      // The control points of a spline fit are no points of the line.
      if ((vertex_flags_ & 16) == 0) {
        polyline_.vertices.push_back(vertex_);
        polyline_.bulges.push_back(vertex_bulge_);
      }
    } else if (type_ == kLine && line_.on_layer && !line_.bad) {
      from_.push_back(line_.from);
      to_.push_back(line_.to);
      lines_.push_back(line_.line);
    }
    type_ = kOther;
  }

  // After the last entity.
  Outlines finish() {
    end_polyline();
    std::vector<Outline> loops = line_loops(from_, to_, lines_);
    for (Outline& loop : loops) {
      found_.outlines.push_back(std::move(loop));
    }
    return std::move(found_);
  }

 private:
  enum Type { kOther, kLightPolyline, kPolyline, kVertex, kLine };

  struct Line {
    std::int64_t line = 0;
    bool on_layer = true;
    bool bad = false;
    Point from;
    Point to;
  };

  void start_polyline(TextView type, std::int64_t line) {
    polyline_ = {};
    polyline_.type = type;
    polyline_.line = line;
    polyline_.on_layer = layer_.empty();
    open_ = true;
  }

  void take_polyline(Real code, TextView value, std::int64_t line) {
    Polyline& p = polyline_;
    if (code == 8) {
      p.on_layer = layer_.empty() || lowers_to(value, layer_);
    } else if (code == 70) {
      p.flags = flags_of(value, line, p);
    } else if (type_ != kLightPolyline) {
      return;  // a POLYLINE's vertices are VERTEX entities of their own
    } else if (code == 10) {
      p.vertices.push_back({number(value, line, "code 10", p), 0});
      p.bulges.push_back(0);
    } else if (code == 20 && !p.vertices.empty()) {
      p.vertices.back().y = number(value, line, "code 20", p);
    } else if (code == 42 && !p.bulges.empty()) {
      p.bulges.back() = number(value, line, "code 42", p);
    }
  }

  void take_line(Real code, TextView value, std::int64_t line) {
    if (code == 8) {
      line_.on_layer = layer_.empty() || lowers_to(value, layer_);
      return;
    }
    double* target = code == 10   ? &line_.from.x
                     : code == 20 ? &line_.from.y
                     : code == 11 ? &line_.to.x
                     : code == 21 ? &line_.to.y
                                  : nullptr;
    if (target == nullptr || line_.bad) return;
    const std::optional<Real> parsed = parse_real_if_valid(value);
    if (parsed) {
      *target = double{*parsed};
      return;
    }
    line_.bad = true;
    if (!line_.on_layer) return;
    note(line, "the code " + std::to_string(static_cast<int>(code)) +
                   " value " + quoted_text(value) +
                   " of a LINE is no number; the line is passed over");
  }

  // The value `value` of `code` in polyline `p` as a number; 0, with a note
  // once for the polyline, when it is none.
  double number(TextView value, std::int64_t line, const char* code,
                Polyline& p) {
    const std::optional<Real> parsed = parse_real_if_valid(value);
    if (parsed) return double{*parsed};
    if (!p.bad && p.on_layer) {
      p.bad = true;
      note(line, Text("the ") + code + " value " + quoted_text(value) +
                     " of a " + p.type +
                     " is no number; the outline is passed over");
    }
    return 0;
  }

  long flags_of(TextView value, std::int64_t line, Polyline& p) {
    const double flags = number(value, line, "code 70", p);
    return std::fabs(flags) < 65536 ? static_cast<long>(flags) : 0;
  }

  void end_polyline() {
    if (!open_) return;
    open_ = false;
    Polyline& p = polyline_;
    // Meshes and polyface meshes are no outlines.
    if (!p.on_layer || p.bad || (p.flags & (16 | 64)) != 0) return;
    bool closed = (p.flags & 1) != 0;
    if (p.vertices.size() > 1 && p.vertices.back().x == p.vertices[0].x &&
        p.vertices.back().y == p.vertices[0].y) {
      p.vertices.pop_back();
      p.bulges.pop_back();
      closed = true;
    }
    if (!closed) return;
    Outline outline;
    outline.line = p.line;
    outline.points =
        drawing::bulged_path(p.vertices, p.bulges, true, pieces_of_ten_degrees);
    if (outline.points.size() > 1) outline.points.pop_back();  // the first
    if (outline.points.size() < 3) {
      note(p.line, "the closed " + p.type + " has " +
                       std::to_string(outline.points.size()) +
                       (outline.points.size() == 1 ? " point" : " points") +
                       ", too few for a plot; it is passed over");
      return;
    }
    found_.outlines.push_back(std::move(outline));
  }

  void note(std::int64_t line, Text text) {
    found_.notes.push_back({line, std::move(text)});
  }

  Text layer_;  // lower-cased; empty for every layer
  Type type_ = kOther;
  bool open_ = false;  // a polyline is being read
  Polyline polyline_;
  Point vertex_;
  double vertex_bulge_ = 0;
  long vertex_flags_ = 0;
  Line line_;
  std::vector<Point> from_;
  std::vector<Point> to_;
  std::vector<std::int64_t> lines_;
  Outlines found_;
};

OutlineReader::OutlineReader(TextView layer)
    : reading_(std::make_unique<Reading>(layer)) {}
OutlineReader::OutlineReader(OutlineReader&&) noexcept = default;
OutlineReader& OutlineReader::operator=(OutlineReader&&) noexcept = default;
OutlineReader::~OutlineReader() = default;

void OutlineReader::take_pair(Real code, TextView value, std::int64_t line) {
  if (code == 0) {
    reading_->end();
    reading_->begin(value, line);
  } else {
    reading_->take(code, value, line);
  }
}

Outlines OutlineReader::finish() {
  reading_->end();
  return reading_->finish();
}

Outlines read_outlines(ByteReader& drawing, TextView layer) {
  OutlineReader reader(layer);
  GroupReader pairs(drawing);
  bool more = true;
  while (more) {
    more = pairs.read();
    reader.take_pair(pairs.code, pairs.value, pairs.line());
  }
  return reader.finish();
}

std::vector<Outline> line_loops(const std::vector<Point>& from,
                                const std::vector<Point>& to,
                                const std::vector<std::int64_t>& lines) {
  // The ends, each point once.
  std::map<std::pair<double, double>, std::size_t> ids;
  std::vector<Point> points;
  const auto id_of = [&](Point p) {
    const auto [at, added] = ids.try_emplace({p.x, p.y}, points.size());
    if (added) points.push_back(p);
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

  // The lines at each point; lines with a free end go, and so on, until
  // every point left joins two lines at least.
  std::vector<std::vector<std::size_t>> at(points.size());
  std::vector<std::pair<std::size_t, std::size_t>> ends;
  std::vector<std::int64_t> edge_lines;
  for (const auto& [key, line] : edges) {
    at[key.first].push_back(ends.size());
    at[key.second].push_back(ends.size());
    ends.push_back(key);
    edge_lines.push_back(line);
  }
  std::vector<bool> gone(ends.size(), false);
  std::vector<std::size_t> degree(points.size());
  std::vector<std::size_t> free_points;
  for (std::size_t p = 0; p < points.size(); ++p) {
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

  // Half-edge 2e runs from the first end of line e to its second, 2e + 1
  // back. Around each point its half-edges out, counter-clockwise by angle.
  const auto origin = [&](std::size_t h) {
    return h % 2 == 0 ? ends[h / 2].first : ends[h / 2].second;
  };
  const auto target = [&](std::size_t h) {
    return h % 2 == 0 ? ends[h / 2].second : ends[h / 2].first;
  };
  std::vector<std::vector<std::size_t>> out(points.size());
  for (std::size_t e = 0; e < ends.size(); ++e) {
    if (gone[e]) continue;
    out[ends[e].first].push_back(2 * e);
    out[ends[e].second].push_back(2 * e + 1);
  }
  std::vector<std::size_t> place(2 * ends.size());
  for (std::size_t p = 0; p < points.size(); ++p) {
    std::vector<std::size_t>& around = out[p];
    const auto angle = [&](std::size_t h) {
      const Point a = points[origin(h)];
      const Point b = points[target(h)];
      return std::atan2(b.y - a.y, b.x - a.x);
    };
    std::sort(around.begin(), around.end(), [&](std::size_t g, std::size_t h) {
      return angle(g) < angle(h);
    });
    for (std::size_t i = 0; i < around.size(); ++i)
      place[around[i]] = i;
  }

  // Walking on, at each point the half-edge next clockwise from the way
  // back keeps the face on the left: bounded faces run counter-clockwise,
  // the outer face of each group of lines clockwise.
  std::vector<Outline> loops;
  std::vector<bool> walked(2 * ends.size(), false);
  for (std::size_t start = 0; start < 2 * ends.size(); ++start) {
    if (gone[start / 2] || walked[start]) continue;
    Outline loop;
    loop.line = std::numeric_limits<std::int64_t>::max();
    std::size_t h = start;
    while (!walked[h]) {
      walked[h] = true;
      loop.points.push_back(points[origin(h)]);
      loop.line = std::min(loop.line, edge_lines[h / 2]);
      const std::vector<std::size_t>& around = out[target(h)];
      const std::size_t back = place[h ^ 1];
      h = around[(back + around.size() - 1) % around.size()];
    }
    if (loop.points.size() >= 3 && drawing::signed_area(loop.points) > 0) {
      loops.push_back(std::move(loop));
    }
  }
  std::sort(loops.begin(), loops.end(),
            [](const Outline& a, const Outline& b) { return a.line < b.line; });
  return loops;
}

PlotIndex::PlotIndex(const std::vector<Outline>& outlines,
                     const Calibration& calibration) {
  // A vertex whose pixel would leave the range of a real is passed over
  // before the checked arithmetic could fail the map.
  constexpr double kFar = 1e30;
  const double width_x = double{calibration.scale_x};
  const double width_y = double{calibration.scale_y};
  const double origin_x = double{calibration.origin_x};
  const double origin_y = double{calibration.origin_y};
  std::vector<Point> pixels;  // of one outline
  for (const Outline& outline : outlines) {
    Plot plot;
    plot.line = outline.line;
    pixels.clear();
    bool far = false;
    for (const Point& p : outline.points) {
      const double dx = (p.x - origin_x) * width_x;
      const double dy = (p.y - origin_y) * width_y;
      if (!(std::fabs(p.x) < kFar && std::fabs(p.y) < kFar &&
            std::fabs(dx) < kFar && std::fabs(dy) < kFar)) {
        far = true;
        break;
      }
      const Real column =
          store_real(pixel_column(static_cast<Real>(p.x), calibration));
      const Real row =
          store_real(pixel_row(static_cast<Real>(p.y), calibration));
      const Point pixel = {double{column}, double{row}};
      if (!pixels.empty() && pixels.back().x == pixel.x &&
          pixels.back().y == pixel.y) {
        continue;
      }
      pixels.push_back(pixel);
    }
    while (pixels.size() > 1 && pixels.back().x == pixels[0].x &&
           pixels.back().y == pixels[0].y) {
      pixels.pop_back();
    }
    if (far) {
      notes.push_back({outline.line,
                       "the outline lies beyond the image's pixels; it is "
                       "passed over"});
      continue;
    }
    if (pixels.size() < 3) {
      notes.push_back({outline.line,
                       "the outline covers fewer than three pixels of the "
                       "image; it is passed over"});
      continue;
    }
    plot.first = pixels_.size();
    plot.count = pixels.size();
    plot.left = plot.right = pixels[0].x;
    plot.top = plot.bottom = pixels[0].y;
    for (const Point& p : pixels) {
      pixels_.push_back(p);
      coords_.push_back(static_cast<Real>(p.x));
      coords_.push_back(static_cast<Real>(p.y));
      plot.left = std::min(plot.left, p.x);
      plot.right = std::max(plot.right, p.x);
      plot.top = std::min(plot.top, p.y);
      plot.bottom = std::max(plot.bottom, p.y);
    }
    plot.area = std::fabs(drawing::signed_area(pixels));
    plots_.push_back(plot);
  }
  if (plots_.empty()) return;

  // About one cell per outline, over the box of them all.
  left_ = plots_[0].left;
  top_ = plots_[0].top;
  double right = plots_[0].right;
  double bottom = plots_[0].bottom;
  for (const Plot& plot : plots_) {
    left_ = std::min(left_, plot.left);
    top_ = std::min(top_, plot.top);
    right = std::max(right, plot.right);
    bottom = std::max(bottom, plot.bottom);
  }
  const auto side = static_cast<std::size_t>(
      std::ceil(std::sqrt(static_cast<double>(plots_.size()))));
  columns_ = side;
  rows_ = side;
  cell_width_ = std::max(1.0, (right - left_) / static_cast<double>(side));
  cell_height_ = std::max(1.0, (bottom - top_) / static_cast<double>(side));
  // The cells of each outline, counted first and then listed, one array
  // for all cells with the start of each cell's part of it.
  constexpr std::size_t kMostCells = 64;
  struct Span {
    std::size_t c0, c1, r0, r1;
    bool wide;
  };
  std::vector<Span> spans(plots_.size());
  starts_.assign(columns_ * rows_ + 1, 0);
  for (std::size_t i = 0; i < plots_.size(); ++i) {
    const Plot& plot = plots_[i];
    Span& span = spans[i];
    span = {cell_of(plot.left, left_, cell_width_, columns_),
            cell_of(plot.right, left_, cell_width_, columns_),
            cell_of(plot.top, top_, cell_height_, rows_),
            cell_of(plot.bottom, top_, cell_height_, rows_), false};
    // An outline across more cells than kMostCells is tried for every
    // point instead.
    if ((span.c1 - span.c0 + 1) * (span.r1 - span.r0 + 1) > kMostCells) {
      wide_.push_back(static_cast<std::uint32_t>(i));
      span.wide = true;
      continue;
    }
    for (std::size_t r = span.r0; r <= span.r1; ++r) {
      for (std::size_t c = span.c0; c <= span.c1; ++c) {
        ++starts_[r * columns_ + c + 1];
      }
    }
  }
  for (std::size_t k = 1; k < starts_.size(); ++k) {
    starts_[k] += starts_[k - 1];
  }
  entries_.resize(starts_.back());
  std::vector<std::uint32_t> filled(starts_.begin(), starts_.end() - 1);
  for (std::size_t i = 0; i < plots_.size(); ++i) {
    const Span& span = spans[i];
    if (span.wide) continue;
    for (std::size_t r = span.r0; r <= span.r1; ++r) {
      for (std::size_t c = span.c0; c <= span.c1; ++c) {
        entries_[filled[r * columns_ + c]++] = static_cast<std::uint32_t>(i);
      }
    }
  }
}

PlotIndex::PlotIndex(const Outlines& outlines, const Calibration& calibration)
    : PlotIndex(outlines.outlines, calibration) {
  notes.insert(notes.begin(), outlines.notes.begin(), outlines.notes.end());
}

std::size_t PlotIndex::cell_of(double value, double origin, double size,
                               std::size_t count) const {
  const double cell = std::floor((value - origin) / size);
  if (!(cell > 0)) return 0;
  return std::min(count - 1, static_cast<std::size_t>(cell));
}

std::optional<std::size_t> PlotIndex::smallest_around(Point point) const {
  if (plots_.empty()) return std::nullopt;
  std::optional<std::size_t> best;
  const auto consider = [&](std::uint32_t i) {
    const Plot& plot = plots_[i];
    if (point.x < plot.left || point.x > plot.right || point.y < plot.top ||
        point.y > plot.bottom) {
      return;
    }
    if (best && (plot.area > plots_[*best].area ||
                 (plot.area == plots_[*best].area && i > *best))) {
      return;
    }
    if (drawing::in_polygon(
            point, std::span(pixels_).subspan(plot.first, plot.count))) {
      best = i;
    }
  };
  const std::size_t c = cell_of(point.x, left_, cell_width_, columns_);
  const std::size_t r = cell_of(point.y, top_, cell_height_, rows_);
  const std::size_t cell = r * columns_ + c;
  for (std::uint32_t k = starts_[cell]; k < starts_[cell + 1]; ++k) {
    consider(entries_[k]);
  }
  for (const std::uint32_t i : wide_)
    consider(i);
  return best;
}

void PlotMap::take(TextView label, const Rectangle& rectangle, TextView area,
                   Whole digits) {
  std::optional<Text> attributes = link_attributes(label, area, digits);
  if (!attributes) return;
  const Point centre = {(double{rectangle.left} + double{rectangle.right}) / 2,
                        (double{rectangle.top} + double{rectangle.bottom}) / 2};
  labels_.push_back({Text(label), std::move(*attributes), rectangle,
                     index_.smallest_around(centre)});
}

std::vector<PlotNote> PlotMap::write(
    const std::function<void(TextView)>& write) const {
  std::vector<std::vector<std::size_t>> held(index_.size());
  for (std::size_t k = 0; k < labels_.size(); ++k) {
    if (labels_[k].plot) held[*labels_[k].plot].push_back(k);
  }
  for (const Label& label : labels_) {
    if (label.plot && held[*label.plot].size() == 1) {
      write(polygon_line(index_.coords(*label.plot), label.attributes));
    } else {
      write(rectangle_line(label.rectangle, label.attributes));
    }
  }

  std::vector<PlotNote> notes = index_.notes;
  constexpr std::size_t kNamed = 5;
  for (std::size_t plot = 0; plot < held.size(); ++plot) {
    const std::vector<std::size_t>& labels = held[plot];
    if (labels.size() < 2) continue;
    Text text = "the outline holds " + std::to_string(labels.size()) +
                " grave labels, ";
    for (std::size_t i = 0; i < labels.size() && i < kNamed; ++i) {
      if (i > 0) {
        text += i + 1 == labels.size() ? " and " : ", ";
      }
      text += quoted_text(labels_[labels[i]].label);
    }
    if (labels.size() > kNamed) {
      text += " and " + std::to_string(labels.size() - kNamed) + " more";
    }
    text += "; each keeps its rectangle";
    notes.push_back({index_.line(plot), std::move(text)});
  }
  std::stable_sort(
      notes.begin(), notes.end(),
      [](const PlotNote& a, const PlotNote& b) { return a.line < b.line; });
  return notes;
}

}  // namespace tovriga
