#include "common/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "common/failure.h"
#include "common/files.h"

namespace common {
namespace {

// ---- A small unsigned big integer -------------------------------------------
//
// Fixed storage, so neither the parse nor the number text allocates. 48 words
// hold 1536 bits: the largest number needed is about 5^350 (810 bits) for the
// parse and m * 5^149 (370 bits) for the text of a real.
class BigNumber {
 public:
  explicit BigNumber(std::uint64_t value) {
    while (value != 0) {
      words_[size_++] = static_cast<std::uint32_t>(value);
      value >>= 32;
    }
  }

  bool is_zero() const {
    return size_ == 0;
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t product = std::uint64_t{words_[i]} * factor + carry;
      words_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) words_[size_++] = static_cast<std::uint32_t>(carry);
  }

  void multiply_by_power_of_five(int exponent) {
    constexpr std::uint32_t kFiveTo13 = 1220703125;  // the largest in 32 bits
    for (; exponent >= 13; exponent -= 13)
      multiply(kFiveTo13);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent)
      rest *= 5;
    multiply(rest);
  }

  void multiply_by_power_of_two(int exponent) {
    for (; exponent >= 31; exponent -= 31)
      multiply(std::uint32_t{1} << 31);
    multiply(std::uint32_t{1} << exponent);
  }

  // Divides in place and gives the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t part = (remainder << 32) | words_[i];
      words_[i] = static_cast<std::uint32_t>(part / divisor);
      remainder = part % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(remainder);
  }

  void double_it() {
    std::uint32_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint32_t next = words_[i] >> 31;
      words_[i] = (words_[i] << 1) | carry;
      carry = next;
    }
    if (carry != 0) words_[size_++] = carry;
  }

  // Subtracts `other` when it is not larger; tells whether it did.
  bool subtract_if_fits(const BigNumber& other) {
    if (compare(other) < 0) return false;
    std::int64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      std::int64_t part = std::int64_t{words_[i]} - borrow -
                          (i < other.size_ ? std::int64_t{other.words_[i]} : 0);
      borrow = part < 0 ? 1 : 0;
      if (part < 0) part += std::int64_t{1} << 32;
      words_[i] = static_cast<std::uint32_t>(part);
    }
    trim();
    return true;
  }

  int bit_length() const {
    if (size_ == 0) return 0;
    int bits = 32 * (size_ - 1);
    for (std::uint32_t top = words_[size_ - 1]; top != 0; top >>= 1)
      ++bits;
    return bits;
  }

  bool bit(int index) const {
    return ((words_[index / 32] >> (index % 32)) & 1u) != 0;
  }

  // True when any bit below `index` is set.
  bool any_bit_below(int index) const {
    for (int i = 0; i < index; ++i) {
      if (bit(i)) return true;
    }
    return false;
  }

 private:
  int compare(const BigNumber& other) const {
    if (size_ != other.size_) return size_ < other.size_ ? -1 : 1;
    for (int i = size_ - 1; i >= 0; --i) {
      if (words_[i] != other.words_[i]) {
        return words_[i] < other.words_[i] ? -1 : 1;
      }
    }
    return 0;
  }

  void trim() {
    while (size_ > 0 && words_[size_ - 1] == 0)
      --size_;
  }

  std::uint32_t words_[48] = {};
  int size_ = 0;
};

// ---- The number parse -------------------------------------------------------

constexpr std::size_t kParseWindow = 255;  // bytes looked at from the number
constexpr int kSignificantDigits = 18;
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

