/*
 * Checks the geometry functions against values worked out by hand, mostly as tables of rows run
 * through one loop. The arc tests look at the shape that results, not at the number of points, so
 * the choice of pieces may change as long as the curve stays close. The calibrations are filled in
 * field by field with round numbers, which lets the pixel and label tests compare exactly, while
 * results that pass through sines and cosines are compared within kNear.
 */
#include "area-image/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace area_image {
namespace {

// Allows for rounding only: the sine and cosine of 90 or 180 degrees do not come out as exact
// whole numbers.
constexpr double kNear = 1e-9;

// The last two rows wrap further than one turn back: 270 to -90 differs by -360, which leaves 0
// and so a whole circle, and 720 to 45 differs by -675, which leaves -315 and so 45.
TEST(SweepDegrees, RunsCounterClockwiseAcrossZero) {
  const struct {
    double start, end, sweep;
  } kRows[] = {
      {0,   90,  90 },
      {350, 10,  20 },
      {10,  350, 340},
      {90,  90,  360},
      {-30, 30,  60 },
      {270, -90, 360},
      {720, 45,  45 },
  };
  for (const auto& r : kRows) {
    EXPECT_NEAR(r.sweep, sweep_degrees(r.start, r.end), kNear)
        << r.start << " to " << r.end;
  }
}

TEST(AppendBulge, ArcsThroughTheirMiddle) {
  // Bulge b is the tangent of a quarter of the arc's angle: the arc's
  // middle stands b half-chords off the chord, to the left for b > 0.
  const struct {
    // The chord of most rows is 2 long, so a bulge of 1, a half circle, has its middle 1 off the
    // chord and a bulge of 3 has it 3 off. The tangent of pi / 8 makes a quarter circle. The last
    // row joins a vertex to itself.
    Point from, to;
    double bulge;
    Point middle;
  } kRows[] = {
      {{0, 0}, {2, 0}, 1,                              {1, -1}            },
      {{0, 0}, {2, 0}, -1,                             {1, 1}             },
      {{0, 0}, {0, 2}, 1,                              {1, 1}             },
      {{0, 0}, {2, 0}, std::tan(std::numbers::pi / 8), {1, -0.41421356237}},
      {{0, 0}, {2, 0}, 3,                              {1, -3}            },
      {{5, 5}, {5, 5}, 1,                              {5, 5}             },
  };
  for (const auto& r : kRows) {
    std::vector<Point> points = {r.from};
    // The large stretch forces many pieces: a half circle of radius 1 gets 223, its points about
    // 0.014 apart, so one of them falls within the 0.01 allowed around the arc's middle.
    append_bulge(points, r.from, r.to, r.bulge, 10000);
    ASSERT_GE(points.size(), 2u);
    // Compared exactly, because the last point must be the vertex itself and not a rounded
    // neighbour, or the pieces of an outline would not meet.
    EXPECT_EQ(r.to.x, points.back().x);
    EXPECT_EQ(r.to.y, points.back().y);
    // The point farthest from the chord is the arc's middle.
    const double dx = r.to.x - r.from.x, dy = r.to.y - r.from.y;
    // The cross product below, divided by this length, is a point's distance from the chord. When
    // the vertices coincide the length is 0 and the distance is taken as 0 instead.
    const double chord = std::hypot(dx, dy);
    Point farthest = r.from;
    // Below any distance, so the first point is taken even when it lies on the chord.
    double most = -1;
    for (const Point& p : points) {
      const double off =
          chord == 0
              ? 0
              : std::fabs((p.x - r.from.x) * dy - (p.y - r.from.y) * dx) /
                    chord;
      if (off > most) most = off, farthest = p;
    }
    EXPECT_NEAR(r.middle.x, farthest.x, 0.01) << r.bulge;
    EXPECT_NEAR(r.middle.y, farthest.y, 0.01) << r.bulge;
  }
  // A straight piece adds its end alone.
  std::vector<Point> straight = {
      {0, 0}
  };
  append_bulge(straight, {0, 0}, {3, 4}, 0, 100);
  // The starting point was there already, so only (3, 4) has been added.
  EXPECT_EQ(2u, straight.size());
}

TEST(InsertMap, ScalesAndTurnsAboutTheBasePoint) {
  const struct {
    Point insertion, scale;
    double degrees;
    Point base, in, out;
  } kRows[] = {
      {{10, 20}, {1, 1},  0,   {0, 0}, {1, 0}, {11, 20}},
      {{10, 20}, {2, 3},  0,   {0, 0}, {1, 1}, {12, 23}},
      {{0, 0},   {1, 1},  90,  {0, 0}, {1, 0}, {0, 1}  },
      {{0, 0},   {-1, 1}, 0,   {0, 0}, {1, 2}, {-1, 2} },
      {{5, 5},   {1, 1},  180, {1, 1}, {2, 1}, {4, 5}  },
      {{0, 0},   {2, 1},  90,  {0, 0}, {1, 0}, {0, 2}  }, // scaled, then turned
  };
  for (const auto& r : kRows) {
    // In the row with base (1, 1), the point (2, 1) becomes (1, 0) about the base, (-1, 0) after
    // the half turn and (4, 5) after the move to (5, 5).
    const Point p =
        insert_map(r.insertion, r.scale, r.degrees, r.base).apply(r.in);
    EXPECT_NEAR(r.out.x, p.x, kNear) << r.degrees;
    EXPECT_NEAR(r.out.y, p.y, kNear) << r.degrees;
  }
  // Nested: the inner block's map after the outer one's.
  const Affine outer = insert_map({100, 0}, {1, 1}, 90, {0, 0});
  const Affine inner = insert_map({10, 0}, {2, 2}, 0, {0, 0});
  // The inner map takes (1, 0) to (12, 0); the outer one turns that to (0, 12) and moves it to
  // (100, 12).
  const Point p = outer.after(inner).apply({1, 0});
  EXPECT_NEAR(100, p.x, kNear);
  EXPECT_NEAR(12, p.y, kNear);
  // Scaling x by 0 makes the determinant 0, so the map cannot be used.
  EXPECT_FALSE(scaling(0, 1).usable());
  EXPECT_TRUE(rotation(30).usable());
}

TEST(PixelsOf, PutsTheFiducialsOnTheCorners) {
  // Stands for fiducials at (0, 50) and (100, 200) in an image of 500 x 300: 5 pixels a unit
  // across and 2 a unit up, so image_height must be 2 * 150. The x of 2.3 further down lands on
  // 11.5, in column 11.
  tovriga::Calibration calibration;
  calibration.origin_x = 0;
  calibration.origin_y = 50;
  calibration.scale_x = 5;
  calibration.scale_y = 2;
  calibration.image_height = 300;
  const Affine pixels = pixels_of(calibration);
  const Point low = pixels.apply({0, 50});
  const Point high = pixels.apply({100, 200});
  EXPECT_EQ(0, low.x);
  EXPECT_EQ(300, low.y);
  EXPECT_EQ(500, high.x);
  EXPECT_EQ(0, high.y);
  // A point lies in the column tovriga's calibration gives it.
  EXPECT_EQ(11, std::floor(pixels.apply({2.3, 60}).x));
}

// A label as CAD libraries write it, both alignment points at its anchor,
// in each of the twelve justifications; a calibration of 1 pixel a unit
// with the image 1000 high, so a row is 1000 - y.
TEST(TextBox, TwelveJustifications) {
  tovriga::Calibration calibration;
  calibration.scale_x = 1;
  calibration.scale_y = 1;
  calibration.image_height = 1000;
  // "ABCD", 10 high: an estimated length of 0.75 * 4 * 10 = 30.
  const struct {
    // With the anchor at (100, 100) and a length of 30, justification 1 moves the label left by 15
    // and 2 by 30. Vertical 2 lowers the baseline by half the height, from 900 to 905, and 3 by
    // all of it, to 910; 0 and 1 give the same box here.
    common::Whole justification, vertical;
    double left, right, baseline;
  } kRows[] = {
      {0, 0, 100, 130, 900},
      {1, 0, 85,  115, 900},
      {2, 0, 70,  100, 900},
      {0, 1, 100, 130, 900},
      {1, 1, 85,  115, 900},
      {2, 1, 70,  100, 900},
      {0, 2, 100, 130, 905},
      {1, 2, 85,  115, 905},
      {2, 2, 70,  100, 905},
      {0, 3, 100, 130, 910},
      {1, 3, 85,  115, 910},
      {2, 3, 70,  100, 910},
  };
  for (const auto& r : kRows) {
    tovriga::TextGroups text;
    text.label = "ABCD";
    text.first_x = 100;
    text.first_y = 100;
    text.text_height = 10;
    text.own_second_x = true;
    text.second_x = 100;
    text.second_y = 100;
    text.justification = r.justification;
    text.vertical = r.vertical;
    const TextBox box = text_box(text, calibration);
    const auto name = testing::Message()
                      << r.justification << "/" << r.vertical;
    EXPECT_EQ(r.left, box.left) << name;
    EXPECT_EQ(r.right, box.right) << name;
    EXPECT_EQ(r.baseline, box.baseline) << name;
    // The capitals are 10 units high at one pixel a unit, and a smaller y is higher up in the
    // image.
    EXPECT_EQ(r.baseline - 10, box.cap_top) << name;
  }
}

TEST(PlaceText, StandsInItsBoxByItsJustification) {
  // The box is 30 wide. A natural width of 20 leaves 10 to spare, so the centred label starts 5 in
  // and the right-hand one 10 in. One of 60 is halved and starts at the left even when
  // right-justified, and one of 0 keeps the left edge and its scale.
  const TextBox box = {100, 130, 900, 890};
  const struct {
    double natural;
    common::Whole justification;
    double start, squeeze;
  } kRows[] = {
      {20, 0, 100, 1  },
      {20, 1, 105, 1  },
      {20, 2, 110, 1  },
      {20, 4, 105, 1  },
      {20, 3, 100, 1.5},
      {20, 5, 100, 1.5},
      {60, 0, 100, 0.5},
      {60, 2, 100, 0.5},
      {0,  2, 100, 1  },
  };
  for (const auto& r : kRows) {
    const TextPlace place = place_text(box, r.natural, r.justification);
    EXPECT_NEAR(r.start, place.start, kNear)
        << r.natural << " " << r.justification;
    EXPECT_NEAR(r.squeeze, place.squeeze, kNear) << r.natural;
  }
}

TEST(ColourOf, StandardColoursWithWhiteAsBlack) {
  EXPECT_EQ(0xFF0000u, colour_of(1));
  EXPECT_EQ(0x0000FFu, colour_of(5));
  EXPECT_EQ(0u, colour_of(7));
  EXPECT_EQ(0x808080u, colour_of(8));
  EXPECT_EQ(0u, colour_of(255));
  // The neighbour of 255 is light grey and stays as it is: only full white turns black.
  EXPECT_EQ(0xCCCCCCu, colour_of(254));
  EXPECT_EQ(0u, colour_of(0));
  // The first number past the end of the table, as 0 is the one just below the accepted range.
  EXPECT_EQ(0u, colour_of(256));
}

}  // namespace
}  // namespace area_image
