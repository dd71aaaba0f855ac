// tovriga/map_line.h: the map line of one grave label and the rules it is
// built from: where the label's rectangle lies in the image's pixels, which
// number in the label is the grave number, and how the line is written.
//
// Pure functions of their arguments: no file, console or state. A failure
// of the number rules (kOverflow, kTypeMismatch, kIllegalFunctionCall) ends
// the run through common's `fail`, as it would in the middle of the map.
#pragma once
#include <optional>
#include <span>

#include "common/numbers.h"
#include "common/texts.h"

namespace tovriga {

// How drawing units become pixels: the column of x is
// floor((x - origin_x) * scale_x), the row of y is
// image_height - floor((y - origin_y) * scale_y). `digits` is the width the
// grave numbers are padded to.
struct Calibration {
  common::Real origin_x = 0;
  common::Real origin_y = 0;
  common::Real scale_x = 0;
  common::Real scale_y = 0;
  common::Real image_height = 0;
  common::Whole digits = 0;
};

// A TEXT entity's groups as they stand at its end: the label and the four
// values a later entity without them carries over (codes 1, 10, 11, 20 and
// 40), and the facts that belong to this entity alone.
struct TextGroups {
  common::Text label;
  common::Real first_x = 0;      // code 10, the insertion point
  common::Real second_x = 0;     // code 11, the second alignment point
  common::Real first_y = 0;      // code 20, the baseline
  common::Real text_height = 0;  // code 40
  bool own_second_x = false;     // the entity has a code-11 group of its own
  std::optional<common::Real> second_y;  // its code 21, the second point's y
  common::Real width_factor = 1;         // its code 41, or 1
  common::Whole justification = 0;       // its code 72, or 0 (left)
  common::Whole vertical = 0;  // its code 73, or 0 (baseline): 1 bottom,
                               // 2 middle, 3 top
};

// A rectangle in pixels, each edge a whole number held as a real.
struct Rectangle {
  common::Real left = 0;
  common::Real top = 0;
  common::Real right = 0;
  common::Real bottom = 0;
};

// The pixel column of `x`, floor((x - origin_x) * scale_x), and the pixel
// row of `y`, image_height - floor((y - origin_y) * scale_y), the products
// taken at full precision. Fail with kOverflow for a value beyond the range
// of the arithmetic.
[[nodiscard]] common::Extended pixel_column(common::Real x,
                                            const Calibration& calibration);
[[nodiscard]] common::Extended pixel_row(common::Real y,
                                         const Calibration& calibration);

// The rectangle that covers the label in the image, 2 pixels beyond its
// right end and above its top. Its ends come from the two alignment points
// where they mark the label's start and end (the right end mirrored for
// centred text, whose code 10 is the computed start and code 11 the
// centre); otherwise the label's length is estimated from its height and
// placed by its justification. Its bottom is the baseline, code 20, except
// for text justified to its bottom, middle or top (code 73 with code 72 at
// most 2, or code 72 middle) whose first point is its anchor (no code 11,
// or code 11 and 21 equal to 10 and 20): that text is placed by the
// anchor's y (code 21, else 20). Fails with kOverflow when a value leaves
// the range of a real.
[[nodiscard]] Rectangle rectangle_of(const TextGroups& text,
                                     const Calibration& calibration);

// The grave number of a label and its position (from 1): the first position
// from which the rest of the label parses to a whole number above 0.
// nullopt when there is none. A parse or conversion failure at a position
// reached first (kOverflow for 100701, kTypeMismatch for a "%") ends the run;
// for kOverflow the diagnostic line names the number and the label.
struct GraveNumber {
  common::Whole number = 0;
  common::Whole position = 0;
};
[[nodiscard]] std::optional<GraveNumber> find_grave_number(
    common::TextView label);

// The map line of a label with rectangle `rectangle` in area `area`,
// without its line end, or nullopt when the label holds no grave number:
// <area coords="L,T,R,B" href="AREA/ID.htm" alt="ID IN UPPER CASE">. The
// identifier is the area and the part of the label before the number,
// lower-cased, the number padded with zeros to `digits` (at most eight in
// front), and the label's last character, lower-cased, when it sorts at or
// after "a". In href and alt & < > and the double quote are written as
// references, in href also the bytes 0 to 31, 127, # % ? and \ as %XX, in
// alt the bytes 1 to 31 and 127 as decimal references (&#9;).
// Fails with kIllegalFunctionCall for `digits` below 0 or texts beyond
// 32767 bytes.
[[nodiscard]] std::optional<common::Text> map_line(common::TextView label,
                                                   const Rectangle& rectangle,
                                                   common::TextView area,
                                                   common::Whole digits);

// The parts of that line: the attributes after the coordinates, from the
// closing quote of coords to the end, `" href="..." alt="...">` (nullopt
// when the label holds no grave number; fails as map_line fails), and the
// line of a rectangle or of a polygon with them. A polygon's `coords` are
// its vertices' columns and rows in turn, x1, y1, x2, y2, ...:
// <area shape="poly" coords="x1,y1,x2,y2,..." href=... alt=...>.
[[nodiscard]] std::optional<common::Text> link_attributes(
    common::TextView label, common::TextView area, common::Whole digits);
[[nodiscard]] common::Text rectangle_line(const Rectangle& rectangle,
                                          common::TextView attributes);
[[nodiscard]] common::Text polygon_line(std::span<const common::Real> coords,
                                        common::TextView attributes);

}  // namespace tovriga
