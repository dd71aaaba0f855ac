/*
 * Tests the area checks, the wording of their problems and the image-size hint on small maps
 * written as HTML text, so the map parser runs ahead of the code under test. Rows of corners or
 * polygon coords become one area element per line, web::parse_map reads them, and the problems
 * that come back are flattened to short strings. Comparing whole lists makes an extra, missing or
 * misplaced problem fail too, and it ties the expected values to the order by area, then kind.
 * Overlaps are also tried on two large maps, one worked out by hand and one compared with a plain
 * search over all pairs.
 */
#include "mapview/checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace mapview {
namespace {

// An area line's values, and the map of such lines, one after another.
struct Row {
  // The corners stay as given: right may lie left of left, which is how the tests write inverted
  // rectangles.
  double left, top, right, bottom;
  std::string link, alt;
};
// The default link is the same for each call, so two rows made with it also count as a shared
// link; pass lists through apart() where that is not wanted.
Row area(double left, double top, double right, double bottom,
         const char* link = "b/b.htm", const char* alt = "A") {
  return {left, top, right, bottom, link, alt};
}
web::MapFile map_of(const std::vector<Row>& rows) {
  std::string bytes;
  for (const Row& r : rows) {
    // Holds what goes before the next number: the opening of the tag for the first, a comma for
    // the other three.
    const char* comma = "<area coords=\"";
    for (const double value : {r.left, r.top, r.right, r.bottom}) {
      // The shortest form of a double takes at most 24 characters, so 32 are enough and the error
      // code of to_chars can go unread.
      char digits[32];  // 1e+07 as the map writes it, 1E+07
      std::string number(digits, std::to_chars(digits, digits + 32, value).ptr);
      std::replace(number.begin(), number.end(), 'e', 'E');
      bytes += comma + number;
      comma = ",";
    }
    // Link and alt text go in unescaped, so a double quote in either would end the attribute
    // early.
    bytes += "\" href=\"" + r.link + "\" alt=\"" + r.alt + "\">\n";
  }
  return web::parse_map(bytes);
}

// Each problem as "index kind other others", for whole-list comparisons.
std::vector<std::string> found(const std::vector<Row>& areas,
                               std::optional<web::ImageSize> image,
                               const web::Pixels* pixels = nullptr) {
  const web::MapFile map = map_of(areas);
  // Problems name areas by index, so an area the parser dropped would shift all later numbers;
  // this tells such a case from a wrong check.
  EXPECT_EQ(areas.size(), map.areas.size());
  std::vector<std::string> out;
  // The loop binds to a member of the returned result, which keeps the whole result alive until
  // the loop ends.
  for (const Problem& p : check_areas(map, image, pixels).problems) {
    // The kind is printed as its enumerator's number, so a kind added anywhere but at the end of
    // ProblemKind changes the expected strings of these tests.
    out.push_back(std::to_string(p.area) + " " +
                  std::to_string(static_cast<int>(p.kind)) + " " +
                  std::to_string(p.other) + " " + std::to_string(p.others));
  }
  return out;
}

// The areas with links of their own.
std::vector<Row> apart(std::vector<Row> areas) {
  // Works on its own copy of the list, and numbers the links by index: b/b0.htm, b/b1.htm and so
  // on. No two are equal, which keeps kind 6 out of the overlap and blank results.
  for (std::size_t i = 0; i < areas.size(); ++i) {
    areas[i].link = "b/b" + std::to_string(i) + ".htm";
  }
  return areas;
}

using Found = std::vector<std::string>;
constexpr web::ImageSize kImage{600, 400};
// Kinds: 0 outside, 1 partly outside, 2 blank, 3 no area, 4 inverted,
// 5 not a page of the site, 6 shared link, 7 overlap.

TEST(CheckAreas, AgainstTheImage) {
  // The edges follow from right and bottom being excluded: 590 to 601 has pixels on both sides of
  // the edge at 600 and is partly outside, while 600 to 610 has none in the image and is outside.
  // The last row shows that position and shape are judged separately: 700 to 650 is both outside
  // and inverted, in the order of the kinds.
  const struct {
    Row area;
    Found problems;
  } kRows[] = {
      {area(0,   0,   600, 400),   {}                    }, // fills it exactly
      {area(63,  358, 74,  366),   {}                    },
      {area(-2,  10,  5,   20),    {"0 1 0 0"}           },
      {area(590, 390, 601, 400),   {"0 1 0 0"}           },
      {area(10,  -1,  20,  8),     {"0 1 0 0"}           },
      {area(600, 10,  610, 20),    {"0 0 0 0"}           }, // right of the edge
      {area(-10, 10,  0,   20),    {"0 0 0 0"}           },
      {area(10,  1e7, 20,  1.2e7), {"0 0 0 0"}           },
      {area(20,  10,  10,  20),    {"0 4 0 0"}           },
      {area(10,  20,  20,  10),    {"0 4 0 0"}           },
      {area(10,  10,  10,  20),    {"0 3 0 0"}           },
      {area(10,  10,  20,  10),    {"0 3 0 0"}           },
      {area(700, 10,  650, 20),    {"0 0 0 0", "0 4 0 0"}},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.problems, found({r.area}, kImage))
        << r.area.left << "," << r.area.top << "," << r.area.right << ","
        << r.area.bottom;
  }
  // Without an image only the rectangle itself is checked.
  EXPECT_EQ(Found{}, found({area(-10, 10, 0, 20)}, std::nullopt));
  // Being inverted is a matter of the rectangle alone, so it is reported without an image, while
  // the position left of x = 0 just above is not.
  EXPECT_EQ(Found{"0 4 0 0"}, found({area(20, 10, 10, 20)}, std::nullopt));
}

