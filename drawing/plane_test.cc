#include "drawing/plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace drawing {
namespace {

TEST(SideOf, InsideOnAnEdgeOrVertexAndOutside) {
  // A square and an L, whose inner corner at (1, 1) points into it.
  const std::vector<Point> square = {
      {0, 0},
      {2, 0},
      {2, 2},
      {0, 2}
  };
  const std::vector<Point> ell = {
      {0, 0},
      {2, 0},
      {2, 1},
      {1, 1},
      {1, 2},
      {0, 2}
  };
  const struct {
    const std::vector<Point>* polygon;
    Point point;
    Side side;
  } kRows[] = {
      {&square, {1, 1},     Side::kInside },
      {&square, {0, 0},     Side::kOnEdge }, // a vertex
      {&square, {2, 1},     Side::kOnEdge }, // an edge
      {&square, {1, 2},     Side::kOnEdge }, // the top edge
      {&square, {2.001, 1}, Side::kOutside},
      {&square, {-1, 0},    Side::kOutside}, // on the line of the bottom edge
      {&square, {3, 2},     Side::kOutside}, // level with a vertex
      {&ell,    {1.5, 1.5}, Side::kOutside}, // the notch
      {&ell,    {1, 1},     Side::kOnEdge }, // its inner corner
      {&ell,    {0.5, 1},   Side::kInside }, // level with the inner corner
      {&ell,    {1.5, 0.5}, Side::kInside },
      {&ell,    {3, 1},     Side::kOutside}, // level with two vertices
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.side, side_of(r.point, *r.polygon))
        << r.point.x << "," << r.point.y;
  }
}

TEST(SignedArea, PositiveCounterClockwise) {
  const std::vector<Point> square = {
      {0, 0},
      {2, 0},
      {2, 2},
      {0, 2}
  };
  EXPECT_EQ(4, signed_area(square));
  const std::vector<Point> clockwise(square.rbegin(), square.rend());
  EXPECT_EQ(-4, signed_area(clockwise));
}

TEST(BulgedPath, ArcsInTheGivenPiecesEndingOnTheVertices) {
  const auto ten_degrees = [](const Arc& arc) {
    return static_cast<int>(
        std::ceil(std::fabs(arc.sweep) / (std::numbers::pi / 18)));
  };
  // Two vertices with bulge 1 each: a circle of radius 1 about (1, 0).
  const std::vector<Point> circle = bulged_path(
      {
          {0, 0},
          {2, 0}
  },
      {1, 1}, true, ten_degrees);
  ASSERT_EQ(37u, circle.size());
  EXPECT_EQ(0, circle.back().x);  // back on the first vertex exactly
  EXPECT_EQ(0, circle.back().y);
  for (const Point& p : circle) {
    EXPECT_NEAR(1, std::hypot(p.x - 1, p.y), 1e-12);
  }
  // Bulge 1 from (0, 0) to (2, 0) runs counter-clockwise, below the chord.
  EXPECT_NEAR(-1, circle[9].y, 1e-12);
  // Straight pieces add their ends alone; open paths do not close.
  const std::vector<Point> open = bulged_path(
      {
          {0, 0},
          {1, 0},
          {1, 1}
  },
      {0, 0, 0}, false, ten_degrees);
  EXPECT_EQ(3u, open.size());
  // A bulge that is no finite number, or a piece of no length, is straight.
  EXPECT_FALSE(bulge_arc({0, 0}, {1, 0}, NAN));
  EXPECT_FALSE(bulge_arc({1, 1}, {1, 1}, 1));
}

}  // namespace
}  // namespace drawing
