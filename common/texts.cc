#include "common/texts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/failure.h"

namespace common {
namespace {

// Counts and starts arrive as 16-bit numbers; every sum is taken in
// std::size_t after the sign checks, so start + count never wraps.
std::size_t checked_count(std::int16_t count) {
  if (count < 0) fail(Failure::kIllegalFunctionCall);
  return static_cast<std::size_t>(count);
}

// Only the ASCII letters change case; bytes 128 to 255 are no letters.
// Eight bytes a step (see shift_case_of_word). A text of eight bytes or
// more ends with the word of its last eight bytes, which may overlap the
// word before: they are read from `text` again, so they come out the same.
// peldra2 lowers every name it writes, some twenty bytes; on those, a loop
// a byte a step, which the compiler made sixteen bytes a step with a
// byte-wise rest, cost peldra2 4 % more cycles.
template <char kFirst, char kLast>
void shift_case(TextView text, Text& result) {
  const std::size_t size = text.size();
  result.resize(size);
  char* const to = result.data();
  const char* const from = text.data();
  if (size < 8) {
    for (std::size_t i = 0; i < size; ++i) {
      const char byte = from[i];
      to[i] = byte >= kFirst && byte <= kLast ? static_cast<char>(byte ^ 0x20)
                                              : byte;
    }
    return;
  }
  for (std::size_t at = 0;; at += 8) {
    if (at > size - 8) at = size - 8;
    const std::uint64_t word = texts_detail::shift_case_of_word<kFirst, kLast>(
        texts_detail::word_at(from + at));
    std::memcpy(to + at, &word, sizeof word);
    if (at == size - 8) return;
  }
}

}  // namespace

std::int16_t text_length(TextView text) {
  // No text of the programs is longer; a longer view would wrap into a
  // negative length, so it is refused as the store refuses such a text.
  if (text.size() > static_cast<std::size_t>(kMaxTextBytes)) {
    fail(Failure::kOutOfStringSpace);
  }
  return static_cast<std::int16_t>(text.size());
}

Text left_part(TextView text, std::int16_t count) {
  return Text(text.substr(0, checked_count(count)));
}

Text right_part(TextView text, std::int16_t count) {
  const std::size_t n = std::min(checked_count(count), text.size());
  return Text(text.substr(text.size() - n));
}

Text middle_part(TextView text, std::int16_t start) {
  if (start < 1) fail(Failure::kIllegalFunctionCall);
  const auto from = static_cast<std::size_t>(start) - 1;
  if (from >= text.size()) return Text();
  return Text(text.substr(from));
}

Text middle_part(TextView text, std::int16_t start, std::int16_t count) {
  const std::size_t n = checked_count(count);  // the count is tested first
  if (start < 1) fail(Failure::kIllegalFunctionCall);
  const auto from = static_cast<std::size_t>(start) - 1;
  if (from >= text.size()) return Text();
  return Text(text.substr(from, n));
}

std::int16_t char_code(TextView text) {
  if (text.empty()) fail(Failure::kIllegalFunctionCall);
  return static_cast<std::int16_t>(static_cast<unsigned char>(text.front()));
}

Text char_text(std::int16_t code) {
  if (code < 0 || code > 255) fail(Failure::kIllegalFunctionCall);
  return Text(1, static_cast<char>(static_cast<unsigned char>(code)));
}

Text lower_case(TextView text) {
  Text lowered;
  lower_case(text, lowered);
  return lowered;
}

void lower_case(TextView text, Text& lowered) {
  shift_case<'A', 'Z'>(text, lowered);
}

Text upper_case(TextView text) {
  Text raised;
  shift_case<'a', 'z'>(text, raised);
  return raised;
}

Text join(TextView first, TextView second) {
  Text result;
  result.reserve(first.size() + second.size());
  result.append(first);
  append_joined(result, second);
  return result;
}

void append_joined(Text& first, TextView second) {
  if (first.size() + second.size() > static_cast<std::size_t>(kMaxTextBytes)) {
    fail(Failure::kIllegalFunctionCall);
  }
  first.append(second);
}

int compare_texts(TextView first, TextView second) {
  // Bytes compare as unsigned values; equal leading bytes leave the shorter
  // text first. The programs compare short texts ("EOF", "POINT", one
  // letter) millions of times, and a call of memcmp for a few bytes cost
  // several times a loop over them.
  const std::size_t common_bytes = std::min(first.size(), second.size());
  if (common_bytes <= 16) {
    for (std::size_t i = 0; i < common_bytes; ++i) {
      const auto a = static_cast<unsigned char>(first[i]);
      const auto b = static_cast<unsigned char>(second[i]);
      if (a != b) return a < b ? -1 : 1;
    }
  } else {
    const int order = std::memcmp(first.data(), second.data(), common_bytes);
    if (order != 0) return order < 0 ? -1 : 1;
  }
  if (first.size() == second.size()) return 0;
  return first.size() < second.size() ? -1 : 1;
}

}  // namespace common