TEST(CheckAreas, LinksThatLeadNowhereAndSharedLinks) {
  const std::vector<Row> areas = {
      area(0, 0, 10, 10, "b/b001.htm"),
      area(20, 0, 30, 10, "b/b%4a.htm"),
      area(40, 0, 50, 10, "b/b001.htm"),
      area(60, 0, 70, 10, "b/B001.htm"),
      area(80, 0, 90, 10, "b/b%4A.htm"),
      area(0, 20, 9, 29, "b/b%30%301.htm"),
      area(20, 20, 29, 29, "javascript:alert(1)"),
  };
  // %30 decodes to 0, so area 5 opens b/b001.htm as areas 0 and 2 do, and each of the three counts
  // two others. Areas 1 and 4 differ only in the case of the hex digits and are one page. Area 3
  // has a capital B in its path, is another page and has no problem. The outer parentheses keep
  // the macro from splitting its arguments at the commas in the braces.
  EXPECT_EQ(
      (Found{"0 6 2 2", "1 6 4 1", "2 6 0 2", "4 6 1 1", "5 6 0 2", "6 5 0 0"}),
      found(areas, kImage));
}

TEST(CheckAreas, Overlaps) {
  using Areas = std::vector<Row>;
  // Two cases traced: the tall one, 5,5 to 580,390, meets areas 0 and 1 in rows 5 to 9 and area 2
  // in rows 300 to 309, hence three others with 0 as the first. The inverted 12,12,8,8 covers 8 to
  // 12 once ordered and shares pixels 8 and 9 each way with area 0, and it is still reported as
  // inverted.
  const struct {
    const char* what;
    Areas areas;
    Found problems;
  } kRows[] = {
      {"side by side",                            apart({area(0, 0, 10, 10), area(10, 0, 20, 10)}), {}},
      {"one above the other",
       apart({area(0, 0, 10, 10), area(0, 10, 10, 20)}),
       {}                                                                                             },
      {"one pixel shared",
       apart({area(0, 0, 10, 10), area(9, 9, 20, 20)}),
       {"0 7 1 1", "1 7 0 1"}                                                                         },
      {"one inside another",
       apart({area(0, 0, 100, 100), area(40, 40, 50, 50)}),
       {"0 7 1 1", "1 7 0 1"}                                                                         },
      {"a tall one across small ones",
       apart({area(0, 0, 10, 10), area(20, 0, 30, 10), area(40, 300, 50, 310),
              area(5, 5, 580, 390)}),
       {"0 7 3 1", "1 7 3 1", "2 7 3 1", "3 7 0 3"}                                                   },
      {"two across the same bands, counted once",
       apart({area(0, 0, 10, 10), area(20, 0, 30, 10), area(40, 0, 50, 10),
              area(100, 5, 110, 40), area(105, 5, 115, 40)}),
       {"3 7 4 1", "4 7 3 1"}                                                                         },
      {"an inverted one, its corners ordered",
       apart({area(0, 0, 10, 10), area(12, 12, 8, 8)}),
       {"0 7 1 1", "1 4 0 0", "1 7 0 1"}                                                              },
      {"one with no area overlaps nothing",
       apart({area(0, 0, 10, 10), area(5, 5, 5, 8)}),
       {"1 3 0 0"}                                                                                    },
      {"only within the image",
       apart({area(-20, 0, -5, 10), area(-10, 0, 5, 10)}),
       {"0 0 0 0", "1 1 0 0"}                                                                         },
  };
  // In the last row the two rectangles share x from -10 to -5, left of the image, so no overlap is
  // reported here; the same pair without an image, below, does overlap.
  for (const auto& r : kRows) {
    EXPECT_EQ(r.problems, found(r.areas, kImage)) << r.what;
  }
  // Without an image the whole rectangles count.
  EXPECT_EQ(
      (Found{"0 7 1 1", "1 7 0 1"}),
      found(apart({area(-20, 0, -5, 10), area(-10, 0, 5, 10)}), std::nullopt));
}

