// mapview/map_line.h: the lines of a map file as tovriga writes them, read
// back: the line cut from the file, the area element taken apart, and its
// attribute values unescaped.
//
// An area line is exactly
//   <area coords="L,T,R,B" href="LINK" alt="ALT">
// with nothing before or after it. L, T, R and B are whole numbers with an
// optional "-" ("-2"), or the exponent form of large values ("1E+07",
// "-1.234568E+07"). In LINK and ALT the bytes & < > and the double quote
// stand as &amp; &lt; &gt; &quot;; in LINK the bytes 0 to 31, 127, # % ? and
// \ stand as % and two hexadecimal digits. Any other line is not an area
// line.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mapview {

// One area line taken apart. The views point into the line given.
struct AreaLine {
  double left;
  double top;
  double right;
  double bottom;
  std::string_view coords;  // the coords value as written: "63,358,74,366"
  std::string_view href;    // the href value as written, still escaped
  std::string_view alt;     // the alt value as written, still escaped
};

// `line` (without its line end) taken apart, or nothing when it is not an
// area line of the form above.
[[nodiscard]] std::optional<AreaLine> parse_area_line(std::string_view line);

// An attribute value of an area line with &amp; &lt; &gt; and &quot; made
// the bytes they stand for; %XX stays as it is. Meant for values that
// parse_area_line accepted; any other "&" is left as it stands.
[[nodiscard]] std::string unescape_attribute(std::string_view value);

// The next line of `bytes` from `next` on, without its line end, and where
// the line after it starts; nothing at the end. CR LF and LF both end a
// line; a CR not followed by LF is a byte of the line. The last line needs
// no line end, and bytes that end with a line end have no empty line after
// it.
struct CutLine {
  std::string_view line;
  std::size_t next;
};
[[nodiscard]] std::optional<CutLine> cut_line(std::string_view bytes,
                                              std::size_t next);

}  // namespace mapview
