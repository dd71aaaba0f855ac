/*
 * Splits text into lines through a position the caller keeps, and words counts for messages.
 */
#include "web/lines.h"

namespace web {

std::string_view next_line(std::string_view bytes, std::size_t& at) {
  const std::size_t lf = bytes.find('\n', at);
  const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
  std::string_view line = bytes.substr(at, end - at);
  // For "a\nb" the position goes 0, 2, 3; 3 is the size, which ends the caller's loop.
  at = lf == std::string_view::npos ? bytes.size() : lf + 1;
  // "a\r\n" gives "a", but a final "a\r" keeps its CR.
  if (lf != std::string_view::npos && line.ends_with('\r')) {
    line.remove_suffix(1);
  }
  return line;
}

std::string count_text(std::size_t count, std::string_view one,
                       std::string_view more) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : more);
}

std::string more_other_lines_text(std::size_t count) {
  return std::to_string(count) + " more lines that are no area lines, skipped";
}

}  // namespace web
