// tovriga/fiducials.h: the two fiducials of a drawing, the POINT entities on
// opposite corners of the part of it that the area's image shows, and the
// calibration they give for an image of a width and height.
//
// Shared by tovriga and area-image, so that an image and its map put every
// drawing point on the same pixel and say the same of a drawing without
// exactly two fiducials.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/numbers.h"
#include "common/texts.h"
#include "tovriga/map_line.h"

namespace tovriga {

// A group's value as a number; a failure of the parse names the value,
// `the code 10 value "1E39" of a POINT entity`, and its line.
[[nodiscard]] common::Real parse_group(std::string_view code,
                                       common::TextView value,
                                       std::string_view entity,
                                       std::int64_t line);

// The POINT entities of a pass: their count, and the coordinates and the
// line (of the type name POINT) of the first eleven.
struct Fiducials {
  common::Real count = 0;
  common::Real x[11] = {};
  common::Real y[11] = {};
  std::int64_t line[11] = {};
};

// The steps of a pass over the POINT entities (tovriga/group_pairs.h,
// scan_entities): `take_group` for each pair of one, `end_entity` after
// it. Slot k holds POINT entity number k; an entity beyond slot 10 is only
// counted. A code 10 or 20 value that is no number fails as parse_group.
class FiducialSearch {
 public:
  void take_group(common::Real code, common::TextView value, std::int64_t line);
  void end_entity(std::int64_t line);

  Fiducials found;
};

// Ends the run, when there are not exactly two fiducials, as tovriga ends
// it: the line "Error, less than 2 fiducal points" (or "more than") on the
// console, every file closed, and a diagnostic naming `drawing` (as the
// host opened it) saying how many POINT entities there are and on which
// lines, "1 POINT entity (line 88)", "12 POINT entities (the first three
// on lines 12, 30 and 48)", then `note` (a lone LF) when given; exit
// status 1. Returns when there are two.
void check_fiducial_count(common::TextView drawing, const Fiducials& fiducials,
                          const std::optional<common::Text>& note);

// The calibration of two fiducials for an image of `width` by `height`
// pixels: the smaller x and y are the origin (each axis ordered on its
// own, so either diagonal will do), the scales the size over the
// distances, each stored as a real; `digits` is left 0. Fails with
// kDivisionByZero when the fiducials share their x or y (kOverflow for
// 0 / 0), the diagnostic naming `drawing` and the lines of the two POINT
// entities.
[[nodiscard]] Calibration calibration_for(common::TextView drawing,
                                          Fiducials fiducials,
                                          common::Real width,
                                          common::Real height);

}  // namespace tovriga
