// common/number_text.h: the texts of numbers, and the decimal digits every
// text of a number in the library is written with.
#pragma once
#include <cstdint>

#include "common/numbers.h"
#include "common/texts.h"

namespace common {

// Writes the decimal digits of `value` from `out` on, no leading zeros,
// "0" for 0: at most 20 bytes. Gives the end of what it wrote.
char* write_digits(char* out, std::uint64_t value);

// The same digits appended to `out`.
void append_digits(Text& out, std::uint64_t value);

// A sign place (blank, or "-" below 0) and the digits: 0 gives " 0", -12
// gives "-12".
[[nodiscard]] Text whole_number_text(Whole value);

// A sign place and at most 7 significant digits, in the plain form (" 1200",
// " 1.5", " .05") or the exponent form (" 1E+07", "-1.5E-08").
[[nodiscard]] Text number_text(Real value);

}  // namespace common
