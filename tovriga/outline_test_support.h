// tovriga/outline_test_support.h: what the tests of the plot outlines
// share: a calibration of one pixel a drawing unit, and square outlines.
#pragma once
#include <cstdint>

#include "tovriga/map_line.h"
#include "tovriga/outline.h"

namespace tovriga::testing {

// A calibration of one pixel a drawing unit, y down from 100.
inline Calibration unit_pixels() {
  Calibration c;
  c.scale_x = 1;
  c.scale_y = 1;
  c.image_height = 100;
  return c;
}

// The square with its corner at (x, y) and sides `side` long, read at
// `line`.
inline Outline square(double x, double y, double side, std::int64_t line) {
  return {
      {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}},
      line
  };
}

}  // namespace tovriga::testing
