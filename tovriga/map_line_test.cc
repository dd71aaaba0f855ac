/*
 * Checks the rules from a label's rectangle, through the search for its grave number, to the
 * finished map line. The larger tests walk a table and make one call a row, adding the row's name
 * or label to a failed check so that the row can be found. The rectangle tests share one
 * calibration, so their edges can be worked out by hand from a few coordinates. The line tests are
 * given a rectangle instead, so a change in the geometry does not disturb them. Expected failures
 * are caught as common's Stop or compared through failure_of.
 */
#include "tovriga/map_line.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/diagnostic.h"
#include "common/failure.h"
#include "common/test_support.h"

namespace tovriga {
namespace {

using common::Failure;
using common::Text;
using std::string_literals::operator""s;

// Origin (0, 50), 5 pixels per unit across and 2 up, an image 300 high:
// the drawing from (0, 50) to (100, 200) on a 500 x 300 image.
const Calibration kCalibration = {0, 50, 5, 2, 300, 3};

// Points that mark the ends give them directly: 2 and 6 become 2 * 5 = 10 and 6 * 5 + 2 = 32.
// Otherwise the estimated 15 units are placed by the justification: starting at 2 they end at 17,
// so the right edge is 17 * 5 + 2 = 87; ending at 20 they start at 5, which gives 25 and 102.
TEST(RectangleOf, EachJustification) {
  // Height 5 at y 60: top 268 and bottom 280 throughout. A label of four
  // characters is estimated at 0.75 * 4 * 5 = 15 units.
  const struct {
    const char* what;
    // Centred text with points 2 and 6 ends as far beyond the centre as it starts before it, at
    // 10, so its right edge is 10 * 5 + 2 = 52. With both points at 20 the estimate spans 12.5 to
    // 27.5: columns 62.5 and 137.5 are floored to 62 and 137, and the margin makes the right edge
    // 139.
    float first_x, second_x;
    // Tells a second point of this entity from one carried over. In the last row the carried 50
    // would put the right edge at 50 * 5 + 2 = 252 if this flag were ignored.
    bool own_second_x;
    short justification;
    // Multiplies the estimated length: factor 2 makes 15 units 30, so the label runs from 2 to 32
    // and its right edge is 32 * 5 + 2 = 162.
    float width_factor;
    // The UTF-8 row has five bytes but four characters; counting bytes would move its right edge
    // from 87 to 105. Its literal is in two pieces because a hex escape takes in the hex digits
    // that follow it, here the 1 and 2.
    const char* label;
    float left, right;
  } kRows[] = {
      {"both points mark the ends",      2,  6,  true,  0, 1, "B12A", 10, 32 },
      {"fit, both points",               2,  6,  true,  5, 1, "B12A", 10, 32 },
      {"right, computed start",          5,  20, true,  2, 1, "B12A", 25, 102},
      {"centred, computed start",        2,  6,  true,  1, 1, "B12A", 10, 52 },
      {"middle, computed start",         2,  6,  true,  4, 1, "B12A", 10, 52 },
      {"left without code 11",           2,  0,  false, 0, 1, "B12A", 10, 87 },
      {"left, code 11 equal to 10",      2,  2,  true,  0, 1, "B12A", 10, 87 },
      {"aligned, code 11 equal to 10",   2,  2,  true,  3, 1, "B12A", 10, 87 },
      {"second point left of the first", 2,  1,  true,  0, 1, "B12A", 10, 87 },
      {"centred, code 11 equal to 10",   20, 20, true,  1, 1, "B12A", 62, 139},
      {"centred without code 11",        20, 0,  false, 1, 1, "B12A", 62, 139},
      {"right, code 11 equal to 10",     20, 20, true,  2, 1, "B12A", 25, 102},
      {"right without code 11",          20, 0,  false, 2, 1, "B12A", 25, 102},
      {"a width factor",                 2,  0,  false, 0, 2, "B12A", 10, 162},
      {"UTF-8 counts characters",        2,  0,  false, 0, 1,
       "B\xc3\xb8"
       "12",                                                          10, 87 },
 // A second x carried over from an earlier entity is no end of this
  // label's: the estimate holds.
      {"carried second x",               2,  50, false, 0, 1, "B12A", 10, 87 },
  };
  for (const auto& r : kRows) {
    TextGroups text;
    text.label = r.label;
    text.first_x = r.first_x;
    text.second_x = r.second_x;
    // The baseline's row is 300 - floor((60 - 50) * 2) = 280. The top of the text, at y 65, is row
    // 270, and the 2 pixel margin lifts it to 268.
    text.first_y = 60;
    text.text_height = 5;
    text.own_second_x = r.own_second_x;
    text.width_factor = r.width_factor;
    text.justification = r.justification;
    const Rectangle got = rectangle_of(text, kCalibration);
    // Exact comparison is right for these reals, since the edges are whole pixel numbers.
    EXPECT_EQ(r.left, got.left) << r.what;
    EXPECT_EQ(r.right, got.right) << r.what;
    EXPECT_EQ(268, got.top) << r.what;
    EXPECT_EQ(280, got.bottom) << r.what;
  }
}

// With the anchor at y 60, bottom text has its baseline there, middle text half a height lower at
// 57.5 and top text a full height lower at 55. The bottom edges are therefore 280, 285 and 290,
// and each top edge is 12 pixels higher: 5 units at 2 pixels each, and the margin.
TEST(RectangleOf, VerticalJustification) {
  // The label 12 at y 60, height 5: its end is estimated at 0.75 * 2 * 5 =
  // 7.5 units, so centred at x 6 it spans 2.25 to 9.75. Code 21 is `y2`.
  const std::optional<float> kNone;
  const struct {
    const char* what;
    // From x 2 the label ends at 9.5, column 47.5, which is floored to 47 and becomes 49 with the
    // margin. Centred at 6, its columns 11.25 and 48.75 give 11 and 50.
    float x, x2;
    bool own_x2;
    // Without a value the anchor's y is code 20, so the top row still gets 278 and 290. A value
    // counts even without a code 11: top text at 70 has its baseline at 65, hence bottom 270 and
    // top 258.
    std::optional<float> y2;
    short code72, code73;
    Rectangle want;
  } kRows[] = {
      {"middle centre",         6, 6, true,  60,    1, 2, {11, 273, 50, 285}},
      {"top left",              2, 2, true,  60,    0, 3, {10, 278, 49, 290}},
      {"bottom left",           2, 2, true,  60,    0, 1, {10, 268, 49, 280}},
      {"baseline left",         2, 2, true,  60,    0, 0, {10, 268, 49, 280}},
      {"72 middle, 73 ignored", 6, 6, true,  60,    4, 3, {11, 273, 50, 285}},
      {"computed first point",  2, 2, true,  65,    0, 2, {10, 268, 49, 280}},
      {"first point apart",     2, 4, true,  60,    0, 2, {10, 268, 22, 280}},
      {"aligned, 73 ignored",   2, 2, true,  60,    3, 2, {10, 268, 49, 280}},
      {"fit, 73 ignored",       2, 2, true,  60,    5, 3, {10, 268, 49, 280}},
      {"no code 11, middle",    2, 0, false, kNone, 0, 2, {10, 273, 49, 285}},
      {"no code 21, top",       2, 2, true,  kNone, 0, 3, {10, 278, 49, 290}},
 // Without a code 11 of its own, its code 21 is still the anchor's y.
      {"only code 21, top",     2, 0, false, 70,    0, 3, {10, 258, 49, 270}},
  };
  for (const auto& r : kRows) {
    TextGroups text;
    text.label = "12";
    text.first_x = r.x;
    text.first_y = 60;
    text.second_x = r.x2;
    text.own_second_x = r.own_x2;
    text.second_y = r.y2;
    text.text_height = 5;
    text.justification = r.code72;
    text.vertical = r.code73;
    const Rectangle got = rectangle_of(text, kCalibration);
    EXPECT_EQ(r.want.left, got.left) << r.what;
    EXPECT_EQ(r.want.top, got.top) << r.what;
    EXPECT_EQ(r.want.right, got.right) << r.what;
    EXPECT_EQ(r.want.bottom, got.bottom) << r.what;
  }
}

// A height of 0 makes the estimated length 0 as well, so only the 2 pixel margins remain, from 10
// to 12 and from 278 to 280. Such a label still gets a rectangle and is no failure.
TEST(RectangleOf, NoHeightYetGivesTheMargins) {
  TextGroups text;
  text.label = "B12A";
  text.first_x = 2;
  text.first_y = 60;
  const Rectangle got = rectangle_of(text, kCalibration);
  EXPECT_EQ(10, got.left);
  EXPECT_EQ(12, got.right);
  EXPECT_EQ(278, got.top);
  EXPECT_EQ(280, got.bottom);
}

// 3e38 itself fits in a float, whose greatest value is about 3.4e38, but five times that as a
// column does not. The failure must come from the arithmetic, not from the input.
TEST(RectangleOf, ValuesBeyondARealOverflow) {
  TextGroups text;
  text.label = "B12A";
  text.first_x = 3e38F;
  text.text_height = 3e38F;
  EXPECT_EQ(Failure::kOverflow, common::failure_of([&] {
              (void)rectangle_of(text, kCalibration);
            }));
}

// A position that parses to 0 or less does not end the search. In "A-3" position 2 gives -3, so
// position 3 wins with 3; in "A0B" no position gives more than 0.
TEST(FindGraveNumber, FirstNumberAboveZero) {
  const struct {
    const char* label;
    // In "ROTOSYSTEM P.O. 50X90" the last point, at 15, reads as .50 and rounds to 0. The blank at
    // 16 is the next start, and from there the number is 50.
    std::optional<GraveNumber> found;
  } kRows[] = {
      {"12",                    GraveNumber{12, 1} },
      {"B12A",                  GraveNumber{12, 2} },
      {"A-3",                   GraveNumber{3, 3}  },
      {"12.7",                  GraveNumber{13, 1} },
      {"B12 NORTH",             GraveNumber{12, 2} },
 // Blanks before the number belong to the position they start at.
      {"ROTOSYSTEM P.O. 50X90", GraveNumber{50, 16}},
      {"ROW  7",                GraveNumber{7, 4}  },
      {"ROAD",                  std::nullopt       },
      {"0",                     std::nullopt       },
      {"A0B",                   std::nullopt       },
      {"",                      std::nullopt       },
      {"   ",                   std::nullopt       },
  };
  for (const auto& r : kRows) {
    const std::optional<GraveNumber> got = find_grave_number(r.label);
    // Ends the test when just one side has a number, so r.found can be dereferenced below whenever
    // got holds one.
    ASSERT_EQ(r.found.has_value(), got.has_value()) << r.label;
    if (got) {
      EXPECT_EQ(r.found->number, got->number) << r.label;
      EXPECT_EQ(r.found->position, got->position) << r.label;
    }
  }
}

// A failure must not be skipped in favour of a later start: "A-100701" fails at its minus sign,
// position 2, before the positive digits at 3 are tried.
TEST(FindGraveNumber, FailuresAtAPositionReachedFirst) {
  // What the diagnostic says of it; the 7 after 40000 is never reached.
  const struct {
    const char* label;
    Failure failure;
    // Empty for the type mismatch, since only an overflow has a number to name.
    const char* doing;
  } kRows[] = {
      {"100701",    Failure::kOverflow,
       "the grave number 100701 of label \"100701\" is above 32767"    },
      {"R 40000X7", Failure::kOverflow,
       "the grave number 40000 of label \"R 40000X7\" is above 32767"  },
      {"A-100701",  Failure::kOverflow,
       "the grave number -100701 of label \"A-100701\" is below -32768"},
 // A "%" where the search starts is a type mark without a number.
      {"ROAD %5",   Failure::kTypeMismatch, ""                         },
  };
  for (const auto& r : kRows) {
    try {
      (void)find_grave_number(r.label);
      // Records the failure without leaving the loop, so the remaining rows are still tried.
      ADD_FAILURE() << r.label << " found a number";
    } catch (const common::Stop& stop) {
      EXPECT_EQ(r.failure, stop.kind) << r.label;
      EXPECT_EQ(r.doing, common::described_doing(stop)) << r.label;
    }
  }
}

// "B12A" in area b becomes b, the prefix b, the padded 012 and the last character a. A last
// character is added only if it sorts at or after "a" once lower-cased, so "12{" keeps its brace
// while "12_" and "12" add nothing.
TEST(MapLine, IdentifierLinkAndAlt) {
  const Rectangle kRect = {10, 268, 32, 280};
  const char* const kCoords = "<area coords=\"10,268,32,280\" ";
  const struct {
    // Held as Text, not as a C string, because one label contains a NUL, at which a C string would
    // end.
    Text label;
    // The number keeps its last `digits` digits: 1234 at 3 gives 234, and at 0 no digit is left.
    // At 12 the 5 gets only the eight zeros allowed in front, nine digits in all.
    short digits;
    std::optional<Text> rest;  // after the coords; nullopt for no line
  } kRows[] = {
      {"B12A",      3,  "href=\"b/bb012a.htm\" alt=\"BB012A\">"            },
      {"12",        3,  "href=\"b/b012.htm\" alt=\"B012\">"                },
      {"12A",       3,  "href=\"b/b012a.htm\" alt=\"B012A\">"              },
 // Blanks before a number belong to its position, not the prefix;
  // blanks inside a number are ignored: 1 2 is 12.
      {"B 12",      3,  "href=\"b/bb012.htm\" alt=\"BB012\">"              },
      {"R 1 2",     3,  "href=\"b/br012.htm\" alt=\"BR012\">"              },
 // "." then 50 is 0.5, which rounds to 0; 50 comes next.
      {"P. 50",     3,  "href=\"b/bp.050.htm\" alt=\"BP.050\">"            },
 // A "%" after the number is its type mark.
      {"12%",       3,  "href=\"b/b012.htm\" alt=\"B012\">"                },
      {"A-3",       3,  "href=\"b/ba-003.htm\" alt=\"BA-003\">"            },
      {"12.7",      3,  "href=\"b/b013.htm\" alt=\"B013\">"                },
      {"B12 NORTH", 3,  "href=\"b/bb012h.htm\" alt=\"BB012H\">"            },
      {"1234",      3,  "href=\"b/b234.htm\" alt=\"B234\">"                },
      {"B12A",      0,  "href=\"b/bba.htm\" alt=\"BBA\">"                  },
      {"5",         12, "href=\"b/b000000005.htm\" alt=\"B000000005\">"    },
      {"12{",       3,  "href=\"b/b012{.htm\" alt=\"B012{\">"              },
      {"12_",       3,  "href=\"b/b012.htm\" alt=\"B012\">"                },
      {"A&B 3",     3,  "href=\"b/ba&amp;b003.htm\" alt=\"BA&amp;B003\">"  },
      {"\"#4",      3,  "href=\"b/b&quot;%23004.htm\" alt=\"B&quot;#004\">"},
      {"<>12",      3,  "href=\"b/b&lt;&gt;012.htm\" alt=\"B&lt;&gt;012\">"},
      {"R&D 12",    3,  "href=\"b/br&amp;d012.htm\" alt=\"BR&amp;D012\">"  },
      {"A?12",      3,  "href=\"b/ba%3F012.htm\" alt=\"BA?012\">"          },
      {"A\\12",     3,  "href=\"b/ba%5C012.htm\" alt=\"BA\\012\">"         },
 // Bytes 128 to 255 stay as they are, case unchanged.
      {"12\xc8",    3,  "href=\"b/b012\xc8.htm\" alt=\"B012\xc8\">"        },
 // Control bytes: encoded in the link, numbered in the alt text; a
  // NUL, which no line read gives, is the replacement character.
      {"A\0\tB 3"s, 3,
       "href=\"b/ba%00%09b003.htm\" alt=\"BA&#xFFFD;&#9;B003\">"           },
      {"A\x01X12",  3,  "href=\"b/ba%01x012.htm\" alt=\"BA&#1;X012\">"     },
      {"A\tB12",    3,  "href=\"b/ba%09b012.htm\" alt=\"BA&#9;B012\">"     },
      {"A\nB12",    3,  "href=\"b/ba%0Ab012.htm\" alt=\"BA&#10;B012\">"    },
      {"A\rB12",    3,  "href=\"b/ba%0Db012.htm\" alt=\"BA&#13;B012\">"    },
      {"A\x1bX12",  3,  "href=\"b/ba%1Bx012.htm\" alt=\"BA&#27;X012\">"    },
      {"A\x1fX12",  3,  "href=\"b/ba%1Fx012.htm\" alt=\"BA&#31;X012\">"    },
      {"A\x7fX12",  3,  "href=\"b/ba%7Fx012.htm\" alt=\"BA&#127;X012\">"   },
      {"ROAD",      3,  std::nullopt                                       },
      {"0",         3,  std::nullopt                                       },
      {"A0",        3,  std::nullopt                                       },
      {"A0B",       3,  std::nullopt                                       },
      {"",          3,  std::nullopt                                       },
  };
  for (const auto& r : kRows) {
    const std::optional<Text> got = map_line(r.label, kRect, "b", r.digits);
    if (!r.rest) {
      EXPECT_EQ(std::nullopt, got) << r.label;
    } else {
      EXPECT_EQ(Text(kCoords) + *r.rest, got.value_or("(none)")) << r.label;
    }
  }
}

// Edges are not clamped to the image: a left edge of -2 keeps its sign. A large one is written
// with an exponent, 1E+07.
TEST(MapLine, CoordinatesBelowZeroAndLarge) {
  EXPECT_EQ("<area coords=\"-2,1E+07,0,280\" href=\"b/b007.htm\" alt=\"B007\">",
            map_line("7", {-2, 1e7F, 0, 280}, "b", 3));
}

// The digits matter only once a number is found, so "ROAD" gives no line even with -1, while "7"
// fails.
TEST(MapLine, NegativeDigitsFailOnlyWithANumber) {
  EXPECT_EQ(std::nullopt, map_line("ROAD", {}, "b", -1));
  EXPECT_EQ(Failure::kIllegalFunctionCall,
            common::failure_of([] { (void)map_line("7", {}, "b", -1); }));
}

}  // namespace
}  // namespace tovriga