TEST(CheckAreas, OverlapsInAGridOfManyAreas) {
  // 100 x 100 areas of 5 x 3 pixels, one overlapping two neighbours, one
  // tall one over a column, and piled-up copies at one place; all the rest
  // apart.
  std::vector<Row> areas;
  // Area y * 100 + x starts at 6x, 4y, which leaves one empty column and one empty row between
  // neighbours. The last one ends at 599, 399, so the whole grid lies within the 600 x 400 image.
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      areas.push_back(area(x * 6, y * 4, x * 6 + 5, y * 4 + 3));
    }
  }
  // Area 10000. It takes column 4 of area 0, the gap at 5 and column 6 of area 1, all in row 2.
  areas.push_back(area(4, 2, 7, 3));  // meets 0 and 1
  // Areas 10001 to 10003. With 5050 they are four equal rectangles, so each overlaps the three
  // others, and 5050, the lowest index, is the first other of each copy.
  for (int i = 0; i < 3; ++i) {
    areas.push_back(area(300, 200, 305, 203));  // meets 50 * 100 + 50
  }
  // Area 10004. Column 98 of the grid ends at 593, excluded, so the tall one misses it and meets
  // just the 100 areas that start at x = 594.
  areas.push_back(area(593, 0, 596, 400));  // meets the last column
  const CheckResult result = check_areas(map_of(apart(areas)), kImage, nullptr);
  std::size_t overlapping = 0;
  std::vector<std::string> some;
  for (const Problem& p : result.problems) {
    if (p.kind != ProblemKind::kOverlap) continue;
    ++overlapping;
    // The last column's areas would all read alike, so area 99 stands for them in the list and the
    // other 99 are merely counted.
    if (p.area != 99 && p.area < 10000 && p.area % 100 == 99) continue;
    some.push_back(std::to_string(p.area) + ">" + std::to_string(p.other) +
                   "/" + std::to_string(p.others));
  }
  EXPECT_EQ((Found{"0>10000/1", "1>10000/1", "99>10004/1", "5050>10001/3",
                   "10000>0/2", "10001>5050/3", "10002>5050/3", "10003>5050/3",
                   "10004>99/100"}),
            some);
  // Eight are areas 0, 1, 5050 and 10000 to 10004; the hundred are the last column, area 99
  // included.
  EXPECT_EQ(8u + 100u, overlapping);
  // Had the search given up, the counts above would be those of an unfinished search.
  EXPECT_FALSE(result.overlaps_cut_short);
}