bool is_ignored_in_number(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

bool is_digit(char byte) {
  return byte >= '0' && byte <= '9';
}

char upper(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A')
                                    : byte;
}

bool is_type_mark(char byte) {
  return byte == '#' || byte == '!' || byte == '%' || byte == '&';
}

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

// `mantissa` (non-zero, below 10^18) * 10^`exponent` for an exponent of -27
// to 27, computed with a 64-bit significand and rounded to double.
double scale_by_exact_power(std::uint64_t mantissa, int exponent,
                            bool negative) {
  if (exponent == 0) {
    // Whole numbers, the common case: exact in 64 bits, rounded once.
    const auto result = static_cast<double>(mantissa);
    return negative ? -result : result;
  }
  // One operation on exact operands: rounded once, to 64 bits. The result
  // lies between 1E-27 and 1E+45, far inside the double range.
  const Extended whole = static_cast<Extended>(mantissa);
  const Extended value = exponent >= 0 ? whole * kExactPowersOfTen[exponent]
                                       : whole / kExactPowersOfTen[-exponent];
  const auto result = static_cast<double>(value);
  return negative ? -result : result;
}

// `mantissa` (non-zero, of `digits` digits, at most 18) * 10^`exponent`,
// computed with a 64-bit significand and rounded to double. Fails with
// kOverflow beyond the largest double.
double scale_decimal(std::uint64_t mantissa, int digits, int exponent,
                     bool negative) {
  if (exponent >= -kLargestExactPower && exponent <= kLargestExactPower) {
    return scale_by_exact_power(mantissa, exponent, negative);
  }
  // The value lies in [10^(digits + exponent - 1), 10^(digits + exponent)).
  if (digits + exponent - 1 > 308) fail(Failure::kOverflow);
  if (digits + exponent < -330) return negative ? -0.0 : 0.0;  // < 2^-1075
  const double result = static_cast<double>(scale_exactly(mantissa, exponent));
  if (std::isinf(result)) fail(Failure::kOverflow);
  return negative ? -result : result;
}

// The "&" forms, from `start`, the byte after the "&". The value and the
// end of the number; `digits` tells whether any digit of the base was read.
struct PrefixedNumber {
  double value;
  std::size_t end;
  std::size_t window_end;
  bool digits;
};

PrefixedNumber parse_prefixed(TextView text, std::size_t start) {
  unsigned base = 8;
  if (start < text.size()) {
    const char letter = upper(text[start]);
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
    const char byte = upper(text[i]);
    unsigned digit;
    if (is_digit(byte)) {
      digit = static_cast<unsigned>(byte - '0');
    } else if (base == 16 && byte >= 'A' && byte <= 'F') {
      digit = static_cast<unsigned>(byte - 'A' + 10);
    } else {
      break;
    }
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
  return {signed_value, i, end, i > start};
}

// The type mark at `at`, if any, consumed and checked. `plain` tells a
// number written as digits with at most a sign; "&" numbers with a digit
// count as such.
std::size_t take_type_mark(TextView text, std::size_t at, std::size_t end,
                           bool plain, double value) {
  if (at >= end || !is_type_mark(text[at])) return at;
  if (text[at] == '%' && !(plain && value >= -32768.0 && value <= 32767.0)) {
    fail(Failure::kTypeMismatch);
  }
  if (text[at] == '&' &&
      !(plain && value >= -2147483648.0 && value <= 2147483647.0)) {
    fail(Failure::kTypeMismatch);
  }
  return at + 1;
}

// ---- Number texts -----------------------------------------------------------

// Appends the decimal digits of `value` (no leading zeros, "0" for 0).
char* append_digits(char* out, std::uint64_t value) {
  char reversed[20];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0)
    *out++ = reversed[--count];
  return out;
}

constexpr std::uint64_t kTenTo16 = 10000000000000000u;

// The significant digits of a non-zero finite real as D * 10^exponent: the
// exact value to 16 digits, half up at the 17th, then to 7, half up at the
// 8th, trailing zeros dropped after each.
struct Digits {
  std::uint32_t digits;
  int exponent;
};

struct Digits16 {
  std::uint64_t digits;
  int exponent;
};

// The value of a non-zero finite real to 16 digits, half up at the 17th,
// as D * 10^exponent with D of 16 digits.
Digits16 first_16_digits(Real value) {
  // Whole values below 2^53 have at most 16 digits, all exact in 64 bits:
  // the coordinates of a map line are such, and the expansion through a
  // big number took most of the time of their number texts.
  const Real magnitude = std::fabs(value);
  if (magnitude < 0x1p53f) {
    const auto whole = static_cast<std::uint64_t>(magnitude);
    if (static_cast<Real>(whole) == magnitude) {
      int count = 1;
      for (std::uint64_t rest = whole / 10; rest != 0; rest /= 10)
        ++count;
      std::uint64_t first16 = whole;
      for (int i = count; i < 16; ++i)
        first16 *= 10;
      return {first16, count - 16};
    }
  }

  int binary_exponent;
  const Real fraction = std::frexp(std::fabs(value), &binary_exponent);
  // The value is significand * 2^binary_exponent, the significand whole.
  auto significand = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  binary_exponent -= 24;
  // Drop the zero bits at the bottom: the exponent then stays at -149 or
  // above, so the expansion has at most 112 digits.
  while ((significand & 1u) == 0 && binary_exponent < 0) {
    significand >>= 1;
    ++binary_exponent;
  }

  // The exact value is `whole` * 10^exponent.
  BigNumber whole(significand);
  int exponent = 0;
  if (binary_exponent >= 0) {
    whole.multiply_by_power_of_two(binary_exponent);
  } else {
    // m * 2^-k = m * 5^k * 10^-k
    whole.multiply_by_power_of_five(-binary_exponent);
    exponent = binary_exponent;
  }

  // All its digits, least significant first (m * 5^149 has 113 at most).
  char digits[128];
  int count = 0;
  while (!whole.is_zero()) {
    std::uint32_t part = whole.divide(1000000000u);
    for (int i = 0; i < 9; ++i) {
      digits[count++] = static_cast<char>(part % 10);
      part /= 10;
    }
  }
  while (digits[count - 1] == 0)
    --count;

  // The first 16 digits, zeros appended when there are fewer, and the 17th.
  std::uint64_t first16 = 0;
  for (int i = 0; i < 16; ++i) {
    const int at = count - 1 - i;
    first16 =
        first16 * 10 + static_cast<std::uint64_t>(at >= 0 ? digits[at] : 0);
  }
  exponent += count - 16;
  if (count >= 17 && digits[count - 17] >= 5) ++first16;
  if (first16 == kTenTo16) {
    first16 /= 10;
    ++exponent;
  }
  return {first16, exponent};
}

Digits significant_digits(Real value) {
  const auto [first16, sixteen_exponent] = first_16_digits(value);
  int exponent = sixteen_exponent;

  // Seven digits, half up at the 8th of the 16; dropping trailing zeros
  // between the two roundings changes nothing, so it happens once, after.
  auto seven = static_cast<std::uint32_t>(first16 / 1000000000u);
  exponent += 9;
  if ((first16 / 100000000u) % 10 >= 5) ++seven;
  if (seven == 10000000u) {
    seven /= 10;
    ++exponent;
  }
  while (seven % 10 == 0) {
    seven /= 10;
    ++exponent;
  }
  return {seven, exponent};
}

// The common numbers of drawings and listings, in one pass: leading blanks,
// tabs and LFs, a sign right before the digits, at most 18 significant
// digits with at most one point among them, and then, after any ignored
// bytes, the end of the text or a byte that can neither go on with the
// number nor be an exponent letter or a type mark. nullopt for everything
// else, which the full parse takes; for these it gives the same value and
// length. The full parse cost some 140 instructions for a group code.
std::optional<ParsedNumber> parse_plain_decimal(TextView text) {
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size && is_skipped_before_number(text[i]))
    ++i;
  const std::size_t start = i;
  bool negative = false;
  if (i < size && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // At most 18 digits in all, leading zeros included, so that the mantissa
  // holds them exactly and no digit is past the 18th significant one.
  std::uint64_t mantissa = 0;
  const std::size_t whole_start = i;
  while (i < size && is_digit(text[i])) {
    mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
    ++i;
  }
  std::size_t digits = i - whole_start;
  int scale = 0;
  if (i < size && text[i] == '.') {
    const std::size_t fraction_start = ++i;
    while (i < size && is_digit(text[i])) {
      mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
    }
    digits += i - fraction_start;
    scale = -static_cast<int>(i - fraction_start);
  }
  if (digits == 0 || digits > kSignificantDigits) return std::nullopt;
  while (i < size && is_ignored_in_number(text[i]))
    ++i;
  if (i - start >= kParseWindow) return std::nullopt;
  if (i < size) {
    const char next = upper(text[i]);
    if (is_digit(next) || next == '.' || next == 'E' || next == 'D' ||
        is_type_mark(next)) {
      return std::nullopt;
    }
  }
  // A zero mantissa gives +0 whatever its sign; the exponent is -18 to 0.
  if (mantissa == 0) return ParsedNumber{0.0, i};
  return ParsedNumber{scale_by_exact_power(mantissa, scale, negative), i};
}

}  // namespace

