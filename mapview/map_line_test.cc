/*
 * Runs tables of map file text through parse_area_line, unescape_attribute and cut_line and
 * compares the results with literal expectations. Accepted area lines are checked value by value,
 * and lines of nearly the same form must be refused. A small helper drives the line cutter in a
 * loop, as a caller walking a whole file would, so the offsets it returns are tested together with
 * its lines. The tables hold plain C strings, which end at their first zero byte, so a case with a
 * zero inside needs a std::string.
 */
#include "mapview/map_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mapview {
namespace {

// The last row holds a byte above 127 in both values and a tab in the alt text. The tab is allowed
// only there: the same byte in a link is refused, as the next test shows.
TEST(ParseAreaLine, AreaLinesAsTovrigaWritesThem) {
  const struct {
    const char* line;
    double left, top, right, bottom;
    const char* href;
    const char* alt;
  } kRows[] = {
      {R"(<area coords="63,358,74,366" href="b/bb001.htm" alt="BB001">)",                             63,
       358,                                                                                                    74, 366,   "b/bb001.htm",                 "BB001"                  },
      {R"(<area coords="-2,-1,0,7" href="b/b012.htm" alt="B012">)",                                   -2,  -1, 0,
       7,                                                                                                                 "b/b012.htm",                  "B012"                   },
      {R"(<area coords="1E+07,-1.234568E+07,12,9.5E+07" href="x" alt="">)",                           1e7,
       -12345680,                                                                                              12, 9.5e7, "x",                           ""                       },
      {R"(<area coords="1,2,3,4" href="b/b&amp;%23%3F%25%5C%0D.htm" alt="A&amp;B &lt;&gt; &quot;">)",
       1,                                                                                                  2,  3,  4,     "b/b&amp;%23%3F%25%5C%0D.htm", "A&amp;B &lt;&gt; &quot;"},
      {"<area coords=\"1,2,3,4\" href=\"b/\xa3.htm\" alt=\"\xa3\t\">",                                1,   2,  3,
       4,                                                                                                                 "b/\xa3.htm",                  "\xa3\t"                 },
  };
  for (const auto& r : kRows) {
    const std::optional<AreaLine> area = parse_area_line(r.line);
    // An assertion and not an expectation, because the lines below dereference the result.
    ASSERT_TRUE(area) << r.line;
    // Exact comparison holds for the exponent rows too: -1.234568E+07 is the whole number
    // -12345680, which a double stores without rounding.
    EXPECT_EQ(r.left, area->left) << r.line;
    EXPECT_EQ(r.top, area->top) << r.line;
    EXPECT_EQ(r.right, area->right) << r.line;
    EXPECT_EQ(r.bottom, area->bottom) << r.line;
    EXPECT_EQ(r.href, area->href) << r.line;
    EXPECT_EQ(r.alt, area->alt) << r.line;
  }
  EXPECT_EQ("63,358,74,366",
            parse_area_line(R"(<area coords="63,358,74,366" href="b" alt="B">)")
                ->coords);
}

// Some rows sit just past a limit of the number forms: 12E+07 has two digits before the exponent,
// 1E+007 has three digits in it, and 1234567890123456789 has 19 digits where 18 are allowed.
TEST(ParseAreaLine, OtherLinesAreNotAreas) {
  const char* const kLines[] = {
      "",
      "<area coords=\">",  // the opening and the closing overlap
      "<area coords=\"\">",
      "<map name=\"b\">",
      R"(<area coords="1,2,3,4" href="b" alt="B"> )",
      R"( <area coords="1,2,3,4" href="b" alt="B">)",
      R"(<AREA coords="1,2,3,4" href="b" alt="B">)",
      R"(<area coords="1,2,3" href="b" alt="B">)",
      R"(<area coords="1,2,3,4,5" href="b" alt="B">)",
      R"(<area coords="1,2,,4" href="b" alt="B">)",
      R"(<area coords="1.5,2,3,4" href="b" alt="B">)",
      R"(<area coords="+1,2,3,4" href="b" alt="B">)",
      R"(<area coords="1 ,2,3,4" href="b" alt="B">)",
      R"(<area coords="12E+07,2,3,4" href="b" alt="B">)",
      R"(<area coords="1E7,2,3,4" href="b" alt="B">)",
      R"(<area coords="1E+007,2,3,4" href="b" alt="B">)",
      R"(<area coords="1234567890123456789,2,3,4" href="b" alt="B">)",
      R"(<area coords="1,2,3,4" alt="B" href="b">)",
      R"(<area coords="1,2,3,4" href="b" alt="B" title="x">)",
      R"(<area coords="1,2,3,4" href="b" alt="A"B">)",
      R"(<area coords="1,2,3,4" href="b" alt="A<B">)",
      R"(<area coords="1,2,3,4" href="b" alt="A&B">)",
      R"(<area coords="1,2,3,4" href="b" alt="&nbsp;">)",
      R"(<area coords="1,2,3,4" href="b#top" alt="B">)",
      R"(<area coords="1,2,3,4" href="b?x" alt="B">)",
      R"(<area coords="1,2,3,4" href="b\c" alt="B">)",
      R"(<area coords="1,2,3,4" href="b%2" alt="B">)",
      R"(<area coords="1,2,3,4" href="b%G0" alt="B">)",
      "<area coords=\"1,2,3,4\" href=\"b\tc\" alt=\"B\">",
      "<area coords=\"1,2,3,4\" href=\"b\" alt=\"B\0\">",
  };
  for (const char* line : kLines) {
    EXPECT_FALSE(parse_area_line(line)) << line;
  }
  using std::string_literals::operator""s;
  // The s suffix keeps the zero byte and the closing after it, so it is the zero in the alt value
  // that refuses this line. As a C string the text would end at the B, without a closing.
  EXPECT_FALSE(
      parse_area_line("<area coords=\"1,2,3,4\" href=\"b\" alt=\"B\0\">"s));
}