TEST(CheckAreas, OverlapsAsAllPairsFindThem) {
  // Boxes of many sizes and places, some inverted, some past the image:
  // each area's count of overlaps and first other is what comparing every
  // pair within the image gives.
  std::vector<Row> areas;
  // A fixed seed gives the same sequence of numbers in each run, so a failure can be repeated.
  unsigned seed = 7;
  const auto next = [&seed](int below) {
    // Unsigned arithmetic wraps without undefined behaviour. The low bits of such a generator
    // repeat after few steps, so the next line drops the lowest eight.
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) % static_cast<unsigned>(below));
  };
  for (int i = 0; i < 1500; ++i) {
    const double x = next(640) - 20, y = next(440) - 20;
    // Widths run from -2 to 27 and heights from -2 to 9, with up to 297 for each 50th width and
    // 70th height; below zero the box is inverted, at zero it has no area. The compiler may call
    // next() for either argument first, so boxes can differ between builds, but the expected list
    // is worked out from the same boxes.
    areas.push_back(area(x, y, x + next(i % 50 == 0 ? 300 : 30) - 2,
                         y + next(i % 70 == 0 ? 300 : 12) - 2));
  }
  const CheckResult result = check_areas(map_of(apart(areas)), kImage, nullptr);
  // Orders the corners, then cuts the box to the image. One wholly outside comes out with left >=
  // right or top >= bottom: -20 to -5 becomes 0 to -5, which the loop below skips as empty.
  const auto inside = [](const Row& r) {
    return Row{std::max(0.0, std::min(r.left, r.right)),
               std::max(0.0, std::min(r.top, r.bottom)),
               std::min(600.0, std::max(r.left, r.right)),
               std::min(400.0, std::max(r.top, r.bottom)),
               "",
               ""};
  };
  Found want, got;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    std::size_t count = 0, first = 0;
    for (std::size_t j = 0; j < areas.size(); ++j) {
      const Row a = inside(areas[i]), b = inside(areas[j]);
      if (i == j || a.left >= a.right || a.top >= a.bottom ||
          b.left >= b.right || b.top >= b.bottom) {
        continue;
      }
      // Strict comparisons, since right and bottom are excluded: 0 to 10 and 10 to 20 give 10 < 10
      // and do not overlap.
      if (std::max(a.left, b.left) < std::min(a.right, b.right) &&
          std::max(a.top, b.top) < std::min(a.bottom, b.bottom)) {
        // j rises, so the first hit is the lowest index, as Problem::other is expected to be.
        if (count++ == 0) first = j;
      }
    }
    if (count > 0) {
      want.push_back(std::to_string(i) + ">" + std::to_string(first) + "/" +
                     std::to_string(count));
    }
  }
  for (const Problem& p : result.problems) {
    if (p.kind != ProblemKind::kOverlap) continue;
    got.push_back(std::to_string(p.area) + ">" + std::to_string(p.other) + "/" +
                  std::to_string(p.others));
  }
  // Keeps the comparison below from passing on two empty or nearly empty lists.
  EXPECT_GT(want.size(), 100u);
  EXPECT_EQ(want, got);
}

// A picture of `width` x `height` pixels of one colour, with one pixel of
// another.
web::Pixels picture(int width, int height, std::uint32_t colour, int x, int y,
                    std::uint32_t other) {
  web::Pixels pixels;
  pixels.width = width;
  pixels.height = height;
  // The image unit frees pixels with free().
  const auto count = static_cast<std::size_t>(width * height);
  // Allocated with malloc to match that free(); memory from new[] must not be released that way.
  pixels.rgba.reset(static_cast<unsigned char*>(std::malloc(4 * count)));
  for (std::size_t i = 0; i < count; ++i) {
    // Copies the number in the machine's byte order: on a little-endian one 0xFFF0F4F8 is stored
    // as F8 F4 F0 FF, with the opaque FF last, as alpha.
    std::memcpy(pixels.rgba.get() + 4 * i, &colour, 4);
  }
  // x and y must lie within the picture, as nothing here checks them before writing.
  std::memcpy(pixels.rgba.get() + 4 * (y * width + x), &other, 4);
  return pixels;
}

TEST(CheckAreas, OnBlankImage) {
  // Near-white, with one dark pixel at 15,15: the label of an area.
  const web::Pixels pixels = picture(40, 30, 0xFFF0F4F8, 15, 15, 0xFF202020);
  const std::vector<Row> areas = apart({
      area(10, 10, 20, 20),   // holds the dark pixel
      area(0, 0, 8, 8),       // blank
      area(30, 20, 20, 28),   // inverted, its corners ordered: blank
      area(35, 25, 50, 40),   // partly outside: its part inside is blank
      area(15, 15, 15, 20),   // no area: covers no pixel
      area(16, 16, 17, 17),   // beside the dark pixel, within area 0
      area(-10, -10, -5, -5)  // outside
  });
  // Areas 4 and 6 cover no pixel of the image and are not called blank, though no pixel in them
  // differs. Area 0 overlaps area 5 alone, since area 4 inside it is empty. Area 3 is judged by
  // its part within the image, 35 to 40 by 25 to 30.
  EXPECT_EQ((Found{"0 7 5 1", "1 2 0 0", "2 2 0 0", "2 4 0 0", "3 1 0 0",
                   "3 2 0 0", "4 3 0 0", "5 2 0 0", "5 7 0 1", "6 0 0 0"}),
            found(areas, web::ImageSize{40, 30}, &pixels));
  // Within the tolerance of the commonest colour, and just beyond it.
  const web::Pixels near =
      picture(40, 30, 0xFFF0F4F8, 1, 1, 0xFFF0F4F8 - (kBlankTolerance << 8));
  // The shift by 8 changes one channel only, F4 less 25, with no borrow from the next. A single
  // pixel beyond the tolerance, at 1,1, is enough for the 8 x 8 area not to be blank.
  const web::Pixels far = picture(40, 30, 0xFFF0F4F8, 1, 1,
                                  0xFFF0F4F8 - ((kBlankTolerance + 1) << 8));
  const std::vector<Row> one = {area(0, 0, 8, 8)};
  EXPECT_EQ(Found{"0 2 0 0"}, found(one, web::ImageSize{40, 30}, &near));
  EXPECT_EQ(Found{}, found(one, web::ImageSize{40, 30}, &far));
}

