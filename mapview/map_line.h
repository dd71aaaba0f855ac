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
#include <memory>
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

// Cuts a file into lines. CR LF and LF both end a line; a CR not followed
// by LF is a byte of the line. The last line needs no line end; a file that
// ends with a line end has no empty line after it.
class LineReader {
 public:
  // Lines longer than this are cut there and marked too long; the bytes
  // up to their line end are read and dropped, so memory stays bounded
  // whatever the file holds.
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;

  // Reads the file open as descriptor `fd` (not closed by the reader),
  // `block_bytes` per system call.
  explicit LineReader(int fd, std::size_t block_bytes = 256 * 1024);

  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its line end, valid until the next call; false
  // at the end of the file, or when a read is refused (then error() gives
  // its errno value).
  [[nodiscard]] bool read_line(std::string_view& line);

  // True when the line last read was longer than kMaxLineBytes.
  [[nodiscard]] bool too_long() const {
    return too_long_;
  }
  // The errno value of a refused read, or 0.
  [[nodiscard]] int error() const {
    return error_;
  }

 private:
  bool refill();

  int fd_;
  std::size_t block_bytes_;
  std::unique_ptr<char[]> block_;
  const char* next_ = nullptr;
  const char* limit_ = nullptr;
  bool ended_ = false;
  bool too_long_ = false;
  int error_ = 0;
  std::string carried_;  // a line that goes on into the next block
};

}  // namespace mapview
