/*
 * Copies a text into HTML in one pass, gathering the bytes that pass unchanged into runs and
 * writing a reference in place of each other byte; escaped_html is the appending form started on
 * an empty Text.
 */
#include "common/html.h"

#include <cstddef>

#include "common/texts.h"

namespace common {
namespace {

bool is_control(unsigned char byte) {
  return byte < 32 || byte == 127;
}

// The decimal reference of a byte: "&#" and its digits, then ";".
void append_numbered(Text& out, unsigned char byte) {
  out += "&#";
  append_digits(out, byte);
  out += ';';
}

}  // namespace

void append_escaped_html(Text& out, TextView text, ControlBytes controls,
                         Quotes quotes) {
  // The bytes that need no reference are appended in runs.
  std::size_t run = 0;
  // run is the first byte not yet copied: for a<b the "<" at 1 flushes "a" and sets run to 2, and
  // the tail "b" goes out after the loop.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const char* reference = nullptr;
    if (byte == '&') {
      reference = "&amp;";
    } else if (byte == '<') {
      reference = "&lt;";
    } else if (byte == '>') {
      reference = "&gt;";
    } else if (byte == '"') {
      reference = "&quot;";
    } else if (byte == '\'' && quotes == Quotes::kBoth) {
      reference = "&#39;";
    } else if (!is_control(byte) || controls == ControlBytes::kKept ||
               (controls == ControlBytes::kReplaced &&
                (byte == '\t' || byte == '\n' || byte == '\r'))) {
      continue;
    }
    out.append(text.substr(run, i - run));
    run = i + 1;
    // Null here means a control byte to replace. NUL takes the last branch even when numbering,
    // since &#0; is no valid reference in HTML.
    if (reference != nullptr) {
      out += reference;
    } else if (controls == ControlBytes::kNumbered && byte != 0) {
      append_numbered(out, byte);
    } else {
      out += "&#xFFFD;";
    }
  }
  out.append(text.substr(run));
}

Text escaped_html(TextView text, ControlBytes controls, Quotes quotes) {
  Text out;
  append_escaped_html(out, text, controls, quotes);
  return out;
}

}  // namespace common
