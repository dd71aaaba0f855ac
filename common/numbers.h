// common/numbers.h: numbers, their texts and conversions.
//
// A real is stored in 4 bytes (IEEE single precision). Expressions on reals
// are computed with a 64-bit significand (`Extended`) and rounded to 4 bytes
// only when stored, with `store_real`. The checked operations below raise
// the failures of real arithmetic; the hardware's floating-point exceptions
// play no part.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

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
[[nodiscard]] inline ParsedNumber parse_number_prefix(TextView text);

// The value alone of `parse_number_prefix`.
[[nodiscard]] inline double parse_number(TextView text);

// The bytes the parse skips before a number: blank, tab and LF.
[[nodiscard]] inline bool is_skipped_before_number(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n';
}

// False for a byte that, standing first after the skipped bytes, makes the
// parse give 0 without any failure: one that can neither begin a number (a
// digit, a sign, the point, "&", an exponent letter E or D, a CR, which is
// ignored inside a number) nor be a type mark ("#", "!", "%"). A search for
// a number in a text passes such positions over without parsing.
[[nodiscard]] bool may_begin_number(char byte);

// ---- Real arithmetic --------------------------------------------------------

// A real in the intermediate format, exactly: where an expression on reals
// begins.
[[nodiscard]] inline Extended widen(Real value) {
  return static_cast<Extended>(value);
}

// `value` rounded to nearest into a real. Fails with kOverflow when it lies
// beyond the largest real or is not a number.
[[nodiscard]] Real store_real(Extended value);

// The same for a double, such as a parse gives: the same result and the
// same failure as for the double widened, without the trip of the value
// through the 80-bit format, which cost a tenth of a run of peldra2.
[[nodiscard]] Real store_real(double value);

// The number at the start of `text` stored into a real: store_real of
// parse_number, with the failures of both.
[[nodiscard]] inline Real parse_real(TextView text);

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

// ---- Inline parts of the numbers --------------------------------------------
//
// peldra2 parses and stores two whole numbers for each size line of its
// listing: the whole numbers are parsed inline, and all else out of line.
// Called, the parse cost peldra2 a fifth of its cycles more, much of it in
// the handing over of the result through memory.

namespace numbers_detail {

// The parse past its inline case, and the failure of parse_real.
[[nodiscard]] ParsedNumber parse_number_slowly(TextView text);
[[noreturn]] void fail_to_store();

// The parse of leading blanks, tabs and LFs, one to 18 digits and then,
// after any ignored bytes (blank, tab, LF, CR), the end of the text or a
// byte that can neither go on with the number nor be an exponent letter or
// a type mark. false for everything else, left to the full parse, which
// gives the same value and length for these.
inline bool parse_plain_whole(TextView text, ParsedNumber& parsed) {
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size && is_skipped_before_number(text[i]))
    ++i;
  const std::size_t start = i;
  // Eighteen digits, leading zeros included, stay below 2^63 and hold no
  // digit past the 18th significant one.
  std::uint64_t whole = 0;
  while (i < size && static_cast<unsigned char>(text[i] - '0') < 10) {
    whole = whole * 10 + static_cast<unsigned>(text[i] - '0');
    ++i;
  }
  if (i == start || i - start > 18) return false;
  while (i < size && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                      text[i] == '\r')) {
    ++i;
  }
  if (i - start >= 255) return false;  // past the bytes the parse looks at
  if (i < size) {
    const char next = static_cast<char>(text[i] & ~0x20);  // E, e and D, d
    if (static_cast<unsigned char>(text[i] - '0') < 10 || text[i] == '.' ||
        next == 'E' || next == 'D' || text[i] == '#' || text[i] == '!' ||
        text[i] == '%' || text[i] == '&') {
      return false;
    }
  }
  parsed = {static_cast<double>(static_cast<std::int64_t>(whole)), i};
  return true;
}

}  // namespace numbers_detail

inline ParsedNumber parse_number_prefix(TextView text) {
  ParsedNumber parsed;
  if (numbers_detail::parse_plain_whole(text, parsed)) return parsed;
  return numbers_detail::parse_number_slowly(text);
}

inline double parse_number(TextView text) {
  return parse_number_prefix(text).value;
}

// Inline with store_real's test: peldra2 stores the two numbers of each
// size line so, and the call of store_real cost it 7 % more cycles. The
// same inline store_real cost tovriga, which stores numbers at several
// places of one function, about as much, so it stays out of line.
inline Real parse_real(TextView text) {
  const auto stored = static_cast<Real>(parse_number(text));
  if (!(std::fabs(stored) <= std::numeric_limits<Real>::max())) {
    numbers_detail::fail_to_store();
  }
  return stored;
}

// ---- Non-failing forms ------------------------------------------------------
//
// For values a program reads only to do better than it must (a drawing's
// layout codes): a bad one is taken as missing rather than ending the run.

// parse_real of `text`, or nullopt where it would fail (a value beyond a
// real or a double, a "%" or "&" mark the number does not satisfy).
[[nodiscard]] std::optional<Real> parse_real_if_valid(TextView text);

// to_whole of `value`, or nullopt where it would fail (outside -32768 to
// 32767 once rounded, or not a number).
[[nodiscard]] std::optional<Whole> whole_if_valid(Extended value);

}  // namespace common
