/*
 * Reads closed outlines from the pairs of a drawing and matches grave labels to them for the map
 * lines. A pair of code 0 ends one entity and begins the next, and the pairs after it go to that
 * entity. Polylines become outlines when they end, while LINE entities are gathered and joined
 * into loops only at the finish. Labels are held back until the write, because a later label can
 * still take an outline away from an earlier one.
 */
#include "tovriga/plots.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "common/diagnostic.h"
#include "common/number_parse.h"
#include "common/numbers.h"
#include "tovriga/group_pairs.h"
#include "tovriga/line_loops.h"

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
  // A quarter circle that comes out as 9.00001 steps is 9 pieces after the slack of 1e-4, where a
  // bare ceil would give 10. The max keeps one piece for a sweep of 0.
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
  // Runs in step with `bulges`: bulges[i] bends the segment from vertex i to the next one, so each
  // push or pop has to touch both.
  std::vector<Point> vertices;
  std::vector<double> bulges;
};

}  // namespace

// The state of one pass. For each entity the calls are begin(), take() for its pairs and end(),
// with finish() after the last. `type_` tells which entity the pairs now go to; `open_` can
// outlast it, since a POLYLINE goes on through the VERTEX entities that follow.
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
      // A VERTEX with no polyline open falls to the last branch and its pairs are ignored. The
      // resets keep a missing code from taking the last vertex's value.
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
        // A bad value here rules out the whole polyline, not just the vertex. The vertex's own
        // code 8 is not looked at; the POLYLINE's layer decides.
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
    // An LWPOLYLINE carries all its vertices itself and is done here; a POLYLINE stays open until
    // SEQEND or another entity that is no VERTEX.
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
    // A second end() then does nothing, as when finish() follows a closing pair of code 0.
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
      // Code 10 opens a vertex with y and bulge 0, and codes 20 and 42 fill in the latest one:
      // 10=4, 20=0, 42=0.2 gives (4, 0) with bulge 0.2.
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
    // The bound keeps the cast within the range of long; anything larger reads as no flags.
    return std::fabs(flags) < 65536 ? static_cast<long>(flags) : 0;
  }

  void end_polyline() {
    // Callers need not know whether a polyline is open: an LWPOLYLINE ended by end() meets this
    // again at the next begin().
    if (!open_) return;
    open_ = false;
    Polyline& p = polyline_;
    // Meshes and polyface meshes are no outlines.
    if (!p.on_layer || p.bad || (p.flags & (16 | 64)) != 0) return;
    bool closed = (p.flags & 1) != 0;
    // A last vertex on the first is taken off with its bulge; the bulge of the vertex before it
    // stays and shapes the closing segment. A lone vertex equals itself, hence the size check.
    if (p.vertices.size() > 1 && p.vertices.back().x == p.vertices[0].x &&
        p.vertices.back().y == p.vertices[0].y) {
      p.vertices.pop_back();
      p.bulges.pop_back();
      closed = true;
    }
    if (!closed) return;
    Outline outline;
    outline.line = p.line;
    // The closed path comes back to its first point, which is then dropped. Two vertices with
    // bulge 1 are two half circles of 18 pieces each: 37 points with the repeat, 36 without.
    outline.points =
        drawing::bulged_path(p.vertices, p.bulges, true, pieces_of_ten_degrees);
    if (outline.points.size() > 1) outline.points.pop_back();  // the first
    // Counted after the arcs are cut up, so a circle of two vertices passes while two vertices
    // joined by straight lines do not.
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

void PlotMap::take(TextView label, const Rectangle& rectangle, TextView area,
                   Whole digits) {
  // A label without a grave number leaves here, before it could count against an outline: "ROAD"
  // beside "14" does not cost "14" its plot.
  std::optional<Text> attributes = link_attributes(label, area, digits);
  if (!attributes) return;
  const Point centre = {(double{rectangle.left} + double{rectangle.right}) / 2,
                        (double{rectangle.top} + double{rectangle.bottom}) / 2};
  labels_.push_back({Text(label), std::move(*attributes), rectangle,
                     index_.smallest_around(centre)});
}

std::vector<PlotNote> PlotMap::write(
    const std::function<void(TextView)>& write) const {
  // held[plot] lists the labels of each outline by index. It is filled for all labels before the
  // first line is written, so that with "14" and "15A" in one outline both get rectangles.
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
        // Of three names the last is joined by " and ". Of seven, five are named with commas, as i
        // + 1 never reaches 7 here, and " and 2 more" follows.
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
  // Stable, so notes on one line keep their order: the index's first, then those on shared
  // outlines.
  std::stable_sort(
      notes.begin(), notes.end(),
      [](const PlotNote& a, const PlotNote& b) { return a.line < b.line; });
  return notes;
}

}  // namespace tovriga