// The problems of a map of polygons, each "coords" with a link of its own.
Found found_in_polygons(const std::vector<const char*>& polygons,
                        std::optional<web::ImageSize> image,
                        const web::Pixels* pixels = nullptr) {
  std::string bytes;
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    // The coords go in as written, so a case can have any number of vertices, repeated ones too;
    // the numbered links keep shared links out of the results.
    bytes += std::string("<area shape=\"poly\" coords=\"") + polygons[i] +
             "\" href=\"b/b" + std::to_string(i) + ".htm\" alt=\"A\">\n";
  }
  const web::MapFile map = web::parse_map(bytes);
  EXPECT_EQ(polygons.size(), map.areas.size());
  Found out;
  for (const Problem& p : check_areas(map, image, pixels).problems) {
    out.push_back(std::to_string(p.area) + " " +
                  std::to_string(static_cast<int>(p.kind)) + " " +
                  std::to_string(p.other) + " " + std::to_string(p.others));
  }
  return out;
}

TEST(CheckAreas, Polygons) {
  using Polygons = std::vector<const char*>;
  // The halves of the square have the ten pixel centres on their diagonal in common, but on the
  // edge of both and inside neither, so they do not overlap. The triangle 0,0 10,0 0,10 ends at x
  // + y = 10, while the first centre of the small square is 8.5, 8.5, a sum of 17: the boxes meet,
  // the insides do not.
  const struct {
    const char* what;
    Polygons polygons;
    Found problems;
  } kRows[] = {
      {"a triangle",                   {"10,10,50,10,10,50"},                {}         },
      {"a vertex beyond the edge",     {"10,10,50,10,-2,50"},                {"0 1 0 0"}},
      {"all beyond",                   {"600,10,650,10,600,50"},             {"0 0 0 0"}},
      {"two vertices",                 {"1,1,5,5"},                          {"0 3 0 0"}},
      {"two distinct",                 {"1,1,5,5,1,1"},                      {"0 3 0 0"}},
      {"plots sharing an edge",
       {"0,0,10,0,10,10,0,10", "10,0,20,0,20,10,10,10"},
       {}                                                                               },
      {"halves of a square",           {"0,0,10,0,10,10", "0,0,10,10,0,10"}, {}         },
      {"boxes meeting, insides apart",
       {"0,0,10,0,0,10", "8,8,10,8,10,10,8,10"},
       {}                                                                               },
      {"overlapping squares",
       {"0,0,10,0,10,10,0,10", "5,5,15,5,15,15,5,15"},
       {"0 7 1 1", "1 7 0 1"}                                                           },
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.problems, found_in_polygons(r.polygons, kImage)) << r.what;
  }
  // A polygon and a rectangle overlap by the pixels both hold.
  const std::string mixed =
      "<area shape=\"poly\" coords=\"0,0,10,0,0,10\" href=\"b/a.htm\" "
      "alt=\"A\">\n<area coords=\"8,8,10,10\" href=\"b/b.htm\" alt=\"B\">\n"
      "<area coords=\"2,2,5,5\" href=\"b/c.htm\" alt=\"C\">\n";
  // The result holds indices, not references to areas, so the temporary map may go before the
  // result is read. Rectangle 2,2,5,5 has its farthest centre at 4.5, 4.5, a sum of 9 and within
  // the triangle's 10; rectangle 8,8,10,10 lies beyond it. That leaves one pair, reported from
  // both sides.
  const CheckResult result =
      check_areas(web::parse_map(mixed), kImage, nullptr);
  // ASSERT rather than EXPECT, as the lines below index into the list and must not run on a
  // shorter one.
  ASSERT_EQ(2u, result.problems.size());
  EXPECT_EQ(0u, result.problems[0].area);
  EXPECT_EQ(2u, result.problems[0].other);
}

