// The number parse, the real conversions and the number texts over
// arbitrary bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/failure.h"
#include "common/numbers.h"
#include "fuzz/fuzz_support.h"

namespace {

using common::Failure;

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The parse of the whole text, checked against what every parse must hold.
void parse(std::string_view text) {
  double value = 0;
  try {
    const common::ParsedNumber prefix = common::parse_number_prefix(text);
    FUZZ_CHECK(prefix.length <= text.size());
    FUZZ_CHECK(std::isfinite(prefix.value));
    value = prefix.value;
  } catch (const common::Stop& stop) {
    FUZZ_CHECK(stop.kind == Failure::kOverflow ||
               stop.kind == Failure::kTypeMismatch);
    try {
      (void)common::parse_number(text);
      FUZZ_CHECK(false);  // the same text must fail the same way
    } catch (const common::Stop& again) {
      FUZZ_CHECK(again.kind == stop.kind);
    }
    return;
  }
  FUZZ_CHECK(same_bits(common::parse_number(text), value));

  // The inline case of whole numbers gives what the out-of-line parse gives
  // for the same text.
  common::ParsedNumber whole{};
  if (common::numbers_detail::parse_plain_whole(text, whole)) {
    const common::ParsedNumber full =
        common::numbers_detail::parse_number_slowly(text);
    FUZZ_CHECK(same_bits(whole.value, full.value));
    FUZZ_CHECK(whole.length == full.length);
  }

  // Up to 15 plain digits are a whole number that a double holds exactly.
  if (!text.empty() && text.size() <= 15 &&
      text.find_first_not_of("0123456789") == std::string_view::npos) {
    double exact = 0;
    for (const char digit : text)
      exact = exact * 10 + (digit - '0');
    FUZZ_CHECK(value == exact);
  }

  // The conversions of the value: each gives a result or Overflow.
  const auto extended = static_cast<common::Extended>(value);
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
