// common/numbers.h: the number types, real arithmetic and the conversions
// of reals.
//
// A real is stored in 4 bytes (IEEE single precision). Expressions on reals
// are computed with a 64-bit significand (`Extended`) and rounded to 4 bytes
// only when stored, with `store_real`. The checked operations below raise
// the failures of real arithmetic; the hardware's floating-point exceptions
// play no part. The number parse is common/number_parse.h, the texts of
// numbers common/number_text.h.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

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

// A real in the intermediate format, exactly: where an expression on reals
// begins.
[[nodiscard]] inline Extended widen(Real value) {
  return static_cast<Extended>(value);
}

// `value` rounded to nearest into a real. Fails with kOverflow when it lies
// beyond the largest real or is not a number. A double, such as a parse
// gives, widens to an Extended exactly, so it is stored the same way.
[[nodiscard]] inline Real store_real(Extended value);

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

namespace numbers_detail {
[[noreturn]] void fail_to_store();
}  // namespace numbers_detail

// Inline: a loop over fields or values stores a number at each step.
inline Real store_real(Extended value) {
  const auto stored = static_cast<Real>(value);
  // One test for a NaN (which stays one) and for a value beyond the
  // largest real (which becomes an infinity).
  if (!(std::fabs(stored) <= std::numeric_limits<Real>::max())) {
    numbers_detail::fail_to_store();
  }
  return stored;
}

// to_whole of `value`, or nullopt where it would fail (outside -32768 to
// 32767 once rounded, or not a number): for values a program reads only to
// do better than it must, where a bad one is taken as missing.
[[nodiscard]] std::optional<Whole> whole_if_valid(Extended value);

}  // namespace common
