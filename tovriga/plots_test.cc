#include "tovriga/plots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/reader.h"
#include "tovriga/outline_test_support.h"

namespace tovriga {
namespace {

using drawing::signed_area;

using common::Text;

// Drawing bytes, CR LF lines: each pair a code line and a value line.
Text pair(int code, const Text& value) {
  return "  " + std::to_string(code) + "\r\n" + value + "\r\n";
}

struct Vertex {
  double x, y, bulge = 0;
};

Text number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

Text lwpolyline(const std::vector<Vertex>& vertices, int flags,
                const Text& layer = "GRAVES") {
  Text out = pair(0, "LWPOLYLINE") + pair(8, layer) +
             pair(90, std::to_string(vertices.size())) +
             pair(70, std::to_string(flags));
  for (const Vertex& v : vertices) {
    out += pair(10, number(v.x)) + pair(20, number(v.y));
    if (v.bulge != 0) out += pair(42, number(v.bulge));
  }
  return out;
}

Text polyline(const std::vector<Vertex>& vertices, int flags) {
  Text out = pair(0, "POLYLINE") + pair(8, "GRAVES") + pair(66, "1") +
             pair(70, std::to_string(flags));
  for (const Vertex& v : vertices) {
    out += pair(0, "VERTEX") + pair(8, "GRAVES") + pair(10, number(v.x)) +
           pair(20, number(v.y));
  }
  return out + pair(0, "SEQEND");
}

Text line(double x1, double y1, double x2, double y2) {
  return pair(0, "LINE") + pair(8, "GRAVES") + pair(10, number(x1)) +
         pair(20, number(y1)) + pair(11, number(x2)) + pair(21, number(y2));
}

// The four lines of the box from (x, y) to (x + w, y + h).
Text box_lines(double x, double y, double w, double h) {
  return line(x, y, x + w, y) + line(x + w, y, x + w, y + h) +
         line(x + w, y + h, x, y + h) + line(x, y + h, x, y);
}

Outlines outlines_of(const Text& entities, const Text& layer = "") {
  const Text bytes = entities + pair(0, "EOF");
  common::ByteReader reader(bytes);
  return read_outlines(reader, layer);
}

const std::vector<Vertex> kSquare = {
    {0, 0},
    {4, 0},
    {4, 4},
    {0, 4}
};

TEST(ReadOutlines, ClosedPolylinesOfBothKinds) {
  std::vector<Vertex> returning = kSquare;
  returning.push_back({0, 0});
  const Text circle = lwpolyline(
      {
          {0, 0, 1},
          {2, 0, 1}
  },
      1);
  // A quarter circle at one corner: 9 pieces.
  const Text rounded = lwpolyline(
      {
          {0, 0},
          {4, 0, std::tan(std::atan(1.0) / 2)},
          {5, 1 },
          {0, 1}
  },
      1);
  const Text straight_two = lwpolyline(
      {
          {0, 0},
          {2, 0}
  },
      1);
  const Text three_lines =
      line(0, 0, 4, 0) + line(4, 0, 4, 4) + line(4, 4, 0, 4);
  const Text square = lwpolyline(kSquare, 1);
  const Text by_last = lwpolyline(returning, 0);
  const Text open = lwpolyline(kSquare, 0);
  const Text heavy = polyline(kSquare, 1);
  const Text heavy_by_last = polyline(returning, 0);
  const Text mesh = polyline(kSquare, 65);
  const Text four_lines = box_lines(0, 0, 4, 4);
  const struct {
    const char* what;
    const Text* entities;
    const char* layer;
    std::size_t outlines;
    std::size_t points;  // of the first
    std::size_t notes;
  } kRows[] = {
      {"by flag",         &square,        "",       1, 4,  0},
      {"by last vertex",  &by_last,       "",       1, 4,  0},
      {"open",            &open,          "",       0, 0,  0},
      {"POLYLINE",        &heavy,         "",       1, 4,  0},
      {"POLYLINE last",   &heavy_by_last, "",       1, 4,  0},
      {"polyface mesh",   &mesh,          "",       0, 0,  0},
      {"circle",          &circle,        "",       1, 36, 0},
      {"rounded corner",  &rounded,       "",       1, 12, 0},
      {"two vertices",    &straight_two,  "",       0, 0,  1},
      {"layer, any case", &square,        "graves", 1, 4,  0},
      {"other layer",     &square,        "PATHS",  0, 0,  0},
      {"four LINEs",      &four_lines,    "",       1, 4,  0},
      {"three LINEs",     &three_lines,   "",       0, 0,  0},
  };
  for (const auto& r : kRows) {
    const Outlines found = outlines_of(*r.entities, r.layer);
    ASSERT_EQ(r.outlines, found.outlines.size()) << r.what;
    if (r.outlines > 0) {
      EXPECT_EQ(r.points, found.outlines[0].points.size()) << r.what;
      EXPECT_EQ(2, found.outlines[0].line) << r.what;  // its type name
    }
    EXPECT_EQ(r.notes, found.notes.size()) << r.what;
  }
}

TEST(ReadOutlines, AValueThatIsNoNumberIsANoteAtItsLine) {
  const Text bad = pair(0, "LWPOLYLINE") + pair(8, "GRAVES") + pair(70, "1") +
                   pair(10, "0") + pair(20, "0") + pair(10, "4") +
                   pair(20, "1E99") + pair(10, "4") + pair(20, "4");
  const Outlines found = outlines_of(bad + line(0, 0, 1, 0) + pair(0, "LINE") +
                                     pair(10, "%") + lwpolyline(kSquare, 1));
  ASSERT_EQ(1u, found.outlines.size());  // the good one after them
  ASSERT_EQ(2u, found.notes.size());
  EXPECT_EQ(14, found.notes[0].line);
  EXPECT_EQ(
      "the code 20 value \"1E99\" of a LWPOLYLINE is no number; the outline "
      "is passed over",
      found.notes[0].text);
  EXPECT_EQ(34, found.notes[1].line);
}

TEST(LineLoops, TheSmallestLoopAroundEachPoint) {
  // Two boxes sharing an edge, written as plot boxes are: four lines each,
  // the shared edge twice and once backwards.
  const Outlines pair_of_boxes =
      outlines_of(box_lines(0, 0, 2, 2) + box_lines(2, 0, 2, 2));
  ASSERT_EQ(2u, pair_of_boxes.outlines.size());
  for (const Outline& loop : pair_of_boxes.outlines) {
    EXPECT_EQ(4, signed_area(loop.points));
  }
  // A loop's line is that of its first LINE in the drawing: the second
  // box's is the first box's right edge, which it shares.
  EXPECT_EQ(2, pair_of_boxes.outlines[0].line);
  EXPECT_EQ(14, pair_of_boxes.outlines[1].line);

  // A box cut in two by a line across it, ending on the ends of its
  // edges; a line hanging from its corner into the right half, one lying
  // free, and a box standing in the left half, touching nothing.
  const Outlines cut =
      outlines_of(line(0, 0, 5, 0) + line(5, 0, 10, 0) + line(10, 0, 10, 4) +
                  line(10, 4, 5, 4) + line(5, 4, 0, 4) + line(0, 4, 0, 0) +
                  line(5, 0, 5, 4) + line(5, 4, 7, 2) + line(6, 1, 8, 1) +
                  box_lines(1, 1, 2, 2));
  ASSERT_EQ(3u, cut.outlines.size());
  std::vector<double> areas;
  for (const Outline& loop : cut.outlines) {
    areas.push_back(signed_area(loop.points));
  }
  std::sort(areas.begin(), areas.end());
  // The inner box, the right half, and the left half around the inner box.
  EXPECT_EQ((std::vector<double>{4, 20, 20}), areas);
}

using testing::square;
using testing::unit_pixels;

TEST(PlotMap, AnOutlineOfTwoGraveLabelsGoesToNeither) {
  PlotMap map(
      PlotIndex({square(0, 0, 10, 5), square(20, 0, 10, 9)}, unit_pixels()));
  // Rectangles (pixels, y down) whose centres lie in the first square, in
  // the second, in the second again, and in none.
  const Rectangle in_first = {2, 92, 6, 96};
  const Rectangle in_second = {22, 92, 26, 96};
  const Rectangle outside = {50, 10, 60, 20};
  map.take("12", in_first, "b", 3);
  map.take("ROAD", in_second, "b", 3);  // no grave: no line, not counted
  map.take("13", outside, "b", 3);
  map.take("14", in_second, "b", 3);
  map.take("15A", in_second, "b", 3);
  std::vector<Text> lines;
  const std::vector<PlotNote> notes =
      map.write([&lines](common::TextView l) { lines.emplace_back(l); });
  EXPECT_EQ(
      (std::vector<Text>{
          "<area shape=\"poly\" coords=\"0,100,10,100,10,90,0,90\" "
          "href=\"b/b012.htm\" alt=\"B012\">",
          "<area coords=\"50,10,60,20\" href=\"b/b013.htm\" alt=\"B013\">",
          "<area coords=\"22,92,26,96\" href=\"b/b014.htm\" alt=\"B014\">",
          "<area coords=\"22,92,26,96\" href=\"b/b015a.htm\" alt=\"B015A\">",
      }),
      lines);
  ASSERT_EQ(1u, notes.size());
  EXPECT_EQ(9, notes[0].line);
  EXPECT_EQ(
      "the outline holds 2 grave labels, \"14\" and \"15A\"; each keeps its "
      "rectangle",
      notes[0].text);
}

}  // namespace
}  // namespace tovriga
