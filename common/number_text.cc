#include "common/number_text.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/big_number.h"
#include "common/numbers.h"
#include "common/texts.h"

namespace common {
namespace {

constexpr std::uint64_t kTenTo16 = 10000000000000000u;

// 10^0 to 10^19, the largest power of ten below 2^64.
constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// The significant digits of a non-zero finite real as D * 10^exponent.
struct Digits {
  std::uint64_t digits;
  int exponent;
};

// The value of a non-zero finite real to 16 digits, half up at the 17th,
// as D * 10^exponent with D of 16 digits.
Digits first_16_digits(Real value) {
  // A whole value below 2^53 is its own exact expansion in 64 bits, of at
  // most 16 digits: the coordinates of a map line are such, and need no
  // big number.
  const Real magnitude = std::fabs(value);
  if (magnitude < 0x1p53f) {
    const auto whole = static_cast<std::uint64_t>(magnitude);
    if (static_cast<Real>(whole) == magnitude) {
      const std::size_t count = decimal_digit_count(whole);
      return {whole * kPowersOfTen[16 - count], static_cast<int>(count) - 16};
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

// The digits of a non-zero finite real: the exact value to 16 digits, half
// up at the 17th, then to 7, half up at the 8th, trailing zeros dropped.
Digits significant_digits(Real value) {
  const auto [first16, sixteen_exponent] = first_16_digits(value);
  int exponent = sixteen_exponent;

  // Seven digits, half up at the 8th of the 16; dropping trailing zeros
  // between the two roundings changes nothing, so it happens once, after.
  std::uint64_t seven = first16 / 1000000000u;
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

}  // namespace

Text whole_number_text(Whole value) {
  char text[8];
  text[0] = value < 0 ? '-' : ' ';
  const int whole = value;
  const char* const end = write_digits(
      text + 1, static_cast<std::uint64_t>(whole < 0 ? -whole : whole));
  return Text(text, static_cast<std::size_t>(end - text));
}

Text number_text(Real value) {
  // The longest: sign, point, 6 zeros and 7 digits, or an exponent form.
  char text[24];
  char* out = text;
  *out++ = value < 0 ? '-' : ' ';
  if (value == 0) {  // -0 too
    *out++ = '0';
    return Text(text, static_cast<std::size_t>(out - text));
  }
  const Digits d = significant_digits(value);
  char digits[20];
  const auto n = static_cast<int>(write_digits(digits, d.digits) - digits);
  const int e = d.exponent;
  const auto copy = [&](int from, int to) {
    for (int i = from; i < to; ++i)
      *out++ = digits[i];
  };
  const auto zeros = [&](int count) {
    for (int i = 0; i < count; ++i)
      *out++ = '0';
  };
  if (e >= -7 && e <= 7 && n + e <= 7) {
    const int before_point = n + e;
    if (e >= 0) {
      copy(0, n);
      zeros(e);
    } else if (before_point > 0) {
      copy(0, before_point);
      *out++ = '.';
      copy(before_point, n);
    } else {
      *out++ = '.';
      zeros(-before_point);
      copy(0, n);
    }
  } else {
    *out++ = digits[0];
    if (n > 1) {
      *out++ = '.';
      copy(1, n);
    }
    const int power = e + n - 1;
    *out++ = 'E';
    *out++ = power < 0 ? '-' : '+';
    const int magnitude = power < 0 ? -power : power;
    if (magnitude < 10) *out++ = '0';
    out = write_digits(out, static_cast<std::uint64_t>(magnitude));
  }
  return Text(text, static_cast<std::size_t>(out - text));
}

}  // namespace common
