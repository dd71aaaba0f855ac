/*
 * Makes input bytes fit for a page in two passes: valid_utf8 walks the text by the lengths
 * sequence_at finds and replaces what is malformed, then escape_for_page has the markup characters
 * and control bytes of that valid text replaced.
 */
#include "gravesite/page_text.h"

#include <cstddef>

#include "common/html.h"

namespace gravesite {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t sequence_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // Must precede the reads below, which would otherwise run past the end: E2 82 at the end of a
  // text needs three bytes and has two.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string valid_utf8(std::string_view text, bool& changed) {
  changed = false;
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = sequence_at(text, at);
    if (length == 0) {
      out += kReplacement;
      changed = true;
      // Steps over one byte, not the length the lead promised, so a good character right after a
      // broken lead is kept.
      ++at;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

std::string escape_for_page(std::string_view text) {
  bool changed = false;
  const std::string valid = valid_utf8(text, changed);
  return common::escaped_html(valid, common::ControlBytes::kReplaced,
                              common::Quotes::kBoth);
}

}  // namespace gravesite
