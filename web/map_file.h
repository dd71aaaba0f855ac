// web/map_file.h: map files as tovriga writes them, read back.
//
// A map file is lines that end in CR LF or LF; a CR alone is a byte of its
// line, the last line needs no line end, and a file that ends with a line
// end has no empty line after it. An area line is exactly
//   <area coords="L,T,R,B" href="LINK" alt="ALT">
// with nothing before or after it. L, T, R and B are whole numbers with an
// optional "-" ("-2"), or the exponent form of large values ("1E+07",
// "-1.234568E+07"). In LINK and ALT the bytes & < > and the double quote
// stand as &amp; &lt; &gt; &quot;, and in ALT the bytes 1 to 31 and 127
// also as decimal references (&#9;, &#27;); nothing else starts with "&".
// LINK holds no byte below 32, no 127, # ? or \, and % only before two
// hexadecimal digits. Every other line is no area line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

// `size` bytes of a map's text from `at` on.
struct TextSpan {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
};

struct MapArea {
  double left, top, right, bottom;
  TextSpan line;       // as written, without its line end
  TextSpan href;       // its references made bytes; %XX stays as written
  TextSpan alt;        // its references made bytes
  std::size_t number;  // of the line in the file, from 1
};

// Of the lines that are no area lines only the numbers of the first
// kListedOthers are kept, and the count of all.
constexpr std::size_t kListedOthers = 100;

struct MapFile {
  std::vector<MapArea> areas;  // in the order of their lines
  // The area lines one after another, each followed by those of its values
  // that hold a reference, unescaped; a value without one is its place in
  // the line.
  std::string text;
  std::size_t line_count = 0;
  std::size_t other_count = 0;      // lines that are no area lines
  std::vector<std::size_t> others;  // the first of them, ascending

  [[nodiscard]] std::string_view text_of(TextSpan span) const {
    return std::string_view(text).substr(span.at, span.size);
  }
};

// A map file larger than this is refused: it is no map.
constexpr std::uint64_t kMaxMapBytes = std::uint64_t{1} << 30;

// The map file whose bytes are `bytes`, at most kMaxMapBytes of them.
[[nodiscard]] MapFile parse_map(std::string_view bytes);

// The map file open as `fd`, read to its end in blocks. Nothing, with `why`
// set to a reason for a person, when a read is refused (the system's
// reason), when more than `limit` bytes come (so a map that never ends, a
// FIFO or /dev/zero, is refused too), or when memory runs out. A line of
// more than a MiB is no area line, and is not kept while it is read.
[[nodiscard]] std::optional<MapFile> read_map_file(
    int fd, std::string& why, std::uint64_t limit = kMaxMapBytes);

}  // namespace web
