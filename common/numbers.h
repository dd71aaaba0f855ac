// common/numbers.h: numbers, their texts and conversions.
//
// A real is stored in 4 bytes (IEEE single precision). Expressions on reals
// are computed with a 64-bit significand (`Extended`) and rounded to 4 bytes
// only when stored, with `store_real`. The checked operations below raise
// the failures of real arithmetic; the hardware's floating-point exceptions
// play no part.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/files.h"
#include "common/texts.h"

namespace common {

using Real = float;              // every numeric variable of the programs
using Extended = long double;    // the intermediate format of expressions
using Whole = std::int16_t;      // a whole number
using LongWhole = std::int32_t;  // a long whole number

static_assert(std::numeric_limits<Real>::is_iec559 &&
                  std::numeric_limits<Real>::digits == 24,
              "a real is IEEE single precision");
static_assert(std::numeric_limits<Extended>::digits == 64,
              "expressions need the 80-bit format with a 64-bit significand; "
              "this compiler's long double is something else");

// ---- The number parse -------------------------------------------------------

// The value of the number at the start of `text` and how many bytes of
// `text` the parse took: the leading blanks, tabs and LFs, the number with
// the bytes ignored inside it up to the byte where it ends, and its type
// mark ("#", "!", "%" or "&") when one was consumed. What follows `length`
// is what a caller may still look at (a typed answer allows only blanks).
struct ParsedNumber {
  double value;
  std::size_t length;
};

// Decimal numbers (sign, digits with one point, exponent E or D; blanks,
// tabs, LF and CR ignored inside; 18 significant digits; at most 255 bytes
// looked at) and "&H" hexadecimal or "&O"/"&" octal ones (16-bit, else
// 32-bit two's complement). Text that is not a number gives 0.
// Fails with kOverflow beyond the range of a double or for "&" digits that
// do not fit in 32 bits, and with kTypeMismatch for a "%" or "&" mark that
// the number does not satisfy (digits with at most a sign, "&" numbers
// included, within 16 or 32 bits).
[[nodiscard]] ParsedNumber parse_number_prefix(TextView text);

// The value alone of `parse_number_prefix`.
[[nodiscard]] double parse_number(TextView text);

// The bytes the parse skips before a number: blank, tab and LF.
[[nodiscard]] bool is_skipped_before_number(char byte);

// False for a byte that, standing first after the skipped bytes, makes the
// parse give 0 without any failure: one that can neither begin a number (a
// digit, a sign, the point, "&", an exponent letter E or D, a CR, which is
// ignored inside a number) nor be a type mark ("#", "!", "%"). A search for
// a number in a text passes such positions over without parsing.
[[nodiscard]] bool may_begin_number(char byte);

// ---- Real arithmetic --------------------------------------------------------

// `value` rounded to nearest into a real. Fails with kOverflow when it lies
// beyond the largest real or is not a number.
[[nodiscard]] Real store_real(Extended value);

// The same for a double, such as a parse gives: the same result and the
// same failure as for the double widened, without the trip of the value
// through the 80-bit format, which cost a tenth of a run of peldra2.
[[nodiscard]] Real store_real(double value);

// Checked arithmetic at full precision. `divide` fails with kDivisionByZero
// for a non-zero value divided by 0 and with kOverflow for 0 / 0; each fails
// with kOverflow for a result too large or not a number.
[[nodiscard]] Extended add(Extended a, Extended b);
[[nodiscard]] Extended subtract(Extended a, Extended b);
[[nodiscard]] Extended multiply(Extended a, Extended b);
[[nodiscard]] Extended divide(Extended a, Extended b);

// The largest whole value not greater than `value`, with no range limit.
[[nodiscard]] Extended floor_real(Extended value);

// `value` rounded to the nearest whole number, ties to even. Fails with
// kOverflow outside -32768 to 32767 (to_whole) or the 32-bit range (to_long).
[[nodiscard]] Whole to_whole(Extended value);
[[nodiscard]] LongWhole to_long(Extended value);

// ---- The numeric field read -------------------------------------------------

// The next numeric field of file `number` (see `read_field`), parsed and
// stored into a real. An empty field or one without a number gives 0.
// Fails with kInputPastEnd when nothing is left, kOverflow beyond the range
// of a real, and the failures of the parse.
[[nodiscard]] Real read_number_field(FileNumber number);

// ---- Number texts -----------------------------------------------------------

// A sign place (blank, or "-" below 0) and the digits: 0 gives " 0", -12
// gives "-12".
[[nodiscard]] Text whole_number_text(Whole value);

// A sign place and at most 7 significant digits, in the plain form (" 1200",
// " 1.5", " .05") or the exponent form (" 1E+07", "-1.5E-08").
[[nodiscard]] Text number_text(Real value);

}  // namespace common
