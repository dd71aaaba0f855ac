/*
 * Tests the search for the smallest outline around a point: on a few squares with known places,
 * against a plain search over all outlines, and on outlines that the index must refuse. The
 * squares are given with y up, and the calibration of unit_pixels() turns (x, y) into (x, 100 -
 * y), so points and expected coords are pixels with y down. A square's last argument is its line,
 * by which the notes are told apart.
 */
#include "tovriga/plot_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "common/numbers.h"
#include "tovriga/outline_test_support.h"

namespace tovriga {
namespace {

using drawing::in_polygon;
using drawing::Point;
using drawing::signed_area;

using testing::square;
using testing::unit_pixels;

TEST(PlotIndex, TheSmallestOutlineAroundThePoint) {
  // Nested squares, pixels with y down: the inner one spans rows 60 to 80.
  const PlotIndex index(
      {square(0, 0, 50, 1), square(20, 20, 20, 2), square(60, 0, 10, 3)},
      unit_pixels());
  ASSERT_EQ(3u, index.size());
  const std::span<const common::Real> inner = index.coords(1);
  EXPECT_EQ((std::vector<common::Real>{20, 80, 40, 80, 40, 60, 20, 60}),
            std::vector<common::Real>(inner.begin(), inner.end()));
  // At (30, 70) both nested squares hold the point, and the inner one wins with area 400 against
  // 2500. At (55, 95) the point lies in the gap between the outer square, which ends at x = 50,
  // and the third, which starts at 60.
  const struct {
    Point point;
    std::optional<std::size_t> plot;
  } kRows[] = {
      {{30, 70}, 1           },
      {{5, 95},  0           },
      {{40, 60}, 1           }, // the inner one's corner
      {{65, 95}, 2           },
      {{55, 95}, std::nullopt},
      {{-5, 0},  std::nullopt},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.plot, index.smallest_around(r.point))
        << r.point.x << "," << r.point.y;
  }
}

TEST(PlotIndex, FindsWhatASearchOfAllFinds) {
  // Plots of many sizes, some across much of the area, against a search of
  // every outline.
  std::mt19937 random(31);
  std::uniform_real_distribution<double> place(0, 90);
  std::uniform_real_distribution<double> size(0.5, 4);
  std::vector<Outline> outlines;
  for (int i = 0; i < 400; ++i) {
    const double side = i % 50 == 0 ? 60 : size(random);
    outlines.push_back(square(place(random), place(random), side, i + 1));
  }
  const PlotIndex index(outlines, unit_pixels());
  for (int k = 0; k < 2000; ++k) {
    const Point p = {place(random), 100 - place(random)};
    std::optional<std::size_t> best;
    double best_area = 0;
    for (std::size_t i = 0; i < index.size(); ++i) {
      const std::span<const common::Real> c = index.coords(i);
      std::vector<Point> polygon;
      for (std::size_t j = 0; j < c.size(); j += 2) {
        polygon.push_back({double{c[j]}, double{c[j + 1]}});
      }
      const double area = std::fabs(signed_area(polygon));
      // The strict < keeps the first of equal areas, the rule smallest_around() follows too.
      if (in_polygon(p, polygon) && (!best || area < best_area)) {
        best = i;
        best_area = area;
      }
    }
    ASSERT_EQ(best, index.smallest_around(p)) << p.x << "," << p.y;
  }
}

TEST(PlotIndex, OutlinesThatCannotBeUsedAreNotes) {
  const PlotIndex index({square(0, 0, 0.2, 7), square(1e35, 0, 10, 8)},
                        unit_pixels());
  EXPECT_EQ(0u, index.size());
  ASSERT_EQ(2u, index.notes.size());
  EXPECT_EQ(7, index.notes[0].line);
  EXPECT_EQ(8, index.notes[1].line);
}

}  // namespace
}  // namespace tovriga
