/*
 * Collects the POINT entities of a drawing, insists on exactly two and turns them into the origin
 * and scales that carry drawing units to pixels. FiducialSearch fills one slot pair by pair and
 * moves on when the entity ends. check_fiducial_count has to come before calibration_for, which
 * reads slots 0 and 1 without looking at the count.
 */
#include "tovriga/fiducials.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "common/console.h"
#include "common/diagnostic.h"
#include "common/files.h"
#include "common/number_parse.h"

namespace tovriga {

using namespace common;

namespace {

constexpr std::string_view kOfPoint = " of a POINT entity";

// "12, 30 and 48": the first `count` of `lines`, at most three.
Text line_list(const std::int64_t* lines, std::size_t count) {
  Text list;
  for (std::size_t i = 0; i < count; ++i) {
    // With a count of 3, i = 1 puts a comma before the second number and i = 2, the last, puts
    // "and" before the third.
    if (i > 0) list += i + 1 < count ? ", " : " and ";
    list += std::to_string(lines[i]);
  }
  return list;
}

}  // namespace

Real parse_group(std::string_view code, TextView value, std::string_view entity,
                 std::int64_t line) {
  // Has to stay in scope during the parse, so that a failure there is reported with the value and
  // its line.
  const Doing doing(code, value, entity, line);
  return parse_real(value);
}

void FiducialSearch::take_group(Real code, TextView value, std::int64_t line) {
  // The count is also the slot of the entity being read, since end_entity raises it only
  // afterwards: the first POINT fills slot 0. From the twelfth on, values are neither stored nor
  // parsed.
  const Whole slot = to_whole(widen(found.count));
  if (slot > 10) return;
  if (code == 10) {
    found.x[slot] = parse_group("the code 10 value", value, kOfPoint, line);
  } else if (code == 20) {
    found.y[slot] = parse_group("the code 20 value", value, kOfPoint, line);
  }
}

void FiducialSearch::end_entity(std::int64_t line) {
  // The same bound as in take_group keeps the line inside the array, while the count below goes on
  // rising, so the diagnostic can give the full number.
  if (found.count <= 10) {
    found.line[static_cast<std::size_t>(found.count)] = line;
  }
  found.count = store_real(add(widen(found.count), 1));
}

void check_fiducial_count(TextView drawing, const Fiducials& fiducials,
                          const std::optional<Text>& note) {
  if (fiducials.count == 2) return;
  print_line(fiducials.count < 2 ? "Error, less than 2 fiducal points"
                                 : "Error, more than 2 fiducal points");
  close_all();
  const auto count = static_cast<std::size_t>(fiducials.count);
  Text found;
  if (count == 0) {
    found = "no POINT entity";
  } else if (count == 1) {
    found = "1 POINT entity (line " + line_list(fiducials.line, 1) + ")";
  } else {
    // Capping the list at three also keeps it within the eleven stored lines: 12 entities read
    // slots 0 to 2.
    found = std::to_string(count) + " POINT entities (" +
            (count > 3 ? "the first three on lines " : "lines ") +
            line_list(fiducials.line, std::min<std::size_t>(count, 3)) + ")";
  }
  add_diagnostic(Text(drawing) + ": " + found +
                 "; the map needs exactly 2, on opposite corners of the "
                 "image");
  if (note) add_diagnostic(*note);
  end_program(1);
}

Calibration calibration_for(TextView drawing, Fiducials fiducials, Real width,
                            Real height) {
  // For a failure of a division: which one, and the lines of the two
  // POINT entities in the order of the file.
  const Text lines = " (lines " + line_list(fiducials.line, 2) + ")";
  // Each axis is ordered on its own, so either diagonal will do.
  if (fiducials.x[0] > fiducials.x[1])
    std::swap(fiducials.x[0], fiducials.x[1]);
  // Fiducials at (10, 50) and (110, 0) become x 10 to 110 and y 0 to 50, so neither distance below
  // is negative.
  if (fiducials.y[0] > fiducials.y[1])
    std::swap(fiducials.y[0], fiducials.y[1]);
  Calibration calibration;
  calibration.image_height = height;
  // Equal fiducial x (or y) divides by zero here; 0 / 0 fails with
  // "Overflow" instead.
  calibration.origin_x = fiducials.x[0];
  {
    const Doing doing(
        "the x scale, the image width over the x distance of the fiducials", {},
        lines, 0, drawing);
    // A width of 800 over x 10 to 110 gives 8 pixels for each drawing unit.
    calibration.scale_x = store_real(divide(
        widen(width), subtract(widen(fiducials.x[1]), widen(fiducials.x[0]))));
  }
  calibration.origin_y = fiducials.y[0];
  {
    const Doing doing(
        "the y scale, the image height over the y distance of the fiducials",
        {}, lines, 0, drawing);
    calibration.scale_y = store_real(
        divide(widen(calibration.image_height),
               subtract(widen(fiducials.y[1]), widen(fiducials.y[0]))));
  }
  return calibration;
}

}  // namespace tovriga
