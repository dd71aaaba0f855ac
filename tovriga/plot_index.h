// tovriga/plot_index.h: the outlines of grave plots in the image's pixels,
// and the smallest of them around a point (tovriga --plots).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/texts.h"
#include "drawing/plane.h"
#include "tovriga/map_line.h"
#include "tovriga/outline.h"

namespace tovriga {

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
  // The outline of the line `line` whose vertices are `pixels`, with its
  // box and area.
  void add_plot(std::int64_t line, const std::vector<drawing::Point>& pixels);
  // About one cell per outline, over the box of them all.
  void lay_grid();
  // The outlines whose box meets each cell, and those across many cells.
  void list_cells();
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

}  // namespace tovriga
