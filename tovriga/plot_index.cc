/*
 * Turns outlines into pixel polygons and finds the smallest one around a point. The constructor
 * converts each outline, leaves a note for one it cannot use, and appends the others to arrays
 * shared by all plots. Only then can the grid be laid over their boxes, and only after that can
 * the cells be listed. A lookup tries the plots listed for the point's cell and the few too wide
 * to list.
 */
#include "tovriga/plot_index.h"

#include <algorithm>
#include <cmath>

#include "common/numbers.h"

namespace tovriga {

using namespace common;
using drawing::Point;

namespace {

enum class Fit { kFits, kFar, kTooFew };

// The pixels of `outline` through `calibration` into `pixels`, consecutive
// ones on one pixel made one, and whether they can be a plot.
Fit pixels_of(const Outline& outline, const Calibration& calibration,
              std::vector<Point>& pixels) {
  // A vertex whose pixel would leave the range of a real is passed over
  // before the checked arithmetic could fail the map.
  constexpr double kFar = 1e30;
  const double width_x = double{calibration.scale_x};
  const double width_y = double{calibration.scale_y};
  const double origin_x = double{calibration.origin_x};
  const double origin_y = double{calibration.origin_y};
  pixels.clear();
  for (const Point& p : outline.points) {
    const double dx = (p.x - origin_x) * width_x;
    const double dy = (p.y - origin_y) * width_y;
    // Written as a negation so that a NaN, for which every one of these comparisons is false, also
    // counts as far.
    if (!(std::fabs(p.x) < kFar && std::fabs(p.y) < kFar &&
          std::fabs(dx) < kFar && std::fabs(dy) < kFar)) {
      return Fit::kFar;
    }
    const Real column =
        store_real(pixel_column(static_cast<Real>(p.x), calibration));
    const Real row = store_real(pixel_row(static_cast<Real>(p.y), calibration));
    const Point pixel = {double{column}, double{row}};
    // With one pixel a unit, vertices at x 3.2 and 3.8 in the same row both fall on column 3 and
    // are kept once.
    if (!pixels.empty() && pixels.back().x == pixel.x &&
        pixels.back().y == pixel.y) {
      continue;
    }
    pixels.push_back(pixel);
  }
  // The last point is joined to the first anyway, so a repeated closing pixel is dropped.
  // Neighbours already differ, so this removes at most one.
  while (pixels.size() > 1 && pixels.back().x == pixels[0].x &&
         pixels.back().y == pixels[0].y) {
    pixels.pop_back();
  }
  return pixels.size() < 3 ? Fit::kTooFew : Fit::kFits;
}

}  // namespace

PlotIndex::PlotIndex(const std::vector<Outline>& outlines,
                     const Calibration& calibration) {
  std::vector<Point> pixels;  // of one outline
  for (const Outline& outline : outlines) {
    switch (pixels_of(outline, calibration, pixels)) {
      case Fit::kFar:
        notes.push_back({outline.line,
                         "the outline lies beyond the image's pixels; it is "
                         "passed over"});
        break;
      case Fit::kTooFew:
        notes.push_back({outline.line,
                         "the outline covers fewer than three pixels of the "
                         "image; it is passed over"});
        break;
      case Fit::kFits:
        add_plot(outline.line, pixels);
        break;
    }
  }
  // lay_grid reads plots_[0], so it needs at least one plot.
  if (plots_.empty()) return;
  lay_grid();
  list_cells();
}

PlotIndex::PlotIndex(const Outlines& outlines, const Calibration& calibration)
    : PlotIndex(outlines.outlines, calibration) {
  // The other constructor has already added its notes; the reader's go in front of them.
  notes.insert(notes.begin(), outlines.notes.begin(), outlines.notes.end());
}

// Needs at least one pixel. Vertex k of pixels_ has its column and row at 2k and 2k + 1 of
// coords_, so both arrays must grow together.
void PlotIndex::add_plot(std::int64_t line, const std::vector<Point>& pixels) {
  Plot plot;
  plot.line = line;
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
  // The sign depends on the direction the outline is drawn in; lookups compare size alone.
  plot.area = std::fabs(drawing::signed_area(pixels));
  plots_.push_back(plot);
}

void PlotIndex::lay_grid() {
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
  // Gives at least one cell a plot: 10 plots make a grid of 4 by 4.
  const auto side = static_cast<std::size_t>(
      std::ceil(std::sqrt(static_cast<double>(plots_.size()))));
  columns_ = side;
  rows_ = side;
  // The minimum of 1 keeps cell_of from dividing by zero when all plots share one column.
  cell_width_ = std::max(1.0, (right - left_) / static_cast<double>(side));
  cell_height_ = std::max(1.0, (bottom - top_) / static_cast<double>(side));
}

void PlotIndex::list_cells() {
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
      // A span of 8 by 8 cells is still listed, 9 by 8 is not. This bounds the entries at 64 a
      // plot.
      wide_.push_back(static_cast<std::uint32_t>(i));
      span.wide = true;
      continue;
    }
    for (std::size_t r = span.r0; r <= span.r1; ++r) {
      for (std::size_t c = span.c0; c <= span.c1; ++c) {
        // Counted one place ahead, so that the running sum turns counts into starts: counts 2, 0,
        // 3 become 0, 2, 2, 5, and cell k's part runs from starts_[k] to starts_[k + 1].
        ++starts_[r * columns_ + c + 1];
      }
    }
  }
  for (std::size_t k = 1; k < starts_.size(); ++k) {
    starts_[k] += starts_[k - 1];
  }
  entries_.resize(starts_.back());
  // The next free place of each cell; a copy, because starts_ must stay intact for lookups.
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

// Values outside the grid go to its edge cells, as does the right edge itself: with four cells of
// 100 from 0, 400 gives 4 and is cut to 3.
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
    // On equal areas the lower index wins, whatever the order of trying; wide plots come last.
    // Checking this first saves the polygon test.
    if (best && (plot.area > plots_[*best].area ||
                 (plot.area == plots_[*best].area && i > *best))) {
      return;
    }
    if (drawing::in_polygon(
            point, std::span(pixels_).subspan(plot.first, plot.count))) {
      best = i;
    }
  };
  // cell_of never decreases as its value grows, so a point inside a plot's box falls in a cell of
  // that plot's span.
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

}  // namespace tovriga