TEST(CheckAreas, PolygonsOnBlankImageByThePixelsInside) {
  // The dark pixel at 15,15 lies in the box of both triangles, inside the
  // second only.
  const web::Pixels pixels = picture(40, 30, 0xFFF0F4F8, 15, 15, 0xFF202020);
  // The slanted edge of both triangles is x + y = 30 and the dark pixel's centre is 15.5, 15.5, a
  // sum of 31, so it falls to the second. The edge they share makes no overlap.
  EXPECT_EQ((Found{"0 2 0 0"}),
            found_in_polygons({"10,10,20,10,10,20", "20,20,10,20,20,10"},
                              web::ImageSize{40, 30}, &pixels));
}

TEST(ReachHint, AreasThatDoNotFitTheImage) {
  // For 1200 x 800 two thirds are 800 and 533.3, and a tenth is 120 and 80, so the limits beyond
  // the image are 1320 and 880, and -120 and -80 on the other sides. A reach of exactly 1320 or
  // 880 gives no hint yet.
  const struct {
    Row area;
    bool hint;
  } kRows[] = {
      {area(41,   30,  945,  770), false}, // two areas: both reach
      {area(41,   30,  700,  500), true }, // right edge short of 800
      {area(41,   30,  945,  500), true }, // bottom edge short of 533.3
      {area(41,   30,  945,  534), false},
      {area(41,   30,  1321, 770), true }, // beyond 1320
      {area(41,   30,  1320, 880), false},
      {area(-121, 30,  945,  770), true },
      {area(41,   -81, 945,  770), true },
  };
  for (const auto& r : kRows) {
    // The span looks into a temporary map that lives until the end of this expression; the span
    // must not be kept longer.
    EXPECT_EQ(r.hint,
              reach_hint(map_of({r.area}).areas, {1200, 800}).has_value())
        << r.area.left << "," << r.area.top << "," << r.area.right << ","
        << r.area.bottom;
  }
  // The second area is inverted and counts as 60,70 to 945,500, so the two together reach from
  // 41,30 to 945,500. The bottom, 500, is short of 533.3, which brings the hint. A missing hint
  // would compare unequal to the text.
  EXPECT_EQ(
      "hint: the areas reach x 41-945 and y 30-500 of this 1200 x 800 image; "
      "was tovriga's width or height answer for another image?",
      reach_hint(map_of({area(41, 30, 100, 100), area(945, 500, 60, 70)}).areas,
                 {1200, 800}));
  EXPECT_FALSE(reach_hint({}, {1200, 800}));
}

TEST(DescribeProblem, Texts) {
  const web::MapFile map = map_of({area(700, 0, 650, 10, "b/b1.htm", "B1"),
                                   area(0, 0, 10, 10, "b/b1.htm", "B1"),
                                   area(5, 5, 10, 10, "b/b2.htm", "B2"),
                                   area(5, 5, 5, 10, "data:x", "B3")});
  // The problems are written by hand, so the wording is tested apart from the checks. `others`
  // includes the area that is named: 3 reads as "and 2 others", 2 as "and 1 other", and 1 adds
  // nothing.
  const struct {
    Problem problem;
    const char* text;
  } kRows[] = {
      {{ProblemKind::kOutside, 0},          "outside the image (600 x 400)"    },
      {{ProblemKind::kPartlyOutside, 0},
       "partly outside the image (600 x 400)"                                  },
      {{ProblemKind::kBlank, 2},            "on blank image"                   },
      {{ProblemKind::kInverted, 0},         "inverted (right < left)"          },
      {{ProblemKind::kNoArea, 3},           "no area (right = left)"           },
      {{ProblemKind::kNotSitePage, 3},      "not a page of the site: data:x"   },
      {{ProblemKind::kSharedLink, 0, 1, 1},
       "same link b/b1.htm as line 2 (B1)"                                     },
      {{ProblemKind::kOverlap, 1, 2, 1},    "overlaps line 3 (B2)"             },
      {{ProblemKind::kOverlap, 1, 2, 3},    "overlaps line 3 (B2) and 2 others"},
      {{ProblemKind::kSharedLink, 0, 1, 2},
       "same link b/b1.htm as line 2 (B1) and 1 other"                         },
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.text, describe_problem(r.problem, map, kImage));
  }
}

}  // namespace
}  // namespace mapview
