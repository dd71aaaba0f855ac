// The conversions of a typed answer over arbitrary bytes. A conversion
// never fails: a bad answer is refused, with at most the failure that
// refused it.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/failure.h"
#include "common/prompts.h"
#include "fuzz/fuzz_support.h"

namespace {

using common::Failure;

template <typename T>
void check_shape(const common::Converted<T>& converted) {
  FUZZ_CHECK(!(converted.value && converted.failure));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const common::TextView line = fuzz::bytes_of(data, size);

  const auto text = common::convert_text_answer(line);
  check_shape(text);
  FUZZ_CHECK(!text.failure);
  if (text.value) FUZZ_CHECK(text.value->size() <= line.size());

  const auto whole = common::convert_whole_answer(line);
  check_shape(whole);
  if (whole.failure) {
    FUZZ_CHECK(*whole.failure == Failure::kOverflow ||
               *whole.failure == Failure::kTypeMismatch);
  }

  const auto real = common::convert_real_answer(line);
  check_shape(real);
  if (real.failure) {
    FUZZ_CHECK(*real.failure == Failure::kOverflow ||
               *real.failure == Failure::kTypeMismatch);
  }
  if (real.value) FUZZ_CHECK(std::isfinite(*real.value));
  // The same syntax: an answer that makes a whole number makes a real.
  if (whole.value) FUZZ_CHECK(real.value.has_value());
  return 0;
}
