#include "web/canvas.h"

#include <gtest/gtest.h>

namespace web {
namespace {

MapArea box(double left, double top, double right, double bottom) {
  MapArea area;
  area.left = left, area.top = top, area.right = right, area.bottom = bottom;
  return area;
}

TEST(BlankCanvas, AsFarAsTheAreasReach) {
  // Corners in any order; a margin of 20; at least 200 x 100.
  const MapArea kAreas[] = {box(10, 20, 312.5, 40), box(5, 380, 1, 30)};
  EXPECT_EQ((ImageSize{333, 400}), blank_canvas(kAreas));
  EXPECT_EQ((ImageSize{200, 100}), blank_canvas({}));
  const MapArea kFar[] = {box(0, 0, 1e9, 5), box(-1e300, 0, 0, 1e300)};
  EXPECT_EQ((ImageSize{16384, 16384}), blank_canvas(kFar));
}

}  // namespace
}  // namespace web
