/*
 * Compares what check_areas finds, and what describe_problem says of it, with lists written by
 * hand or counted in a simpler way. Most tests go through `found`, which turns the problems into
 * strings, so that one comparison covers their order, kinds and counts. The tables and the grid of
 * 10,004 areas stay below the 20,000 at which check_areas starts a thread; the test with 30,000
 * areas goes above it.
 */
#include "mapview/map_checks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace mapview {
namespace {

// `link` and `alt` are kept as views, so the strings passed in must outlive the area. The line
// number runs on from one call to the next over the whole program, so it is not the area's index.
Area area(double left, double top, double right, double bottom,
          const char* link, const char* alt) {
  static std::size_t line = 0;
  return {left, top, right, bottom, link, alt, ++line};
}

// Each problem as "index kind other others", for whole-list comparisons.
std::vector<std::string> found(const std::vector<Area>& areas,
                               std::optional<ImageSize> image) {
  std::vector<std::string> out;
  for (const Problem& p : check_areas(areas, image).problems) {
    // The kind is printed as its enumerator's value, so reordering ProblemKind changes every
    // expected string. "2 4 0 2" reads: area 2 shares its link, first with area 0, with 2 others
    // in all. Kinds that involve no other area print 0 0.
    out.push_back(std::to_string(p.area) + " " +
                  std::to_string(static_cast<int>(p.kind)) + " " +
                  std::to_string(p.other) + " " + std::to_string(p.others));
  }
  return out;
}

using Found = std::vector<std::string>;
constexpr ImageSize kImage{600, 400};
// Kinds: 0 outside, 1 partly outside, 2 no area, 3 inverted, 4 shared link,
// 5 overlap.

TEST(CheckAreas, AgainstTheImage) {
  // Each area is checked alone, so its index is 0 and no overlap or shared link can arise. A right
  // edge of 600 is still inside and 601 is partly outside, while a left edge of 600 is wholly
  // outside. The last row is inverted, but its edges are put in order (650 to 700) before the
  // outside check, so it has both problems.
  const struct {
    Area area;
    Found problems;
  } kRows[] = {
      {area(0,   0,   600, 400,   "a", "A"), {}                    }, // fills it exactly
      {area(63,  358, 74,  366,   "a", "A"), {}                    },
      {area(-2,  10,  5,   20,    "a", "A"), {"0 1 0 0"}           },
      {area(590, 390, 601, 400,   "a", "A"), {"0 1 0 0"}           },
      {area(10,  -1,  20,  8,     "a", "A"), {"0 1 0 0"}           },
      {area(600, 10,  610, 20,    "a", "A"), {"0 0 0 0"}           }, // right of the edge
      {area(-10, 10,  0,   20,    "a", "A"), {"0 0 0 0"}           },
      {area(10,  1e7, 20,  1.2e7, "a", "A"), {"0 0 0 0"}           },
      {area(20,  10,  10,  20,    "a", "A"), {"0 3 0 0"}           },
      {area(10,  20,  20,  10,    "a", "A"), {"0 3 0 0"}           },
      {area(10,  10,  10,  20,    "a", "A"), {"0 2 0 0"}           },
      {area(10,  10,  20,  10,    "a", "A"), {"0 2 0 0"}           },
      {area(700, 10,  650, 20,    "a", "A"), {"0 0 0 0", "0 3 0 0"}},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.problems, found({r.area}, kImage))
        << r.area.left << "," << r.area.top << "," << r.area.right << ","
        << r.area.bottom;
  }
  // Without an image only the rectangle itself is checked.
  EXPECT_EQ(Found{}, found({area(-10, 10, 0, 20, "a", "A")}, std::nullopt));
  EXPECT_EQ(Found{"0 3 0 0"},
            found({area(20, 10, 10, 20, "a", "A")}, std::nullopt));
}

TEST(CheckAreas, SharedLinks) {
  const std::vector<Area> areas = {
      area(0, 0, 10, 10, "b/b001.htm", "B001"),
      area(20, 0, 30, 10, "b/b002.htm", "B002"),
      area(40, 0, 50, 10, "b/b001.htm", "B001"),
      area(60, 0, 70, 10, "b/B001.htm", "B001"),  // another page
      area(80, 0, 90, 10, "b/b001.htm", "B001"),
  };
  // Area 0 names area 2, the next with its link; areas 2 and 4 name area 0. Area 3 differs only in
  // the case of one letter and is not counted. The inner parentheses keep the macro from splitting
  // its arguments at the commas in the braces.
  EXPECT_EQ((Found{"0 4 2 2", "2 4 0 2", "4 4 0 2"}), found(areas, kImage));
}

