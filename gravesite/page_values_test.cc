/*
 * Checks the values that pages are rendered with, from the plain size arithmetic up to whole
 * grave, area and search pages. The page tests build a small register from CSV text, take the
 * graves of three_graves(), and compare single values that at() finds by path. Items of the
 * growing lists are made only when at() reaches them, so the register, graves and map areas of a
 * test have to stay alive and unchanged for as long as its Values is read.
 */
#include "gravesite/page_values.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "gravesite/search_values.h"

namespace gravesite {
namespace {

using kainjow::mustache::data;

// The string at the dotted path `names` of `values`, "false" for false,
// "?" when there is none; an item of a list made one at a time is made.
std::string at(const Values& values, std::vector<const char*> names) {
  // Walks down one name at a time. In a list the name is a decimal index, and std::stoul throws on
  // anything else. "?" stands both for a missing value and for a path that ends on a list or an
  // object, while an empty string comes back as "" and so stays distinct from "false".
  const data* d = &values.root();
  // A deque, since d points into the item made last while further ones may be added: emplace_back
  // leaves the existing elements of a deque where they are, but a vector could move them.
  std::deque<data> made;
  for (const char* name : names) {
    if (d->is_list()) {
      const std::size_t i = std::stoul(name);
      if (i >= d->list_value().size()) return "?";
      d = &d->list_value()[i];
      // The item is looked up by the address of its place in the list, so d must point at the
      // list's own element here, not at a copy. When nothing is made, the element itself is the
      // value.
      if (std::optional<data> item = values.made(d)) {
        d = &made.emplace_back(*std::move(item));
      }
    } else {
      d = d->get(name);
    }
    if (d == nullptr) return "?";
  }
  if (d->is_false()) return "false";
  if (d->is_true()) return "true";
  return d->is_string() ? d->string_value() : "?";
}

TEST(FitInto, SmallerToFitNeverLarger) {
  // The tighter side sets the scale: 4000x1000 needs 0.16 for the width, which gives 640x160.
  // 2000x1 would come to a height of 0.32, which is raised to 1. 641x481 is scaled by 480/481, and
  // its width of 639.67 rounds up to 640.
  const struct {
    web::ImageSize size, box, out;
  } kRows[] = {
      {{640, 480},   {640, 480}, {640, 480}},
      {{320, 200},   {640, 480}, {320, 200}},
      {{1280, 960},  {640, 480}, {640, 480}},
      {{4000, 1000}, {640, 480}, {640, 160}},
      {{1000, 4000}, {640, 480}, {120, 480}},
      {{480, 640},   {360, 480}, {360, 480}},
      {{2000, 1},    {640, 480}, {640, 1}  },
      {{641, 481},   {640, 480}, {640, 480}},
  };
  for (const auto& r : kRows) {
    const web::ImageSize got = fit_into(r.size, r.box);
    EXPECT_EQ(r.out, got) << r.size.width << "x" << r.size.height << " -> "
                          << got.width << "x" << got.height;
  }
}

TEST(AsMarked, TurnedWhenTheMarkSaysOtherwise) {
  EXPECT_EQ((web::ImageSize{640, 480}), as_marked({640, 480}, true));
  EXPECT_EQ((web::ImageSize{480, 640}), as_marked({640, 480}, false));
  EXPECT_EQ((web::ImageSize{640, 480}), as_marked({480, 640}, true));
  EXPECT_EQ((web::ImageSize{480, 640}), as_marked({480, 640}, false));
  // A square has no other way to lie, so turning it changes nothing.
  EXPECT_EQ((web::ImageSize{500, 500}), as_marked({500, 500}, true));
}

Register register_of(const char* csv) {
  return read_register(csv);
}

TEST(NameColumn, NameInAnyCaseElseTheFirst) {
  // Indexes count the columns shown, and the grave column is not among them: born is 0 and NAME is
  // 1. A register with the grave column alone therefore has no name column.
  EXPECT_EQ(1u, name_column(register_of("grave,born,NAME\n")));
  EXPECT_EQ(0u, name_column(register_of("grave,born,died\n")));
  EXPECT_FALSE(name_column(register_of("grave\n")));
}

// The angle brackets are expected back unchanged in the title, so the values carry raw text and no
// HTML escaping.
const Site kSite{"Graves <of> B", "gravesite (graveground) 1.1.0"};

// The pages lie one folder, two folders and no folder below the root, so that each depth of "../"
// occurs. Only the middle grave has rows, a picture and a view; the outer two show what becomes of
// values that are missing. No grave has an area_line until a test sets one.
std::vector<Grave> three_graves() {
  std::vector<Grave> graves(3);
  graves[0].page = "b/bb001.htm";
  graves[0].alt = "BB001";
  graves[1].page = "b/deeper/bb002.htm";
  graves[1].alt = "BB002";
  // Rows count from 0 after the heading line, so these are the first and third data lines of a
  // test's CSV; the line between them belongs to another grave.
  graves[1].rows = {0, 2};
  graves[1].picture = ShownPicture{
      "pictures/bb002.jpg", {480, 640},
       false, 0
  };
  graves[1].views = {
      {"pictures/bb002m.jpg", {1280, 960}, true, 'm'}
  };
  graves[2].page = "top.htm";
  graves[2].alt = "TOP";
  return graves;
}

TEST(GraveValues, LinksFromThePagesOwnFolder) {
  const Register r =
      register_of("grave,name,born\nbb002,Ann,1901\nx,y,z\nbb002,Bo,\n");
  const std::vector<Grave> graves = three_graves();
  const AreaInfo area{
      'b', std::nullopt, {600, 400},
        3
  };
  const Values values = grave_values(kSite, area, {}, graves, 1, r);
  // The page b/deeper/bb002.htm is two folders down, hence "../../" on every link. The picture of
  // 480x640 is marked upright and is fitted into 360x480, a scale of 0.75. The view of 1280x960
  // shrinks to 160x120, while full_width keeps the 1280 of the file.
  const struct {
    std::vector<const char*> path;
    const char* value;
  } kRows[] = {
      {{"title"},                                  "Graves <of> B"            },
      {{"style_href"},                             "../../style.css"          },
      {{"index_href"},                             "../../index.html"         },
      {{"search_href"},                            "../../search.html"        },
      {{"area", "href"},                           "../../b.html"             },
      {{"area", "name"},                           "B"                        },
      {{"grave", "alt"},                           "BB002"                    },
      {{"previous", "href"},                       "../../b/bb001.htm"        },
      {{"previous", "alt"},                        "BB001"                    },
      {{"next", "href"},                           "../../top.htm"            },
      {{"entries", "0", "fields", "0", "heading"}, "name"                     },
      {{"entries", "0", "fields", "0", "value"},   "Ann"                      },
      {{"entries", "0", "fields", "1", "value"},   "1901"                     },
      {{"entries", "1", "fields", "0", "value"},   "Bo"                       },
      {{"entries", "1", "fields", "1", "value"},   ""                         },
      {{"picture", "src"},                         "../../pictures/bb002.jpg" },
      {{"picture", "width"},                       "360"                      },
      {{"picture", "height"},                      "480"                      },
      {{"picture", "letter"},                      "false"                    },
      {{"has_views"},                              "true"                     },
      {{"views", "0", "src"},                      "../../pictures/bb002m.jpg"},
      {{"views", "0", "width"},                    "160"                      },
      {{"views", "0", "height"},                   "120"                      },
      {{"views", "0", "full_width"},               "1280"                     },
      {{"views", "0", "letter"},                   "m"                        },
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(row.value, at(values, row.path)) << row.path.back();
  }
  const Values first = grave_values(kSite, area, {}, graves, 0, r);
  EXPECT_EQ("false", at(first, {"previous"}));
  // Links go up to the root and down again, even to a page below the same folder b.
  EXPECT_EQ("../b/deeper/bb002.htm", at(first, {"next", "href"}));
  EXPECT_EQ("false", at(first, {"picture"}));
  EXPECT_EQ("false", at(first, {"has_views"}));
  EXPECT_EQ("false", at(grave_values(kSite, area, {}, graves, 2, r), {"next"}));
}

TEST(AreaValues, RefusedLinksAreNoLinksAndGravesKeepMapOrder) {
  const Register r =
      register_of("grave,born,name\nbb002,1901,Ann\nx,,\nbb002,,Bo\n");
  const std::vector<Grave> graves = three_graves();
  // The second line has its left edge at 50 and its right at 40. The values put such edges in
  // order, so x is 40 and the width 10. Its empty href stands for a refused link and must come out
  // as false, not as an empty link.
  const web::MapArea kAreas[] = {
      {10, 20, 30, 40, "", "10,20,30,40", "b/bb001.htm", "BB001", 1},
      {50, 60, 40, 50, "", "50,60,40,50", "",            "EVIL",  2},
  };
  const AreaInfo area{
      'b', std::nullopt, {600, 400},
        3
  };
  const Values values = area_values(kSite, area, kAreas, graves, r);
  EXPECT_EQ("b/bb001.htm", at(values, {"areas", "0", "href"}));
  EXPECT_EQ("false", at(values, {"areas", "1", "href"}));
  EXPECT_EQ("40", at(values, {"areas", "1", "x"}));
  EXPECT_EQ("10", at(values, {"areas", "1", "width"}));
  // The area has no image, so the page draws the blank canvas.
  EXPECT_EQ("true", at(values, {"blank"}));
  EXPECT_EQ("area-b", at(values, {"map_name"}));
  EXPECT_EQ("style.css", at(values, {"style_href"}));
  EXPECT_EQ("b/deeper/bb002.htm", at(values, {"graves", "1", "href"}));
  EXPECT_EQ("Ann; Bo", at(values, {"graves", "1", "names"}));
  EXPECT_EQ("false", at(values, {"graves", "0", "names"}));
  EXPECT_EQ("3 graves", at(values, {"graves_text"}));
}

TEST(PlaceView, CentredOnTheGraveAndKeptInsideTheImage) {
  // The first grave has its centre at (710, 310); less half of 640x400 that gives (390, 110). The
  // third would start at (1135, 415) and is pushed back to 1460-640 = 820 and 620-400 = 220. A
  // canvas smaller than the box is shown whole, and an outline outside the image still gives a
  // view inside it.
  const struct {
    double left, top, right, bottom;
    web::ImageSize canvas;
    double x, y, width, height;
  } kRows[] = {
      {700,  300, 720,  320, {1460, 620}, 390, 110, 640, 400},
      {10,   10,  30,   30,  {1460, 620}, 0,   0,   640, 400},
      {1450, 610, 1460, 620, {1460, 620}, 820, 220, 640, 400},
      {100,  50,  120,  60,  {500, 300},  0,   0,   500, 300},
      {-90,  900, -80,  910, {1460, 620}, 0,   220, 640, 400},
  };
  for (const auto& r : kRows) {
    const View v = place_view(
        {r.left, r.top, r.right, r.bottom, "", "", "", "", 1}, r.canvas);
    // Exact comparison of doubles works here because the expected values are whole numbers and
    // halving the sums loses nothing.
    EXPECT_EQ(r.x, v.left) << r.left;
    EXPECT_EQ(r.y, v.top) << r.top;
    EXPECT_EQ(r.width, v.width) << r.left;
    EXPECT_EQ(r.height, v.height) << r.top;
  }
}

TEST(AreaValues, OutlinesTellRowsAndPicturesApartAndTheFirstLineIsTheTarget) {
  const Register r = register_of("grave,name\nbb002,Ann\nx,y\nbb002,Bo\n");
  std::vector<Grave> graves = three_graves();
  graves[0].area_line = 0;
  graves[1].area_line = 2;
  graves[1].identifier = "bb002";
  const web::MapArea kAreas[] = {
      {10, 20, 30, 40, "", "", "b/bb001.htm",        "BB001", 1},
      {10, 20, 30, 40, "", "", "b/deeper/bb002.htm", "BB002", 2},
      {10, 20, 30, 40, "", "", "b/deeper/bb002.htm", "BB002", 3},
  };
  const AreaInfo area{
      'b', std::nullopt, {600, 400},
        3
  };
  const Values values = area_values(kSite, area, kAreas, graves, r);
  EXPECT_EQ("no-row", at(values, {"areas", "0", "kind"}));
  EXPECT_EQ("row picture", at(values, {"areas", "1", "kind"}));
  EXPECT_EQ("Grave BB002: Ann; Bo", at(values, {"areas", "1", "label"}));
  EXPECT_EQ("Grave BB001", at(values, {"areas", "0", "label"}));
  EXPECT_EQ("false", at(values, {"areas", "1", "id"}));
  EXPECT_EQ("bb002", at(values, {"areas", "2", "id"}));
  // The points come from the four edges, clockwise from the top left; the text fields of these map
  // lines are empty.
  EXPECT_EQ("10,20 30,20 30,40 10,40", at(values, {"areas", "2", "points"}));
  EXPECT_EQ("rect", at(values, {"areas", "2", "shape"}));
  const Values grave = grave_values(kSite, area, kAreas, graves, 1, r);
  // The fragment is the id set on the area page above, so the two pages have to agree on it.
  EXPECT_EQ("../../b.html#bb002", at(grave, {"place", "href"}));
  EXPECT_EQ("0 0 600 400", at(grave, {"place", "view"}));
  EXPECT_EQ("Ann; Bo", at(grave, {"grave", "name"}));
  // Entries follow the grave's own rows, so entry 1 is row 2 of the register, not row 1.
  EXPECT_EQ("Bo", at(grave, {"register", "1", "name"}));
  EXPECT_EQ("Ann", at(grave, {"register", "0", "name"}));
  // The grave still has area_line 2 but the list of areas is empty, so the index must not be used
  // and the place is false.
  EXPECT_EQ("false",
            at(grave_values(kSite, area, {}, graves, 1, r), {"place"}));
}

TEST(SearchRowsValues, ARowPerRegisterRowOrPerGrave) {
  const Register r = register_of("grave,name\nbb002,Ann\nx,y\nbb002,Bo\n");
  const std::vector<Grave> graves = three_graves();
  const AreaInfo area{
      'b', std::nullopt, {600, 400},
        3
  };
  const Values values = search_rows_values(area, graves, r);
  // A grave gives one search row for each of its register rows, and one when it has none: 1 + 2 +
  // 1 = 4. The list has its full length before any item is made.
  EXPECT_EQ(4u, values.root().get("graves")->list_value().size());
  // A grave without a register row keeps its cells, left empty.
  EXPECT_EQ("", at(values, {"graves", "0", "cells", "0"}));
  EXPECT_EQ("Ann", at(values, {"graves", "1", "cells", "0"}));
  EXPECT_EQ("Bo", at(values, {"graves", "2", "cells", "0"}));
  EXPECT_EQ("b/deeper/bb002.htm", at(values, {"graves", "2", "href"}));
  EXPECT_EQ("B", at(values, {"graves", "3", "area"}));
}

}  // namespace
}  // namespace gravesite
