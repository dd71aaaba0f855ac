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
#include <cstring>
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

// `text` with A-Z made a-z (lower_case) or a-z made A-Z (upper_case); every
// other byte, 128 to 255 included, unchanged.
[[nodiscard]] Text lower_case(TextView text);
[[nodiscard]] Text upper_case(TextView text);
// lower_case into `lowered`, reusing its capacity; `text` must not be a view
// of `lowered`.
void lower_case(TextView text, Text& lowered);

// True when lower_case(text) is `lower`, without making that text. Inline:
// peldra2 tests every line it reads with it, and called out of line the
// tests cost it a sixth more cycles.
[[nodiscard]] inline bool lowers_to(TextView text, TextView lower);

// `first` followed by `second`. Fails with kIllegalFunctionCall when the two
// together are longer than 32767 bytes.
[[nodiscard]] Text join(TextView first, TextView second);
// join into `first`: appends `second`, reusing the capacity of `first`.
// Fails as join does; `second` must not be a view of `first`.
void append_joined(Text& first, TextView second);

// Byte-wise order, bytes as unsigned values, a proper prefix first: below 0
// when `first` sorts before `second`, 0 when they are equal, above 0 after.
[[nodiscard]] int compare_texts(TextView first, TextView second);

// ---- Inline parts of the texts ----------------------------------------------

namespace texts_detail {

// The eight bytes of `word` with those from kFirst to kLast, ASCII letters,
// changed in case (bit 5, 0x20, flipped); every other byte, 128 to 255
// included, unchanged. For each byte below 128, its low seven bits plus 128 -
// kFirst carry into its top bit when it is kFirst or above, plus 127 - kLast
// when it is above kLast, and neither sum reaches the next byte.
template <char kFirst, char kLast>
constexpr std::uint64_t shift_case_of_word(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kTops = 0x8080808080808080u;
  const std::uint64_t low = word & ~kTops;
  const std::uint64_t from_first = low + kOnes * (128 - kFirst);
  const std::uint64_t past_last = low + kOnes * (127 - kLast);
  const std::uint64_t letters = from_first & ~past_last & ~word & kTops;
  return word ^ (letters >> 2);  // bit 7 to bit 5
}

inline std::uint64_t word_at(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The first four and the last four of four to eight bytes, as one word.
inline std::uint64_t ends_of(const char* bytes, std::size_t size) {
  std::uint32_t first;
  std::uint32_t last;
  std::memcpy(&first, bytes, sizeof first);
  std::memcpy(&last, bytes + size - sizeof last, sizeof last);
  return first | std::uint64_t{last} << 32;
}

}  // namespace texts_detail

// Eight bytes a step, the last step overlapping the one before, and texts
// of four to seven bytes as one word of their two ends: peldra2's tests of
// its lines for ".jpg" and "jpeg image is" a byte a step cost it a tenth
// more cycles.
inline bool lowers_to(TextView text, TextView lower) {
  using texts_detail::shift_case_of_word;
  const std::size_t size = text.size();
  if (size != lower.size()) return false;
  if (size >= 8) {
    for (std::size_t at = 0;; at += 8) {
      if (at > size - 8) at = size - 8;
      if (shift_case_of_word<'A', 'Z'>(texts_detail::word_at(&text[at])) !=
          texts_detail::word_at(&lower[at])) {
        return false;
      }
      if (at == size - 8) return true;
    }
  }
  if (size >= 4) {
    const std::uint64_t ends = texts_detail::ends_of(text.data(), size);
    return shift_case_of_word<'A', 'Z'>(ends) ==
           texts_detail::ends_of(lower.data(), size);
  }
  for (std::size_t i = 0; i < size; ++i) {
    const char byte = text[i];
    const char low =
        byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte ^ 0x20) : byte;
    if (low != lower[i]) return false;
  }
  return true;
}

}  // namespace common
