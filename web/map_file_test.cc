/*
 * Checks how map text becomes areas and counts, first from bytes in memory, then through a file
 * descriptor. Single lines also go through parse_map: parse_area_line wraps one line as a whole
 * map and reports its first area or nothing, so line rules and map rules test the same entry
 * point. Inputs are built by line_of and area_line or written out where the exact bytes matter.
 * The file tests go through a fixture that opens and closes the descriptor, and they take
 * parse_map's result on the same bytes as the expected one.
 */
#include "web/map_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/test_support.h"

namespace web {
namespace {

// The values go in as they are, with nothing escaped, so a caller passes the escaped form
// ("A&lt;B") and can also build lines that break the rules.
std::string line_of(std::string_view coords, std::string_view href,
                    std::string_view alt) {
  return "<area coords=\"" + std::string(coords) + "\" href=\"" +
         std::string(href) + "\" alt=\"" + std::string(alt) + "\">";
}

// The area of a map of the one line `line`, with its values as text;
// nothing when it is no area line.
struct Area {
  MapArea area;
  std::string line, href, alt;
};
// Only the first area is looked at, so `line` must hold no line end. The result owns copies of its
// strings, because the parsed map is gone when this returns.
std::optional<Area> parse_area_line(const std::string& line) {
  const MapFile map = parse_map(line);
  if (map.areas.empty()) return std::nullopt;
  const MapArea& a = map.areas[0];
  return Area{a, a.line, a.href, a.alt};
}

TEST(ParseAreaLine, Coordinates) {
  const struct {
    const char* coords;
    // The values can be compared exactly: whole numbers of this size fit a double without
    // rounding, so -1.234568E+07 is -12345680. The last row has its left edge (1E+07) beyond its
    // right one (12), which pins that edges are kept as written and not sorted.
    double left, top, right, bottom;
  } kRows[] = {
      {"63,358,74,366",                  63,  358,       74, 366  },
      {"-2,-1,0,7",                      -2,  -1,        0,  7    },
      {"1E+07,-1.234568E+07,12,9.5E+07", 1e7, -12345680, 12, 9.5e7},
  };
  for (const auto& r : kRows) {
    const std::string line = line_of(r.coords, "b/b1.htm", "B1");
    const std::optional<Area> area = parse_area_line(line);
    // Stops the test here when there is no area, since the lines below dereference the optional.
    ASSERT_TRUE(area) << line;
    EXPECT_EQ(r.left, area->area.left) << line;
    EXPECT_EQ(r.top, area->area.top) << line;
    EXPECT_EQ(r.right, area->area.right) << line;
    EXPECT_EQ(r.bottom, area->area.bottom) << line;
    EXPECT_EQ(line, area->line);
  }
}

TEST(ParseAreaLine, PolygonsAndTheirBoxes) {
  const std::string line =
      R"(<area shape="poly" coords="60,370,81,-2,1E+07,325" href="b/b1.htm" )"
      R"(alt="B1">)";
  const std::optional<Area> area = parse_area_line(line);
  ASSERT_TRUE(area);
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((std::vector<double>{60, 370, 81, -2, 1e7, 325}),
            polygon_of(area->area));
  EXPECT_TRUE(is_polygon(area->area));
  // The vertices are (60,370), (81,-2) and (1E+07,325). The least X and the greatest Y come from
  // the first, the least Y from the second and the greatest X from the third, so a box taken from
  // any one vertex would fail.
  EXPECT_EQ(60, area->area.left);
  EXPECT_EQ(-2, area->area.top);
  EXPECT_EQ(1e7, area->area.right);
  EXPECT_EQ(370, area->area.bottom);
  EXPECT_EQ("60,370,81,-2,1E+07,325", area->area.coords);
  EXPECT_EQ("b/b1.htm", area->href);
  // A rectangle keeps no vertices.
  const MapArea rectangle = parse_area_line(line_of("1,2,3,4", "b", "B"))->area;
  EXPECT_FALSE(is_polygon(rectangle));
  EXPECT_TRUE(polygon_of(rectangle).empty());
}

TEST(ParseAreaLine, ValuesUnescaped) {
  // References are resolved once: "&amp;lt;" gives "&lt;" and not "<". In a link %23 and %1B stay
  // as they are. The last row shows that a tab or escape byte standing raw in an alt is accepted,
  // though a raw tab in a link is refused in OtherLinesAreNotAreas.
  const struct {
    const char* href;
    const char* alt;
    const char* link;  // the href unescaped
    const char* text;  // the alt unescaped
  } kRows[] = {
      {"b/bb001.htm",  "BB001",                   "b/bb001.htm",  "BB001"        },
      {"b&amp;%23",    "A&amp;B &lt;&gt; &quot;", "b&%23",        "A&B <> \""    },
      {"b/b.htm",      "&amp;lt;",                "b/b.htm",      "&lt;"         },
      {"b/ba%1Bx.htm", "BA&#27;X&#9;&#127;",      "b/ba%1Bx.htm", "BA\x1bX\t\x7f"},
      {"b/\xa3.htm",   "\xa3\t\x1b",              "b/\xa3.htm",   "\xa3\t\x1b"   },
  };
  for (const auto& r : kRows) {
    const std::optional<Area> area =
        parse_area_line(line_of("1,2,3,4", r.href, r.alt));
    ASSERT_TRUE(area) << r.href;
    EXPECT_EQ(r.link, area->href);
    EXPECT_EQ(r.text, area->alt);
  }
}

// Unescaped values are kept after their line in the one text of the map:
// each area's spans still give its own bytes.
TEST(ParseMap, ValuesOfEachAreaInTheOneText) {
  // The first line's values get shorter when unescaped, a line that is no area follows, and the
  // line ends differ (LF, LF, CR LF, none), so a position carried over wrongly from one line shows
  // in a later area.
  const std::string lines[] = {line_of("1,2,3,4", "b&amp;c", "A&lt;B"), "<map>",
                               line_of("5,6,7,8", "b/d.htm", "D"),
                               line_of("9,9,9,9", "b/e.htm", "E&#9;")};
  const MapFile map = parse_map(lines[0] + "\n" + lines[1] + "\n" + lines[2] +
                                "\r\n" + lines[3]);
  const struct {
    const std::string& line;
    const char* href;
    const char* alt;
  } kRows[] = {
      {lines[0], "b&c",     "A<B"},
      {lines[2], "b/d.htm", "D"  },
      {lines[3], "b/e.htm", "E\t"},
  };
  ASSERT_EQ(3u, map.areas.size());
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(kRows[i].line, map.areas[i].line);
    EXPECT_EQ(kRows[i].href, map.areas[i].href);
    EXPECT_EQ(kRows[i].alt, map.areas[i].alt);
  }
}

TEST(ParseAreaLine, OtherLinesAreNotAreas) {
  using std::string_literals::operator""s;
  // The last line needs the s suffix: without it the string would end at the NUL byte and be
  // refused for being cut short, not for the byte itself. Near misses stand beside the accepted
  // forms, such as 1E+007 against 1E+07, and &#65; for a byte that needs no reference.
  const std::string kLines[] = {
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
      R"(<area coords="1,2,3,4" href="b" alt="&#65;">)",
      R"(<area coords="1,2,3,4" href="b" alt="&#0;">)",
      R"(<area coords="1,2,3,4" href="b" alt="&#27">)",
      R"(<area coords="1,2,3,4" href="b" alt="&#x1B;">)",
      R"(<area coords="1,2,3,4" href="b&#27;" alt="B">)",
      R"(<area coords="1,2,3,4" href="b#top" alt="B">)",
      R"(<area shape="poly" coords="1,2,3" href="b" alt="B">)",
      R"(<area shape="poly" coords="" href="b" alt="B">)",
      R"(<area shape="poly" coords="1,2,,4" href="b" alt="B">)",
      R"(<area shape="rect" coords="1,2,3,4" href="b" alt="B">)",
      R"(<area coords="1,2,3,4" shape="poly" href="b" alt="B">)",
      R"(<area coords="1,2,3,4" href="b?x" alt="B">)",
      R"(<area coords="1,2,3,4" href="b\c" alt="B">)",
      R"(<area coords="1,2,3,4" href="b%2" alt="B">)",
      R"(<area coords="1,2,3,4" href="b%G0" alt="B">)",
      "<area coords=\"1,2,3,4\" href=\"b\tc\" alt=\"B\">",
      "<area coords=\"1,2,3,4\" href=\"b\" alt=\"B\0\">"s,
  };
  for (const std::string& line : kLines) {
    EXPECT_FALSE(parse_area_line(line)) << line;
  }
}

// The number goes into the left edge, the link and the alt, so an alt of "B3" tells which line an
// area came from.
std::string area_line(int n) {
  return "<area coords=\"" + std::to_string(n) + ",0,9,9\" href=\"b/b" +
         std::to_string(n) + ".htm\" alt=\"B" + std::to_string(n) + "\">";
}

// Each area as "number:alt", and the numbers of the other lines.
std::vector<std::string> areas_of(const MapFile& map) {
  // Only areas go into the result; the tests compare map.others separately.
  std::vector<std::string> out;
  for (const MapArea& a : map.areas) {
    out.push_back(std::to_string(a.number) + ":" + a.alt);
  }
  return out;
}

TEST(ParseMap, LineEndsAndLineNumbers) {
  using Found = std::vector<std::string>;
  using Numbers = std::vector<std::size_t>;
  const struct {
    std::string bytes;
    Found areas;
    std::size_t lines;
    Numbers others;
  } kRows[] = {
      {"",                                                {},               0, {}       },
      {area_line(1) + "\r\n" + area_line(2) + "\r\n",     {"1:B1", "2:B2"}, 2, {}       },
      {area_line(1) + "\n\n" + area_line(3),              {"1:B1", "3:B3"}, 3, {2}      },
 // a CR alone is a byte of its line, so neither is an area line
      {area_line(1) + "\r" + area_line(2) + "\r\n",       {},               1, {1}      },
      {area_line(1) + "\r",                               {},               1, {1}      },
      {"<map>\r\n" + area_line(2) + "\r\n</map>\r\n\r\n",
       {"2:B2"},
       4,                                                                      {1, 3, 4}},
  };
  for (const auto& r : kRows) {
    const MapFile map = parse_map(r.bytes);
    EXPECT_EQ(r.areas, areas_of(map)) << r.bytes;
    EXPECT_EQ(r.lines, map.line_count) << r.bytes;
    EXPECT_EQ(r.others, map.others) << r.bytes;
    // Holds because these rows have fewer other lines than kListedOthers; beyond that the list
    // stops and the count goes on.
    EXPECT_EQ(r.others.size(), map.other_count) << r.bytes;
  }
  const MapFile seven = parse_map(area_line(7) + "\r\n");
  EXPECT_EQ(area_line(7), seven.areas[0].line);
}

TEST(ParseMap, ListsTheFirstOtherLinesAndCountsTheRest) {
  const MapFile map = parse_map(std::string(250, '\n') + area_line(1));
  EXPECT_EQ(250u, map.other_count);
  ASSERT_EQ(kListedOthers, map.others.size());
  EXPECT_EQ(1u, map.others.front());
  EXPECT_EQ(kListedOthers, map.others.back());
  EXPECT_EQ(std::vector<std::string>{"251:B1"}, areas_of(map));
}

class ReadMapFile : public testing::Test {
 protected:
  std::optional<MapFile> read(const std::string& path,
                              std::uint64_t limit = kMaxMapBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    // An ASSERT cannot stand here, as it returns nothing and this function returns a value.
    EXPECT_GE(fd, 0) << path;
    std::optional<MapFile> map = read_map_file(fd, why_, limit);
    ::close(fd);
    return map;
  }
  common::TempFolder folder_;
  std::string why_;
};

// Lines across the blocks of the read, and a line too long to be kept.
TEST_F(ReadMapFile, ReadsAsTheBytesParse) {
  std::string bytes;
  for (int i = 1; i <= 3000; ++i) {
    // Odd lines end in CR LF and even ones in LF, so both kinds are met throughout the read.
    bytes += area_line(i) + (i % 2 ? "\r\n" : "\n");
  }
  bytes += std::string(3 << 20, 'x') + "\r\n" + area_line(1);
  common::put_bytes(folder_ / "map.txt", bytes);
  const std::optional<MapFile> map = read(folder_ / "map.txt");
  ASSERT_TRUE(map) << why_;
  const MapFile want = parse_map(bytes);
  EXPECT_EQ(areas_of(want), areas_of(*map));
  EXPECT_EQ(want.others, map->others);
  // Fixed numbers as well as parse_map's own, so a mistake that both ways of parsing share would
  // still show.
  EXPECT_EQ((std::vector<std::size_t>{3001}), map->others);
  EXPECT_EQ(3002u, map->line_count);
}

TEST_F(ReadMapFile, Refusals) {
  EXPECT_FALSE(read("/dev/zero", 1 << 20));
  EXPECT_EQ("larger than 1 MiB, or never ends: not a map file", why_);
  // The file has exactly 2 MiB: refused under a limit of 1 MiB, accepted under one of 2 MiB, so a
  // file as large as the limit still passes.
  common::put_bytes(folder_ / "map.txt", std::string(2 << 20, '\n'));
  EXPECT_FALSE(read(folder_ / "map.txt", 1 << 20));
  EXPECT_TRUE(read(folder_ / "map.txt", 2 << 20));
  // A folder can be opened for reading, so the refusal comes from the read itself and carries the
  // system's text.
  EXPECT_FALSE(read(folder_.path()));
  EXPECT_EQ("Is a directory", why_);
}

}  // namespace
}  // namespace web
