#include "common/texts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/failure.h"

namespace common {
namespace {

// Counts and starts arrive as 16-bit numbers; every sum is taken in
// std::size_t after the sign checks, so start + count never wraps.
std::size_t checked_count(std::int16_t count) {
  if (count < 0) fail(Failure::kIllegalFunctionCall);
  return static_cast<std::size_t>(count);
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

std::size_t decimal_digit_count(std::uint64_t value) {
  std::size_t count = 1;
  for (std::uint64_t power = 10; count < 20 && value >= power; power *= 10)
    ++count;
  return count;
}

// The digits are counted first, so that each is written in its place.
char* write_digits(char* out, std::uint64_t value) {
  char* const end = out + decimal_digit_count(value);
  char* at = end;
  do {
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (at != out);
  return end;
}

void append_digits(Text& out, std::uint64_t value) {
  char digits[20];
  out.append(digits,
             static_cast<std::size_t>(write_digits(digits, value) - digits));
}

Text lower_case(TextView text) {
  Text lowered;
  lower_case(text, lowered);
  return lowered;
}

// Through plain pointers: a byte stored through the text's own operator[]
// might change the text's pointer, as far as the compiler knows, so it would
// read that again for every byte and not make the loop wide.
void lower_case(TextView text, Text& lowered) {
  lowered.resize(text.size());
  const char* const from = text.data();
  char* const to = lowered.data();
  for (std::size_t i = 0; i < text.size(); ++i)
    to[i] = lower_byte(from[i]);
}

Text upper_case(TextView text) {
  Text raised(text.size(), '\0');
  const char* const from = text.data();
  char* const to = raised.data();
  for (std::size_t i = 0; i < text.size(); ++i)
    to[i] = upper_byte(from[i]);
  return raised;
}

bool lowers_to(TextView text, TextView lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower_byte(text[i]) != lower[i]) return false;
  }
  return true;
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

// Bytes compare as unsigned values; equal leading bytes leave the shorter
// text first.
int compare_texts(TextView first, TextView second) {
  const std::size_t common_bytes = std::min(first.size(), second.size());
  for (std::size_t i = 0; i < common_bytes; ++i) {
    const auto a = static_cast<unsigned char>(first[i]);
    const auto b = static_cast<unsigned char>(second[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (first.size() == second.size()) return 0;
  return first.size() < second.size() ? -1 : 1;
}

std::size_t utf8_length(TextView text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte: no overlong
                             // form, no surrogate, nothing past U+10FFFF
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace common