// Each reference is replaced in a single pass and the output is not scanned again, so &amp;lt;
// gives the text &lt; and not a bare <.
TEST(UnescapeAttribute, TheFourReferences) {
  const struct {
    const char* in;
    const char* out;
  } kRows[] = {
      {"BB001",               "BB001"       },
      {"A&amp;B",             "A&B"         },
      {"&lt;&gt;&quot;&amp;", "<>\"&"       },
      {"&amp;lt;",            "&lt;"        },
      {"b/%23%25.htm",        "b/%23%25.htm"},
      {"&",                   "&"           },
      {"a&b",                 "a&b"         },
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.out, unescape_attribute(r.in)) << r.in;
  }
}

std::vector<std::string> lines_of(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t next = 0;
  while (const std::optional<CutLine> cut = cut_line(bytes, next)) {
    // Each cut must move forward, even over an empty line, since the loop resumes at this offset.
    EXPECT_GT(cut->next, next);
    lines.emplace_back(cut->line);
    next = cut->next;
  }
  return lines;
}

// At most one CR goes with its LF, so a CR CR LF leaves one CR in the line. In CR LF LF the first
// cut ends at offset 2 and the second at 3, the size, which gives two empty lines and no third.
TEST(CutLine, CrLfAndLfEndLines) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* bytes;
    Lines lines;
  } kRows[] = {
      {"",           {}             },
      {"a\r\nb\r\n", {"a", "b"}     },
      {"a\nb\n",     {"a", "b"}     },
      {"a\r\nb\nc",  {"a", "b", "c"}},
      {"\r\n\n",     {"", ""}       },
      {"a\rb\r\n",   {"a\rb"}       }, // a CR alone is a byte of the line
      {"a\r",        {"a\r"}        },
      {"a\r\r\n",    {"a\r"}        },
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.lines, lines_of(r.bytes)) << r.bytes;
  }
}

}  // namespace
}  // namespace mapview