// Enough areas for the links to fall into many buckets: every 97th area
// takes the link of an area some way before it, every 1000th of the very
// first, and the rest have links of their own; checked against a count of
// each link.
TEST(CheckAreas, SharedLinksAmongManyAreas) {
  // 30000 / 256 is 117, seven bits wide, so the links are spread over 128 buckets.
  constexpr int kCount = 30000;
  std::vector<std::string> links;
  for (int i = 0; i < kCount; ++i) {
    if (i > 0 && i % 1000 == 0) {
      links.push_back(links[0]);
    } else if (i % 97 == 96) {
      // i / 3 is less than i, so that link exists already. It may be borrowed itself: 290 takes
      // the link of 96, which took that of 32, so groups of more than two arise.
      links.push_back(links[static_cast<std::size_t>(i / 3)]);
    } else {
      links.push_back("b/bb" + std::to_string(i) + ".htm");
    }
  }
  // The areas view the strings in `links`, which must not change from here on. They are 5 x 3 on a
  // pitch of 6 x 4, so none overlap, and with no image given the rows below 400 are not outside:
  // shared links are the only problems.
  std::vector<Area> areas;
  for (int i = 0; i < kCount; ++i) {
    const double x = (i % 100) * 6;
    const double y = (i / 100) * 4;
    areas.push_back(area(x, y, x + 5, y + 3,
                         links[static_cast<std::size_t>(i)].c_str(), ""));
  }
  std::map<std::string, std::vector<std::size_t>> with_link;
  for (std::size_t i = 0; i < links.size(); ++i) {
    with_link[links[i]].push_back(i);
  }
  Found want;
  for (std::size_t i = 0; i < links.size(); ++i) {
    const std::vector<std::size_t>& all = with_link[links[i]];
    if (all.size() > 1) {
      want.push_back(std::to_string(i) + " 4 " +
                     std::to_string(all[0] == i ? all[1] : all[0]) + " " +
                     std::to_string(all.size() - 1));
    }
  }
  // Keeps the comparison from passing on a nearly empty list; the rule of 97 alone gives 309 areas
  // that share a link.
  ASSERT_GT(want.size(), 300u);
  EXPECT_EQ(want, found(areas, std::nullopt));
}

TEST(CheckAreas, Overlaps) {
  // Links differ within each row, so they add no problems. The area from 5,5 to 580,390 spans far
  // more than 16 of the grid's cells, so this row also covers the list of large areas. In the last
  // row the two rectangles share only x from -10 to -5: cut to the image, the first has nothing
  // left and the second keeps 0 to 5.
  const struct {
    const char* what;
    std::vector<Area> areas;
    Found problems;
  } kRows[] = {
      {"side by side",
       {area(0, 0, 10, 10, "a", "A"), area(10, 0, 20, 10, "b", "B")},
       {}                                          },
      {"one above the other",
       {area(0, 0, 10, 10, "a", "A"), area(0, 10, 10, 20, "b", "B")},
       {}                                          },
      {"one pixel shared",
       {area(0, 0, 10, 10, "a", "A"), area(9, 9, 20, 20, "b", "B")},
       {"0 5 1 1", "1 5 0 1"}                      },
      {"one inside another",
       {area(0, 0, 100, 100, "a", "A"), area(40, 40, 50, 50, "b", "B")},
       {"0 5 1 1", "1 5 0 1"}                      },
      {"a large one across small ones",
       {area(0, 0, 10, 10, "a", "A"), area(20, 0, 30, 10, "b", "B"),
        area(40, 0, 50, 10, "c", "C"), area(5, 5, 580, 390, "d", "D")},
       {"0 5 3 1", "1 5 3 1", "2 5 3 1", "3 5 0 3"}},
      {"an inverted one overlaps nothing",
       {area(0, 0, 10, 10, "a", "A"), area(8, 8, 2, 2, "b", "B")},
       {"1 3 0 0"}                                 },
      {"only within the image",
       {area(-20, 0, -5, 10, "a", "A"), area(-10, 0, 5, 10, "b", "B")},
       {"0 0 0 0", "1 1 0 0"}                      },
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.problems, found(r.areas, kImage)) << r.what;
  }
  // Without an image the whole rectangles count.
  EXPECT_EQ(
      (Found{"0 5 1 1", "1 5 0 1"}),
      found({area(-20, 0, -5, 10, "a", "A"), area(-10, 0, 5, 10, "b", "B")},
            std::nullopt));
}

