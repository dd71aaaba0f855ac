/*
 * Turns the raw bytes of drawing text into what is shown, in two stages. An MTEXT goes first
 * through mtext_lines, which splits it and strips its formatting but leaves %% codes, \U+ escapes
 * and odd bytes alone; each line then goes through text_shown, as a plain label does directly. The
 * order matters: a brace or backslash decoded from an escape too early would be taken for
 * formatting.
 */
#include "area-image/label_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace area_image {

using namespace common;

namespace {

// Does not check `c`; the callers here pass no surrogates and at most 0xFFFF. For example, 0xE9
// gives the bytes C3 A9.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character of "\U+XXXX" at `at`, or nothing.
std::optional<std::uint32_t> unicode_escape(TextView text, std::size_t at) {
  // The length is tested first, as the reads up to at + 6 rely on it.
  if (at + 7 > text.size() || text[at] != '\\' ||
      (text[at + 1] != 'U' && text[at + 1] != 'u') || text[at + 2] != '+') {
    return std::nullopt;
  }
  std::uint32_t c = 0;
  for (std::size_t i = at + 3; i < at + 7; ++i) {
    const int v = hex_value(text[i]);
    if (v < 0) return std::nullopt;
    c = c * 16 + static_cast<std::uint32_t>(v);
  }
  // Zero and surrogates are refused; text_shown then copies the escape as ordinary text.
  if (c == 0 || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
  return c;
}

}  // namespace

std::string text_shown(TextView label) {
  std::string out;
  std::size_t i = 0;
  while (i < label.size()) {
    const char c = label[i];
    if (c == '%' && i + 2 < label.size() && label[i + 1] == '%') {
      const char code = label[i + 2];
      const char lower = lower_byte(code);
      if (lower == 'c') {
        append_utf8(out, 0x2300);
      } else if (lower == 'd') {
        append_utf8(out, 0xB0);
      } else if (lower == 'p') {
        append_utf8(out, 0xB1);
      } else if (code == '%') {
        out += '%';
      } else if (lower == 'u' || lower == 'o' || lower == 'k') {
        // underline, overline and strike-through switches: not drawn
      } else if (code >= '0' && code <= '9') {
        // Takes at most three digits, so %%0651 is "A" followed by "1", and n stays below 1000.
        // Numbers under 32 add nothing.
        std::uint32_t n = 0;
        std::size_t k = i + 2;
        while (k < label.size() && k < i + 5 && label[k] >= '0' &&
               label[k] <= '9') {
          n = n * 10 + static_cast<std::uint32_t>(label[k] - '0');
          ++k;
        }
        if (n >= 32) append_utf8(out, n);
        i = k;
        continue;
      } else {
        // Only the two signs are consumed; the byte after them is read afresh, since it may begin
        // a UTF-8 sequence or an escape.
        out += "%%";
        i += 2;
        continue;
      }
      i += 3;
      continue;
    }
    if (const auto escaped = unicode_escape(label, i)) {
      append_utf8(out, *escaped);
      i += 7;
      continue;
    }
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) {
      ++i;
    } else if (b < 128) {
      out += c;
      ++i;
    } else if (const std::size_t length = utf8_length(label, i)) {
      out.append(label.substr(i, length));
      i += length;
    } else {
      // Advances by one byte only, so the rest of a malformed sequence is judged anew.
      append_utf8(out, b);
      ++i;
    }
  }
  return out;
}

std::vector<Text> mtext_lines(TextView text) {
  // Starting with one line keeps back() valid and makes an empty text one empty line.
  std::vector<Text> lines(1);
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{' || c == '}') {
      ++i;
      continue;
    }
    // A backslash at the very end has no code after it and is kept as text.
    if (c != '\\' || i + 1 == text.size()) {
      lines.back() += c;
      ++i;
      continue;
    }
    const char code = text[i + 1];
    if (code == 'P') {
      lines.emplace_back();
      i += 2;
    } else if (code == '~') {
      lines.back() += ' ';
      i += 2;
    } else if (code == '\\' || code == '{' || code == '}') {
      lines.back() += code;
      i += 2;
    } else if (code == 'U' || code == 'u') {
      // \U+XXXX is left for text_shown.
      lines.back() += c;
      ++i;
    } else if (code == 'S') {
      // \Sa^b; stacked: drawn as a/b.
      std::size_t k = i + 2;
      while (k < text.size() && text[k] != ';') {
        const char s = text[k];
        lines.back() += s == '^' || s == '#' ? '/' : s;
        ++k;
      }
      // Without a ";" this lands past the end, which the loop's < test allows for.
      i = k + 1;
    } else if (code == 'L' || code == 'l' || code == 'O' || code == 'o' ||
               code == 'K' || code == 'k' || code == 'X' || code == 'N') {
      i += 2;
    } else {
      // \f, \F, \H, \W, \Q, \T, \A, \C, \c, \p and others run to ";".
      std::size_t k = i + 2;
      // Of \H2.5x;big only "big" is left; with no ";" the rest of the text is dropped.
      while (k < text.size() && text[k] != ';')
        ++k;
      i = k + 1;
    }
  }
  return lines;
}

}  // namespace area_image
