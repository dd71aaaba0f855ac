#include "common/number_parse.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/big_number.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/reader.h"

namespace common {
namespace {

using number_parse_detail::is_digit;
using number_parse_detail::is_ignored_in_number;
using number_parse_detail::is_type_mark;
using number_parse_detail::kParseWindow;

// Exponents are saturated here while they are read: any value this far out
// already lies far beyond the range of a double either way.
constexpr int kExponentLimit = 100000;

constexpr Extended kExactPowersOfTen[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
// 10^27 = 2^27 * 5^27 and 5^27 < 2^64: every power up to here is exact in
// the 64-bit significand.
constexpr int kLargestExactPower = 27;

// `significand` (non-zero, below 2^64) rounded to nearest, ties to even, into
// the 64-bit significand of an Extended, times 2^`exponent`, for a number
// whose bits below the kept ones are `round_bit` and `sticky`.
Extended round_to_extended(std::uint64_t significand, bool round_bit,
                           bool sticky, int exponent) {
  if (round_bit && (sticky || (significand & 1u) != 0)) {
    ++significand;
    if (significand == 0) {  // carried out of 64 bits
      significand = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return std::ldexp(static_cast<Extended>(significand), exponent);
}

// `mantissa` * 10^`exponent` rounded to a 64-bit significand, exactly, for
// powers of ten that are not exact in an Extended. The result's magnitude
// lies within the range of an Extended: the caller has ruled out the rest.
Extended scale_exactly(std::uint64_t mantissa, int exponent) {
  if (exponent > 0) {
    // mantissa * 5^e * 2^e: keep the top 64 bits of the product.
    BigNumber product(mantissa);
    product.multiply_by_power_of_five(exponent);
    const int bits = product.bit_length();
    const int dropped = bits - 64;  // at least 1: 5^28 alone has 66 bits
    std::uint64_t top = 0;
    for (int i = bits - 1; i >= dropped; --i) {
      top = (top << 1) | (product.bit(i) ? 1u : 0u);
    }
    return round_to_extended(top, product.bit(dropped - 1),
                             product.any_bit_below(dropped - 1),
                             dropped + exponent);
  }
  // mantissa / (5^j * 2^j) with j = -exponent: binary long division by 5^j,
  // one quotient bit at a time, until the quotient has 64 bits. 5^j exceeds
  // every mantissa here (j > 27), so the quotient starts at 0.
  const int j = -exponent;
  BigNumber divisor(1);
  divisor.multiply_by_power_of_five(j);
  BigNumber remainder(mantissa);
  std::uint64_t quotient = 0;
  int shifts = 0;
  while ((quotient >> 63) == 0) {
    remainder.double_it();
    quotient =
        (quotient << 1) | (remainder.subtract_if_fits(divisor) ? 1u : 0u);
    ++shifts;
  }
  remainder.double_it();
  const bool round_bit = remainder.subtract_if_fits(divisor);
  return round_to_extended(quotient, round_bit, !remainder.is_zero(),
                           -shifts - j);
}

}  // namespace

namespace number_parse_detail {

double scale_decimal(std::uint64_t mantissa, int digits, int exponent,
                     bool negative) {
  Extended value;
  if (exponent >= -kLargestExactPower && exponent <= kLargestExactPower) {
    // One operation on exact operands: rounded once, to 64 bits. The result
    // lies between 1E-27 and 1E+45, far inside the double range.
    const auto whole = static_cast<Extended>(mantissa);
    value = exponent >= 0 ? whole * kExactPowersOfTen[exponent]
                          : whole / kExactPowersOfTen[-exponent];
  } else {
    // The value lies in [10^(digits + exponent - 1), 10^(digits + exponent)).
    if (digits + exponent - 1 > 308) fail(Failure::kOverflow);
    if (digits + exponent < -330) return negative ? -0.0 : 0.0;  // < 2^-1075
    value = scale_exactly(mantissa, exponent);
  }
  const auto result = static_cast<double>(value);
  if (std::isinf(result)) fail(Failure::kOverflow);
  return negative ? -result : result;
}

std::size_t take_type_mark(TextView text, std::size_t at, bool plain,
                           double value) {
  if (text[at] == '%' && !(plain && value >= -32768.0 && value <= 32767.0)) {
    fail(Failure::kTypeMismatch);
  }
  if (text[at] == '&' &&
      !(plain && value >= -2147483648.0 && value <= 2147483647.0)) {
    fail(Failure::kTypeMismatch);
  }
  return at + 1;
}

// The "&" forms, from `start`, the byte after the "&".
ParsedNumber parse_prefixed(TextView text, std::size_t start) {
  unsigned base = 8;
  if (start < text.size()) {
    const char letter = upper_byte(text[start]);
    if (letter == 'H') {
      base = 16;
      ++start;
    } else if (letter == 'O') {
      ++start;
    }
  }
  const std::size_t end = std::min(text.size(), start + kParseWindow);
  std::uint64_t value = 0;
  std::size_t i = start;
  for (; i < end; ++i) {
    const int value_of_digit = hex_value(text[i]);
    if (value_of_digit < 0) break;
    const auto digit = static_cast<unsigned>(value_of_digit);
    if (digit >= base) break;
    value = value * base + digit;
    // Digits beyond 32 bits fail rather than wrap: a silently cut value would
    // turn a mistyped number into some unrelated one.
    if (value > 0xFFFFFFFFu) fail(Failure::kOverflow);
  }
  double signed_value;
  if (value <= 0xFFFFu) {  // 16-bit two's complement
    signed_value = value >= 0x8000u ? static_cast<double>(value) - 65536.0
                                    : static_cast<double>(value);
  } else {  // 32-bit two's complement
    signed_value = value >= 0x80000000u
                       ? static_cast<double>(value) - 4294967296.0
                       : static_cast<double>(value);
  }
  if (i < end && is_type_mark(text[i])) {
    return {signed_value, take_type_mark(text, i, i > start, signed_value)};
  }
  return {signed_value, i};
}

// The exponent after the letter at `at` (E or D), when a sign or a digit
// follows it: added to `scale`, and the position after it given. `at`
// itself, with `scale` unchanged, otherwise.
std::size_t take_exponent(TextView text, std::size_t at, std::size_t end,
                          int& scale) {
  std::size_t j = at + 1;
  while (j < end && is_ignored_in_number(text[j]))
    ++j;
  if (j == end || !(text[j] == '+' || text[j] == '-' || is_digit(text[j]))) {
    return at;
  }
  const bool negative = text[j] == '-';
  if (text[j] == '+' || text[j] == '-') ++j;
  int exponent = 0;
  for (; j < end; ++j) {
    if (is_digit(text[j])) {
      exponent = std::min(kExponentLimit, exponent * 10 + (text[j] - '0'));
    } else if (!is_ignored_in_number(text[j])) {
      break;
    }
  }
  scale += negative ? -exponent : exponent;
  return j;
}

}  // namespace number_parse_detail

Real read_number_field(FileNumber number) {
  return read_number_field(input_reader(number));
}

// The failing form itself, its failure caught here: the rule stays written
// once.
std::optional<Real> parse_real_if_valid(TextView text) {
  try {
    return parse_real(text);
  } catch (const Stop&) {
    return std::nullopt;
  }
}

}  // namespace common
