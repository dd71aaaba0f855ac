// common/texts.h: texts and the operations on them, all in memory.
//
// A text is a byte string of 0 to 32767 bytes; every byte value may occur and
// the only letters known are the ASCII ones. Positions count from 1. Counts
// and starts are 16-bit whole numbers, as the programs hold them.
//
// Never touches a file or the console: the files are common/files.h, their
// bytes are read by common/reader.h and written by common/writer.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

using Text = std::string;           // any bytes, NUL included
using TextView = std::string_view;  // a text that is only looked at

constexpr int kMaxTextBytes = 32767;

// The number of bytes of `text`. Fails with kOutOfStringSpace for bytes
// beyond 32767, which no text can hold.
[[nodiscard]] std::int16_t text_length(TextView text);

// The first `count` bytes; all of `text` when `count` reaches its length.
// Fails with kIllegalFunctionCall when `count` is negative.
[[nodiscard]] Text left_part(TextView text, std::int16_t count);

// The last `count` bytes; all of `text` when `count` reaches its length.
// Fails with kIllegalFunctionCall when `count` is negative.
[[nodiscard]] Text right_part(TextView text, std::int16_t count);

// The bytes from position `start` on, at most `count` of them (all of them to
// the end when `count` is left out). A start beyond the end gives the empty
// text. Fails with kIllegalFunctionCall when `count` is negative (tested
// first) or `start` is below 1.
[[nodiscard]] Text middle_part(TextView text, std::int16_t start);
[[nodiscard]] Text middle_part(TextView text, std::int16_t start,
                               std::int16_t count);

// The value 0 to 255 of the first byte. Fails with kIllegalFunctionCall on
// the empty text.
[[nodiscard]] std::int16_t char_code(TextView text);

// The one-byte text of `code`. Fails with kIllegalFunctionCall outside 0 to
// 255.
[[nodiscard]] Text char_text(std::int16_t code);

// The ASCII case of one byte: A-Z made a-z (lower_byte) or a-z made A-Z
// (upper_byte); every other byte, 128 to 255 included, unchanged. Bytes 128
// to 255 are no letters, whatever the locale says.
[[nodiscard]] constexpr char lower_byte(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a')
                                    : byte;
}
[[nodiscard]] constexpr char upper_byte(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A')
                                    : byte;
}

// The value 0 to 15 of the hexadecimal digit `byte` (0-9, A-F, a-f); -1 for
// every other byte.
[[nodiscard]] constexpr int hex_value(char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

// The upper-case hexadecimal digit of the low four bits of `value`: 0 to 9,
// A to F.
[[nodiscard]] constexpr char hex_digit(unsigned value) {
  return "0123456789ABCDEF"[value & 15u];
}

// The number of decimal digits of `value`, 1 for 0.
[[nodiscard]] std::size_t decimal_digit_count(std::uint64_t value);

// Writes the decimal digits of `value` from `out` on, no leading zeros,
// "0" for 0: at most 20 bytes. Gives the end of what it wrote.
char* write_digits(char* out, std::uint64_t value);

// The same digits appended to `out`.
void append_digits(Text& out, std::uint64_t value);

// `text` with A-Z made a-z (lower_case) or a-z made A-Z (upper_case); every
// other byte, 128 to 255 included, unchanged.
[[nodiscard]] Text lower_case(TextView text);
[[nodiscard]] Text upper_case(TextView text);
// lower_case into `lowered`, reusing its capacity; `text` must not be a view
// of `lowered`.
void lower_case(TextView text, Text& lowered);

// True when lower_case(text) is `lower`, without making that text.
[[nodiscard]] bool lowers_to(TextView text, TextView lower);

// The length of the well-formed UTF-8 character at `at` (before the end of
// `text`): 1 for bytes 0 to 127, 2 to 4 for a sequence, 0 when none starts
// there. Overlong forms, surrogates and characters past U+10FFFF are none.
[[nodiscard]] std::size_t utf8_length(TextView text, std::size_t at);

// `first` followed by `second`. Fails with kIllegalFunctionCall when the two
// together are longer than 32767 bytes.
[[nodiscard]] Text join(TextView first, TextView second);
// join into `first`: appends `second`, reusing the capacity of `first`.
// Fails as join does; `second` must not be a view of `first`.
void append_joined(Text& first, TextView second);

// Byte-wise order, bytes as unsigned values, a proper prefix first: below 0
// when `first` sorts before `second`, 0 when they are equal, above 0 after.
[[nodiscard]] int compare_texts(TextView first, TextView second);

}  // namespace common
