// web/lines.h: the one split of a text file into lines, and the wording of
// what the web-side tools say about a map's lines.
//
// A line ends in LF or CR LF; a CR alone is a byte of its line, the last
// line needs no line end, and a text that ends with a line end has no
// empty line after it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace web {

// The next line of `bytes` from `at`, without its line end; `at` moves
// past it. Call while `at` < bytes.size().
[[nodiscard]] std::string_view next_line(std::string_view bytes,
                                         std::size_t& at);

// "1 area", "2 areas": `count` and the word for it.
[[nodiscard]] std::string count_text(std::size_t count, std::string_view one,
                                     std::string_view more);

// What the summaries say of a line of a map that is no area line, and of
// the `count` more of them past those named one by one.
inline constexpr std::string_view kNotAreaLine = "not an area line, skipped";
[[nodiscard]] std::string more_other_lines_text(std::size_t count);

}  // namespace web