bool may_begin_number(char byte) {
  const char c = upper(byte);
  return is_digit(c) || is_ignored_in_number(c) || is_type_mark(c) ||
         c == '+' || c == '-' || c == '.' || c == 'E' || c == 'D';
}

namespace numbers_detail {

// The plain decimal parse again for the signs and points, then the full one.
ParsedNumber parse_number_slowly(TextView text) {
  if (const auto plain = parse_plain_decimal(text)) return *plain;
  std::size_t i = 0;
  while (i < text.size() && is_skipped_before_number(text[i]))
    ++i;

  if (i < text.size() && text[i] == '&') {
    const PrefixedNumber number = parse_prefixed(text, i + 1);
    return {number.value, take_type_mark(text, number.end, number.window_end,
                                         number.digits, number.value)};
  }

  // A decimal number. Bytes at or past `end` count as the end of the text.
  const std::size_t end = std::min(text.size(), i + kParseWindow);
  const auto skip_ignored = [&] {
    while (i < end && is_ignored_in_number(text[i]))
      ++i;
  };

  bool negative = false;
  bool started = false;  // a sign, a digit or the point was read
  skip_ignored();
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    started = true;
    ++i;
  }

  // The value is mantissa * 10^scale.
  std::uint64_t mantissa = 0;
  int significant = 0;
  int scale = 0;
  bool digits = false;
  bool point = false;
  for (;;) {
    skip_ignored();
    if (i >= end) break;
    const char byte = text[i];
    if (is_digit(byte)) {
      digits = true;
      if (mantissa == 0 && byte == '0') {
        if (point) --scale;  // a leading zero after the point
      } else if (significant < kSignificantDigits) {
        mantissa = mantissa * 10 + static_cast<unsigned>(byte - '0');
        ++significant;
        if (point) --scale;
      } else if (!point) {
        ++scale;  // past 18 digits only the magnitude counts
      }
    } else if (byte == '.' && !point) {
      point = true;
    } else {
      break;
    }
    started = true;
    ++i;
  }

