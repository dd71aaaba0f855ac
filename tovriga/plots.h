// tovriga/plots.h: the grave plots of a drawing, the closed outlines drawn
// around the grave labels, and the map lines that make a whole plot the
// link of its label (tovriga --plots).
//
// An outline is a closed LWPOLYLINE or POLYLINE (closed by flag 1 of code
// 70, or by a last vertex on the first; its bulges as arcs in straight
// pieces of at most 10 degrees) or the smallest loop of LINE entities that
// meet end to end around a point. Each grave label whose rectangle's centre
// lies inside outlines gets the smallest of them as its area, in the
// image's pixels; an outline that two or more grave labels would get is
// given to none of them. Nothing here fails the map: an outline that cannot
// be used is passed over with a note.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/reader.h"
#include "common/texts.h"
#include "drawing/plane.h"
#include "tovriga/map_line.h"

namespace tovriga {

// A note on an outline, for standard error: "LINE: note: TEXT" after the
// drawing's name.
struct PlotNote {
  std::int64_t line = 0;
  common::Text text;
};

// An outline in drawing units, its last point joined to its first, and the
// line of its entity's type name (of its first LINE, for a loop).
struct Outline {
  std::vector<drawing::Point> points;
  std::int64_t line = 0;
};

struct Outlines {
  std::vector<Outline> outlines;
  std::vector<PlotNote> notes;
};

// The outlines of a drawing from the pairs of a pass over it, on `layer`
// when it is not empty (compared without regard to case), else on every
// layer. A value of an outline that is no number, and a closed polyline of
// fewer than three points, are notes and the outline is passed over.
class OutlineReader {
 public:
  explicit OutlineReader(common::TextView layer);
  OutlineReader(OutlineReader&&) noexcept;
  OutlineReader& operator=(OutlineReader&&) noexcept;
  ~OutlineReader();

  // Each pair of the pass in the order read, with the line of its value.
  void take_pair(common::Real code, common::TextView value, std::int64_t line);
  // After the pass's last pair.
  [[nodiscard]] Outlines finish();

 private:
  class Reading;
  std::unique_ptr<Reading> reading_;
};

// The outlines of the drawing read from `drawing`, from its first pair to
// its end or a value "EOF", as above. The pairs are read as every pass
// reads them (tovriga/group_pairs.h) and fail as those reads fail.
[[nodiscard]] Outlines read_outlines(common::ByteReader& drawing,
                                     common::TextView layer);

// The bounded faces of the lines `from[k]` to `to[k]` where they meet end
// to end on exactly the same point, `lines[k]` the line of LINE k: each the
// smallest loop around the points inside it. Lines with a free end, and
// lines that cross without meeting, bound no face.
[[nodiscard]] std::vector<Outline> line_loops(
    const std::vector<drawing::Point>& from,
    const std::vector<drawing::Point>& to,
    const std::vector<std::int64_t>& lines);

// Outlines in the image's pixels, found by a point: a grid of cells over
// the outlines' boxes, each cell listing the outlines whose box meets it
// (an outline across many cells is tried for every point instead).
class PlotIndex {
 public:
  // Every outline through `calibration` (each vertex's column and row, as
  // map lines give them), with consecutive vertices on one pixel made one.
  // An outline with a vertex beyond the range of a pixel, or of fewer than
  // three pixels, is passed over with a note.
  PlotIndex(const std::vector<Outline>& outlines,
            const Calibration& calibration);
  // The same for the outlines a pass read, their notes kept with the
  // index's own.
  PlotIndex(const Outlines& outlines, const Calibration& calibration);

  // The index of the smallest outline (by its area in pixels, the first of
  // equal ones) that holds `point` inside or on its edge; nothing when none
  // does.
  [[nodiscard]] std::optional<std::size_t> smallest_around(
      drawing::Point point) const;

  // The vertices of outline `index`, x1, y1, x2, y2, ..., in pixels.
  [[nodiscard]] std::span<const common::Real> coords(std::size_t index) const {
    const Plot& plot = plots_[index];
    return std::span(coords_).subspan(2 * plot.first, 2 * plot.count);
  }
  [[nodiscard]] std::int64_t line(std::size_t index) const {
    return plots_[index].line;
  }
  [[nodiscard]] std::size_t size() const {
    return plots_.size();
  }

  std::vector<PlotNote> notes;

 private:
  // An outline's vertices are `count` of `pixels_` from `first` on, and
  // their coords twice as many of `coords_`: one array of each for all.
  struct Plot {
    std::size_t first = 0;
    std::size_t count = 0;
    double area = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
    std::int64_t line = 0;
  };
  // The cell of a pixel coordinate along one axis, clamped to the grid.
  [[nodiscard]] std::size_t cell_of(double value, double origin, double size,
                                    std::size_t count) const;

  std::vector<Plot> plots_;
  std::vector<drawing::Point> pixels_;
  std::vector<common::Real> coords_;
  double left_ = 0, top_ = 0, cell_width_ = 1, cell_height_ = 1;
  std::size_t columns_ = 0, rows_ = 0;
  // The outlines of cell k are entries_[starts_[k]] up to
  // entries_[starts_[k + 1]]; those across many cells are wide_.
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> entries_;
  std::vector<std::uint32_t> wide_;
};

// The map lines of pass 2 with plots: every grave label taken in the
// drawing's order, written at the end, when it is known which outlines
// hold one grave label only.
class PlotMap {
 public:
  explicit PlotMap(PlotIndex index) : index_(std::move(index)) {}

  // The label `label` with rectangle `rectangle`: its attributes now, so a
  // failure stands at its label as without plots; nothing for a label that
  // holds no grave number.
  void take(common::TextView label, const Rectangle& rectangle,
            common::TextView area, common::Whole digits);

  // Hands every line to `write`, in the order taken: a label whose outline
  // is its own with the outline, every other with its rectangle. Gives the
  // notes for the outlines that hold two or more grave labels, naming
  // them, and the index's notes, in the order of their lines.
  [[nodiscard]] std::vector<PlotNote> write(
      const std::function<void(common::TextView)>& write) const;

 private:
  struct Label {
    common::Text label;
    common::Text attributes;
    Rectangle rectangle;
    std::optional<std::size_t> plot;
  };
  PlotIndex index_;
  std::vector<Label> labels_;
};

}  // namespace tovriga
