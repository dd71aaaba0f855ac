#include "common/numbers.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "common/failure.h"

namespace common {
namespace {

Extended checked(Extended result) {
  if (!std::isfinite(result)) fail(Failure::kOverflow);
  return result;
}

// The nearest whole number to `value`, ties to even, by our own steps
// (nearbyint would follow whatever rounding mode the process happens to
// have), when it lies in [lowest, highest]; kOverflow otherwise and for
// a NaN. floorl and fmodl cost more than all the rest of a conversion, and
// so does the x87's own conversion to an integer, which switches its control
// word: the whole part is taken from the value rounded to a double, which
// leaves it less than 1 away, and the rest is exact at 64 bits.
std::int64_t round_whole(Extended value, std::int64_t lowest,
                         std::int64_t highest) {
  // Far beyond both ranges; also false for a NaN.
  if (!(value > -0x1p62L && value < 0x1p62L)) fail(Failure::kOverflow);
  auto whole = static_cast<std::int64_t>(static_cast<double>(value));
  const Extended fraction = value - static_cast<Extended>(whole);
  const bool odd = (whole & 1) != 0;
  if (fraction > 0.5L || (fraction == 0.5L && odd)) {
    ++whole;
  } else if (fraction < -0.5L || (fraction == -0.5L && odd)) {
    --whole;
  }
  if (whole < lowest || whole > highest) fail(Failure::kOverflow);
  return whole;
}

}  // namespace

void numbers_detail::fail_to_store() {
  fail(Failure::kOverflow);
}

Extended add(Extended a, Extended b) {
  return checked(a + b);
}

Extended subtract(Extended a, Extended b) {
  return checked(a - b);
}

Extended multiply(Extended a, Extended b) {
  return checked(a * b);
}

Extended divide(Extended a, Extended b) {
  if (b == 0)
    fail(a == 0 || std::isnan(a) ? Failure::kOverflow
                                 : Failure::kDivisionByZero);
  return checked(a / b);
}

Extended floor_real(Extended value) {
  return std::floor(value);
}

Whole to_whole(Extended value) {
  return static_cast<Whole>(round_whole(value, -32768, 32767));
}

LongWhole to_long(Extended value) {
  return static_cast<LongWhole>(
      round_whole(value, -2147483648LL, 2147483647LL));
}

std::optional<Whole> whole_if_valid(Extended value) {
  try {
    return to_whole(value);
  } catch (const Stop&) {
    return std::nullopt;
  }
}

}  // namespace common