  // The exponent counts only when a sign or a digit follows its letter.
  bool exponent_read = false;
  if (started && i < end) {
    const char letter = upper(text[i]);
    if (letter == 'E' || letter == 'D') {
      std::size_t j = i + 1;
      while (j < end && is_ignored_in_number(text[j]))
        ++j;
      if (j < end && (text[j] == '+' || text[j] == '-' || is_digit(text[j]))) {
        exponent_read = true;
        bool exponent_negative = false;
        if (text[j] == '+' || text[j] == '-') {
          exponent_negative = text[j] == '-';
          ++j;
        }
        i = j;
        int exponent = 0;
        for (;;) {
          skip_ignored();
          if (i >= end || !is_digit(text[i])) break;
          exponent = std::min(kExponentLimit, exponent * 10 + (text[i] - '0'));
          ++i;
        }
        scale += exponent_negative ? -exponent : exponent;
      }
    }
  }

  // A zero mantissa gives +0 whatever its sign and exponent.
  const double value =
      mantissa == 0 ? 0.0
                    : scale_decimal(mantissa, significant, scale, negative);
  return {value, take_type_mark(text, i, end,
                                digits && !point && !exponent_read, value)};
}

void fail_to_store() {
  fail(Failure::kOverflow);
}

}  // namespace numbers_detail

