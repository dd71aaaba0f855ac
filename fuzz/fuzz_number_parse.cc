// The number parse, the real conversions and the number texts over
// arbitrary bytes. The parse is compared with a plain model of its syntax
// whose value comes from strtold on the significant digits: strtold rounds
// exactly to the 64-bit significand, as the parse must before it rounds to
// double.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "common/number_parse.h"
#include "common/number_text.h"
#include "common/numbers.h"
#include "fuzz/fuzz_support.h"

namespace {

using common::Failure;

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// What the parse of a text must give: its value and length, or a failure.
struct Expected {
  double value = 0;
  std::size_t length = 0;
  std::optional<Failure> failure;
};

// The type mark at `at` of `text` (before `end`): consumed when it is one,
// and "%" or "&" checked against a number that is `plain` (digits with at
// most a sign) and within 16 or 32 bits.
void type_mark(std::string_view text, std::size_t at, std::size_t end,
               bool plain, Expected& out) {
  out.length = at;
  if (at >= end) return;
  const char mark = text[at];
  if (mark != '#' && mark != '!' && mark != '%' && mark != '&') return;
  out.length = at + 1;
  const double v = out.value;
  if ((mark == '%' && !(plain && v >= -32768 && v <= 32767)) ||
      (mark == '&' && !(plain && v >= -2147483648.0 && v <= 2147483647.0))) {
    out.failure = Failure::kTypeMismatch;
  }
}

Expected prefixed_model(std::string_view text, std::size_t at) {
  Expected out;
  int base = 8;
  if (at < text.size() && (text[at] == 'H' || text[at] == 'h')) {
    base = 16;
    ++at;
  } else if (at < text.size() && (text[at] == 'O' || text[at] == 'o')) {
    ++at;
  }
  const std::size_t end = std::min(text.size(), at + 255);
  std::size_t i = at;
  std::string digits;
  for (; i < end; ++i) {
    const char c = text[i];
    const bool letter = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!(is_digit(c) && c - '0' < base) && !(base == 16 && letter)) break;
    digits += c;
  }
  if (!digits.empty()) {
    const std::size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos && digits.size() - first > 11) {
      out.failure = Failure::kOverflow;
      return out;
    }
    const unsigned long long value =
        std::strtoull(digits.c_str(), nullptr, base);
    if (value > 0xFFFFFFFFull) {
      out.failure = Failure::kOverflow;
      return out;
    }
    out.value = value <= 0xFFFF
                    ? static_cast<double>(static_cast<std::int16_t>(value))
                    : static_cast<double>(static_cast<std::int32_t>(value));
  }
  type_mark(text, i, end, !digits.empty(), out);
  return out;
}

// The parse's rules restated plainly.
Expected model(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) {
    ++start;
  }
  if (start < text.size() && text[start] == '&') {
    return prefixed_model(text, start + 1);
  }
  // The bytes of the number's window that are not ignored, with where each
  // stands in the text.
  const std::size_t end = std::min(text.size(), start + 255);
  std::string c;
  std::vector<std::size_t> at;
  for (std::size_t i = start; i < end; ++i) {
    if (std::string_view(" \t\n\r").find(text[i]) == std::string_view::npos) {
      c += text[i];
      at.push_back(i);
    }
  }
  std::size_t k = 0;
  bool negative = false;
  bool started = false;
  if (k < c.size() && (c[k] == '+' || c[k] == '-')) {
    negative = c[k] == '-';
    started = true;
    ++k;
  }
  std::string whole, fraction;
  bool point = false;
  for (; k < c.size(); ++k) {
    if (is_digit(c[k])) {
      (point ? fraction : whole) += c[k];
    } else if (c[k] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    started = true;
  }
  long long exponent = 0;
  bool has_exponent = false;
  if (started && k + 1 < c.size() &&
      std::string_view("EeDd").find(c[k]) != std::string_view::npos &&
      (c[k + 1] == '+' || c[k + 1] == '-' || is_digit(c[k + 1]))) {
    has_exponent = true;
    ++k;
    const bool minus = c[k] == '-';
    if (c[k] == '+' || c[k] == '-') ++k;
    for (; k < c.size() && is_digit(c[k]); ++k) {
      exponent = std::min(exponent * 10 + (c[k] - '0'), 1000000LL);
    }
    if (minus) exponent = -exponent;
  }
  Expected out;
  // The first 18 significant digits; later ones before the point only
  // count for the magnitude.
  const std::string all = whole + fraction;
  const std::size_t first = all.find_first_not_of('0');
  if (first != std::string::npos) {
    const std::string kept = all.substr(first, 18);
    // The power of ten of the last digit kept.
    const long long power = exponent + static_cast<long long>(whole.size()) -
                            static_cast<long long>(first + kept.size());
    const std::string yardstick = kept + "e" + std::to_string(power);
    const auto value =
        static_cast<double>(std::strtold(yardstick.c_str(), nullptr));
    if (std::isinf(value)) {
      out.failure = Failure::kOverflow;
      return out;
    }
    out.value = negative ? -value : value;
  }
  const bool digits = !whole.empty() || !fraction.empty();
  type_mark(text, k < at.size() ? at[k] : end, end,
            digits && !point && !has_exponent, out);
  return out;
}

// The parse of the whole text against the model.
void parse(std::string_view text) {
  const Expected expected = model(text);
  std::optional<Failure> failure;
  common::ParsedNumber got{};
  try {
    got = common::parse_number_prefix(text);
  } catch (const common::Stop& stop) {
    failure = stop.kind;
  }
  FUZZ_CHECK(failure == expected.failure);
  if (failure) return;
  FUZZ_CHECK(same_bits(got.value, expected.value));
  FUZZ_CHECK(got.length == expected.length);

  // The conversions of the value: each gives a result or Overflow.
  const auto extended = static_cast<common::Extended>(got.value);
  try {
    (void)common::store_real(extended);
  } catch (const common::Stop& stop) {
    FUZZ_CHECK(stop.kind == Failure::kOverflow);
  }
  try {
    (void)common::to_whole(extended);
  } catch (const common::Stop& stop) {
    FUZZ_CHECK(stop.kind == Failure::kOverflow);
  }
  try {
    (void)common::to_long(extended);
  } catch (const common::Stop& stop) {
    FUZZ_CHECK(stop.kind == Failure::kOverflow);
  }
  FUZZ_CHECK(common::floor_real(extended) <= extended);
}

// The text of a real read back by the parse: 7 significant digits, so the
// value comes back within half a unit of the 7th digit.
void round_trip(common::Real real) {
  if (!std::isfinite(real)) return;
  const common::Text text = common::number_text(real);
  FUZZ_CHECK(text.size() >= 2 && text.size() <= 14);
  FUZZ_CHECK(text[0] == (real < 0 ? '-' : ' '));
  const double back = common::parse_number(text);
  const double exact = static_cast<double>(real);
  FUZZ_CHECK(std::fabs(back - exact) <= 5.0000001e-7 * std::fabs(exact));
}

void whole_round_trip(common::Whole whole) {
  const common::Text text = common::whole_number_text(whole);
  FUZZ_CHECK(text[0] == (whole < 0 ? '-' : ' '));
  FUZZ_CHECK(common::parse_number(text) == whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  parse(fuzz::bytes_of(data, size));
  if (size >= sizeof(common::Real)) {
    common::Real real;
    std::memcpy(&real, data, sizeof real);
    round_trip(real);
    common::Whole whole;
    std::memcpy(&whole, data, sizeof whole);
    whole_round_trip(whole);
  }
  return 0;
}