TEST(CheckAreas, OverlapsInAGridOfManyAreas) {
  // 100 x 100 areas of 5 x 3 pixels, one overlapping two neighbours and
  // piled-up copies at one place; all the rest apart.
  std::vector<Area> areas;
  // The area in column x of row y gets index y * 100 + x.
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      areas.push_back(area(x * 6, y * 4, x * 6 + 5, y * 4 + 3, "", ""));
    }
  }
  // Index 10000: it bridges the gap from x = 5 to 6 between its two neighbours.
  areas.push_back(area(4, 2, 7, 3, "", ""));  // meets 0 and 1
  for (int i = 0; i < 3; ++i) {
    // Indexes 10001 to 10003. With cells 8 wide, x from 300 to 305 falls in two of them, so these
    // areas and 5050 meet twice; each pair must still count once, which gives 3 others and not 6.
    areas.push_back(area(300, 200, 305, 203, "", ""));  // meets 50 * 100 + 50
  }
  // Called directly, as `found` drops the flag checked at the end.
  const CheckResult result = check_areas(areas, ImageSize{600, 400});
  std::vector<std::string> overlaps;
  for (const Problem& p : result.problems) {
    if (p.kind == ProblemKind::kOverlap) {
      // Written as area>first other/number of others.
      overlaps.push_back(std::to_string(p.area) + ">" +
                         std::to_string(p.other) + "/" +
                         std::to_string(p.others));
    }
  }
  EXPECT_EQ((Found{"0>10000/1", "1>10000/1", "5050>10001/3", "10000>0/2",
                   "10001>5050/3", "10002>5050/3", "10003>5050/3"}),
            overlaps);
  EXPECT_FALSE(result.overlaps_cut_short);
}

TEST(DescribeProblem, Texts) {
  const std::vector<Area> areas = {area(700, 0, 650, 10, "b/b1.htm", "B1"),
                                   area(0, 0, 10, 10, "b/b1.htm", "B1"),
                                   area(5, 5, 10, 10, "b/b2.htm", "B2"),
                                   area(5, 5, 5, 10, "b/b3.htm", "B3")};
  // The problems are made by hand and need not be true of the areas: area 0 lies wholly outside,
  // yet one row calls it partly outside. describe_problem takes the kind as given. `others`
  // includes the area named, so 3 leaves "2 others" and 2 leaves "1 other".
  const struct {
    Problem problem;
    const char* text;
  } kRows[] = {
      {{ProblemKind::kOutside, 0},          "outside the image (600 x 400)"    },
      {{ProblemKind::kPartlyOutside, 0},
       "partly outside the image (600 x 400)"                                  },
      {{ProblemKind::kInverted, 0},         "inverted (right < left)"          },
      {{ProblemKind::kNoArea, 3},           "no area (right = left)"           },
      {{ProblemKind::kSharedLink, 0, 1, 1},
       "same link b/b1.htm as line 2 (B1)"                                     },
      {{ProblemKind::kOverlap, 1, 2, 1},    "overlaps line 3 (B2)"             },
      {{ProblemKind::kOverlap, 1, 2, 3},    "overlaps line 3 (B2) and 2 others"},
      {{ProblemKind::kSharedLink, 0, 1, 2},
       "same link b/b1.htm as line 2 (B1) and 1 other"                         },
  };
  for (const auto& r : kRows) {
    // Line numbers as in a map of just these areas.
    std::vector<Area> numbered = areas;
    // The numbers from area() depend on which tests ran before, so the expected texts could not
    // name a line without this.
    for (std::size_t i = 0; i < numbered.size(); ++i) {
      numbered[i].line = i + 1;
    }
    EXPECT_EQ(r.text, describe_problem(r.problem, numbered, kImage));
  }
}

}  // namespace
}  // namespace mapview
