// common/number_parse.h: the number parse, which every number read from a
// text goes through: typed answers, numeric fields, drawing values, labels
// and picture sizes.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/files.h"
#include "common/numbers.h"
#include "common/reader.h"
#include "common/texts.h"

namespace common {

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
[[nodiscard]] inline ParsedNumber parse_number_prefix(TextView text);

// The value alone of `parse_number_prefix`.
[[nodiscard]] inline double parse_number(TextView text) {
  return parse_number_prefix(text).value;
}

// The number at the start of `text` stored into a real: store_real of
// parse_number, with the failures of both.
[[nodiscard]] inline Real parse_real(TextView text) {
  return store_real(static_cast<Extended>(parse_number(text)));
}

// parse_real of `text`, or nullopt where it would fail (a value beyond a
// real or a double, a "%" or "&" mark the number does not satisfy): for
// values a program reads only to do better than it must (a drawing's
// layout codes), where a bad one is taken as missing rather than ending
// the run.
[[nodiscard]] std::optional<Real> parse_real_if_valid(TextView text);

// The bytes the parse skips before a number: blank, tab and LF. A run of
// them parses as the first other byte after it does.
[[nodiscard]] inline bool is_skipped_before_number(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n';
}

// The next numeric field of `reader` or of file `number` (see
// ByteReader::read_field_view), parsed and stored into a real. An empty
// field or one without a number gives 0. Fails with kInputPastEnd when
// nothing is left, kOverflow beyond the range of a real, and the failures
// of the parse.
[[nodiscard]] inline Real read_number_field(ByteReader& reader) {
  return parse_real(reader.read_field_view());
}
[[nodiscard]] Real read_number_field(FileNumber number);

// ---- The parse --------------------------------------------------------------
//
// Inline, so that a loop over fields or labels can take it in; the "&"
// forms, exponents, powers of ten and type marks are out of line.

namespace number_parse_detail {

constexpr std::size_t kParseWindow = 255;  // bytes looked at from the number
constexpr int kSignificantDigits = 18;

inline bool is_ignored_in_number(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

inline bool is_digit(char byte) {
  return byte >= '0' && byte <= '9';
}

inline bool is_type_mark(char byte) {
  return byte == '#' || byte == '!' || byte == '%' || byte == '&';
}

// The "&" forms, from `start`, the byte after the "&".
ParsedNumber parse_prefixed(TextView text, std::size_t start);
// The exponent after the letter at `at` (E or D), when a sign or a digit
// follows it: added to `scale`, and where the number ends after it. `at`,
// with nothing added, otherwise.
std::size_t take_exponent(TextView text, std::size_t at, std::size_t end,
                          int& scale);
// `mantissa` (non-zero, of `digits` digits, at most 18) * 10^`exponent`,
// computed with a 64-bit significand and rounded to double; `negative`
// gives it its sign. Fails with kOverflow beyond the largest double.
double scale_decimal(std::uint64_t mantissa, int digits, int exponent,
                     bool negative);
// The type mark at `at` consumed and checked: where the parse ends.
// `plain` tells a number written as digits with at most a sign; "&"
// numbers with a digit count as such.
std::size_t take_type_mark(TextView text, std::size_t at, bool plain,
                           double value);

}  // namespace number_parse_detail

inline ParsedNumber parse_number_prefix(TextView text) {
  using namespace number_parse_detail;
  std::size_t i = 0;
  while (i < text.size() && is_skipped_before_number(text[i]))
    ++i;
  if (i < text.size() && text[i] == '&') return parse_prefixed(text, i + 1);

  // A decimal number. Bytes at or past `end` count as the end of the text.
  const std::size_t end = std::min(text.size(), i + kParseWindow);
  while (i < end && is_ignored_in_number(text[i]))
    ++i;
  bool negative = false;
  bool sign = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    sign = true;
    ++i;
  }
  // The value is mantissa * 10^scale.
  std::uint64_t mantissa = 0;
  int significant = 0;
  int scale = 0;
  bool digits = false;
  bool point = false;
  for (; i < end; ++i) {
    const char byte = text[i];
    if (is_digit(byte)) {
      digits = true;
      if (significant < kSignificantDigits) {
        // A leading zero leaves the mantissa 0 and is no significant digit.
        mantissa = mantissa * 10 + static_cast<unsigned>(byte - '0');
        if (mantissa != 0) ++significant;
        if (point) --scale;
      } else if (!point) {
        ++scale;  // past 18 digits only the magnitude counts
      }
    } else if (byte == '.' && !point) {
      point = true;
    } else if (!is_ignored_in_number(byte)) {
      break;
    }
  }
  // An exponent counts after a sign, a digit or the point.
  const bool started = sign || digits || point;
  bool exponent = false;
  if (started && i < end &&
      (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    const std::size_t after = take_exponent(text, i, end, scale);
    exponent = after != i;
    i = after;
  }
  // A zero mantissa gives +0 whatever its sign and exponent; a whole number
  // is exact in 64 bits and rounded once, to double.
  double value = 0;
  if (mantissa != 0 && scale == 0) {
    value = negative ? -static_cast<double>(mantissa)
                     : static_cast<double>(mantissa);
  } else if (mantissa != 0) {
    value = scale_decimal(mantissa, significant, scale, negative);
  }
  std::size_t length = i;
  if (i < end && is_type_mark(text[i])) {
    length = take_type_mark(text, i, digits && !point && !exponent, value);
  }
  return {value, length};
}

}  // namespace common
