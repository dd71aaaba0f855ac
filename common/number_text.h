// common/number_text.h: the texts of numbers. Their decimal digits are
// written by write_digits (common/texts.h).
#pragma once
#include <cstdint>

#include "common/numbers.h"
#include "common/texts.h"

namespace common {

// A sign place (blank, or "-" below 0) and the digits: 0 gives " 0", -12
// gives "-12".
[[nodiscard]] Text whole_number_text(Whole value);

// A sign place and at most 7 significant digits, in the plain form (" 1200",
// " 1.5", " .05") or the exponent form (" 1E+07", "-1.5E-08").
[[nodiscard]] Text number_text(Real value);

}  // namespace common
