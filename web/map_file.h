// web/map_file.h: map files as tovriga writes them, read back.
//
// A map file is lines that end in CR LF or LF; a CR alone is a byte of its
// line, the last line needs no line end, and a file that ends with a line
// end has no empty line after it. An area line is exactly
//   <area coords="L,T,R,B" href="LINK" alt="ALT">
// with nothing before or after it, or for a polygon exactly
//   <area shape="poly" coords="X1,Y1,X2,Y2,..." href="LINK" alt="ALT">
// with one vertex or more. L, T, R, B and the vertices' X and Y are whole
// numbers with an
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

struct MapArea {
  // A rectangle's edges as written; for a polygon the least box around its
  // vertices.
  double left = 0, top = 0, right = 0, bottom = 0;
  std::string line;        // as written, without its line end
  std::string coords;      // as written: "10,268,32,280"
  std::string href;        // its references made bytes; %XX stays as written
  std::string alt;         // its references made bytes
  std::size_t number = 0;  // of the line in the file, from 1
};

// Whether `area` is a polygon (shape="poly"), and its vertices, X1, Y1, X2,
// Y2, ..., from its coords; empty for a rectangle.
[[nodiscard]] bool is_polygon(const MapArea& area);
[[nodiscard]] std::vector<double> polygon_of(const MapArea& area);

// Of the lines that are no area lines only the numbers of the first
// kListedOthers are kept, and the count of all.
constexpr std::size_t kListedOthers = 100;

struct MapFile {
  std::vector<MapArea> areas;  // in the order of their lines
  std::size_t line_count = 0;
  std::size_t other_count = 0;      // lines that are no area lines
  std::vector<std::size_t> others;  // the first of them, ascending
};

// A map file larger than this is refused: it is no map.
constexpr std::uint64_t kMaxMapBytes = std::uint64_t{1} << 30;

// The map file whose bytes are `bytes`.
[[nodiscard]] MapFile parse_map(std::string_view bytes);

// The map file open as `fd`, read whole (web/whole_file.h). Nothing, with
// `why` set to a reason for a person, when a read is refused (the system's
// reason), when more than `limit` bytes come (so a map that never ends, a
// FIFO or /dev/zero, is refused too), or when memory runs out.
[[nodiscard]] std::optional<MapFile> read_map_file(
    int fd, std::string& why, std::uint64_t limit = kMaxMapBytes);

}  // namespace web