Real store_real(Extended value) {
  const auto stored = static_cast<Real>(value);
  // One test for a NaN (which stays one) and for a value beyond the
  // largest real (which becomes an infinity).
  if (!(std::fabs(stored) <= std::numeric_limits<Real>::max())) {
    fail(Failure::kOverflow);
  }
  return stored;
}

// Both round the exact value to nearest, ties to even, once: the results
// are the same.
Real store_real(double value) {
  const auto stored = static_cast<Real>(value);
  if (!(std::fabs(stored) <= std::numeric_limits<Real>::max())) {
    fail(Failure::kOverflow);
  }
  return stored;
}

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

Real read_number_field(FileNumber number) {
  const TextView field = read_field_view(number);
  // A field of one to four digits, as the group codes of a drawing are, is
  // the whole number they spell, as the parse would find.
  if (!field.empty() && field.size() <= 4) {
    int whole = 0;
    std::size_t i = 0;
    for (; i < field.size() && is_digit(field[i]); ++i) {
      whole = whole * 10 + (field[i] - '0');
    }
    if (i == field.size()) return static_cast<Real>(whole);
  }
  return store_real(static_cast<Extended>(parse_number(field)));
}

Text whole_number_text(Whole value) {
  char text[8];
  char* out = text;
  *out++ = value < 0 ? '-' : ' ';
  const int whole = value;
  out = append_digits(out,
                      static_cast<std::uint64_t>(whole < 0 ? -whole : whole));
  return Text(text, static_cast<std::size_t>(out - text));
}

Text number_text(Real value) {
  // The longest: sign, point, 7 zeros and 7 digits, or an exponent form.
  char text[24];
  char* out = text;
  *out++ = value < 0 ? '-' : ' ';
  if (value == 0) {  // -0 too
    *out++ = '0';
    return Text(text, static_cast<std::size_t>(out - text));
  }
  // A whole value of at most 7 digits is written as its digits: its 7
  // significant digits are exact, and the plain form holds them all. Pixel
  // coordinates are such, and the rounding steps below cost several times
  // this.
  const Real size = std::fabs(value);
  if (size <= 9999999.0f) {
    const auto whole = static_cast<std::uint32_t>(size);
    if (static_cast<Real>(whole) == size) {
      out = append_digits(out, whole);
      return Text(text, static_cast<std::size_t>(out - text));
    }
  }
  const Digits d = significant_digits(value);
  char digits[8] = {};
  const int n = static_cast<int>(append_digits(digits, d.digits) - digits);
  const int e = d.exponent;
  if (e >= -7 && e <= 7 && n + e <= 7) {
    const int before_point = n + e;
    if (e >= 0) {
      for (int i = 0; i < n; ++i)
        *out++ = digits[i];
      for (int i = 0; i < e; ++i)
        *out++ = '0';
    } else if (before_point > 0) {
      for (int i = 0; i < before_point; ++i)
        *out++ = digits[i];
      *out++ = '.';
      for (int i = before_point; i < n; ++i)
        *out++ = digits[i];
    } else {
      *out++ = '.';
      for (int i = 0; i < -before_point; ++i)
        *out++ = '0';
      for (int i = 0; i < n; ++i)
        *out++ = digits[i];
    }
  } else {
    *out++ = digits[0];
    if (n > 1) {
      *out++ = '.';
      for (int i = 1; i < n; ++i)
        *out++ = digits[i];
    }
    const int power = e + n - 1;
    *out++ = 'E';
    *out++ = power < 0 ? '-' : '+';
    const int magnitude = power < 0 ? -power : power;
    if (magnitude < 10) *out++ = '0';
    out = append_digits(out, static_cast<std::uint64_t>(magnitude));
  }
  return Text(text, static_cast<std::size_t>(out - text));
}

// The failing forms themselves, their failure caught here: the rules stay
// written once.
std::optional<Real> parse_real_if_valid(TextView text) {
  try {
    return parse_real(text);
  } catch (const Stop&) {
    return std::nullopt;
  }
}

std::optional<Whole> whole_if_valid(Extended value) {
  try {
    return to_whole(value);
  } catch (const Stop&) {
    return std::nullopt;
  }
}

}  // namespace common
