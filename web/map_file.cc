#include "web/map_file.h"

#include <errno.h>

#include <charconv>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "common/diagnostic.h"
#include "common/texts.h"
#include "web/lines.h"
#include "web/whole_file.h"

namespace web {
namespace {

constexpr std::string_view kOpening = "<area coords=\"";
constexpr std::string_view kHref = "\" href=\"";
constexpr std::string_view kAlt = "\" alt=\"";
constexpr std::string_view kClosing = "\">";

bool is_digit(char byte) {
  return byte >= '0' && byte <= '9';
}

bool is_hex_digit(char byte) {
  return common::hex_value(byte) >= 0;
}

std::size_t digit_run(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n]))
    ++n;
  return n;
}

// One coordinate: "-"? then 1 to 18 digits, or a digit, "." and 1 to 6
// digits or nothing, "E", a sign and 2 digits. The limits keep every value
// far inside a double. from_chars ignores the locale, as this must.
std::optional<double> parse_coordinate(std::string_view text) {
  const std::size_t at = text.starts_with('-') ? 1 : 0;
  const std::size_t digits = digit_run(text.substr(at));
  if (digits >= 1 && digits <= 18 && at + digits == text.size()) {
    std::int64_t value = 0;  // the common case, exact as a whole number
    std::from_chars(text.data(), text.data() + text.size(), value);
    return static_cast<double>(value);
  }
  std::size_t e = at + 1;
  if (digits == 1 && e < text.size() && text[e] == '.') {
    const std::size_t fraction = digit_run(text.substr(e + 1));
    e += fraction >= 1 && fraction <= 6 ? 1 + fraction : text.size();
  }
  double value = 0;
  const char* const end = text.data() + text.size();
  if (digits != 1 || text.size() < e || text.size() - e != 4 ||
      text[e] != 'E' || (text[e + 1] != '+' && text[e + 1] != '-') ||
      !is_digit(text[e + 2]) || !is_digit(text[e + 3]) ||
      std::from_chars(text.data(), end, value).ptr != end) {
    return std::nullopt;
  }
  return value;
}

// Whether `value` is one as tovriga writes it (see the header); its bytes
// are appended to `out` with the references made the bytes they stand for.
bool read_value(std::string_view value, bool is_link, std::string& out) {
  static constexpr struct {
    std::string_view name;
    char byte;
  } kReferences[] = {
      {"&amp;",  '&'},
      {"&lt;",   '<'},
      {"&gt;",   '>'},
      {"&quot;", '"'}
  };
  std::size_t run = 0;  // the start of the bytes not yet appended
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    // Most bytes stand for themselves in any value: those go first.
    if (byte >= 64 ? byte != '\\' && byte != 127
                   : (byte >= '\'' && byte < '<') || byte == '=' ||
                         byte == ' ' || byte == '!' || byte == '$') {
      continue;
    }
    if (byte == 0 || byte == '"' || byte == '<' || byte == '>') return false;
    if (byte == '&') {
      std::size_t length = 0;
      char referenced = 0;
      for (const auto& reference : kReferences) {
        if (value.substr(i).starts_with(reference.name)) {
          length = reference.name.size();
          referenced = reference.byte;
        }
      }
      if (length == 0 && !is_link && value.substr(i).starts_with("&#")) {
        // A control byte of an alt text as a decimal reference: &#27;.
        const char* const from = value.data() + i + 2;
        const char* const limit = value.data() + value.size();
        int code = 0;
        const auto [end, error] = std::from_chars(from, limit, code);
        if (error == std::errc() && end - from <= 3 && end != limit &&
            *end == ';' && code >= 1 && (code < 32 || code == 127)) {
          length = static_cast<std::size_t>(end - from) + 3;
          referenced = static_cast<char>(code);
        }
      }
      if (length == 0) return false;
      out.append(value.substr(run, i - run)) += referenced;
      i += length - 1;
      run = i + 1;
    } else if (is_link &&
               (byte != '%' || i + 2 >= value.size() ||
                !is_hex_digit(value[i + 1]) || !is_hex_digit(value[i + 2]))) {
      return false;
    }
  }
  out.append(value.substr(run));
  return true;
}

// The area of `line` (without its line end), numbered 0, its values with
// their references made bytes; nothing for no area line.
std::optional<MapArea> parse_area_line(std::string_view line) {
  // The opening and the closing may not share bytes: in <area coords=">
  // they would.
  if (line.size() < kOpening.size() + kClosing.size() ||
      !line.starts_with(kOpening) || !line.ends_with(kClosing)) {
    return std::nullopt;
  }
  // No value holds a double quote, so the first quote ends each value.
  const std::string_view rest = line.substr(0, line.size() - kClosing.size());
  const std::size_t coords_end = rest.find('"', kOpening.size());
  if (coords_end == std::string_view::npos ||
      rest.compare(coords_end, kHref.size(), kHref) != 0) {
    return std::nullopt;
  }
  const std::size_t href_at = coords_end + kHref.size();
  const std::size_t alt_end = rest.find('"', href_at);
  if (alt_end == std::string_view::npos ||
      rest.compare(alt_end, kAlt.size(), kAlt) != 0) {
    return std::nullopt;
  }
  MapArea area;
  if (!read_value(rest.substr(href_at, alt_end - href_at), true, area.href) ||
      !read_value(rest.substr(alt_end + kAlt.size()), false, area.alt)) {
    return std::nullopt;
  }
  const std::string_view coords =
      line.substr(kOpening.size(), coords_end - kOpening.size());
  double* const values[] = {&area.left, &area.top, &area.right, &area.bottom};
  std::string_view left = coords;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = left.find(',');
    if ((i < 3) != (comma != std::string_view::npos)) return std::nullopt;
    const std::optional<double> value = parse_coordinate(left.substr(0, comma));
    if (!value) return std::nullopt;
    *values[i] = *value;
    left = i < 3 ? left.substr(comma + 1) : std::string_view();
  }
  area.line = line;
  area.coords = coords;
  return area;
}

}  // namespace

MapFile parse_map(std::string_view bytes) {
  MapFile map;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::string_view line = next_line(bytes, at);
    ++map.line_count;
    if (std::optional<MapArea> area = parse_area_line(line)) {
      area->number = map.line_count;
      map.areas.push_back(std::move(*area));
    } else if (map.other_count++ < kListedOthers) {
      map.others.push_back(map.line_count);
    }
  }
  return map;
}

std::optional<MapFile> read_map_file(int fd, std::string& why,
                                     std::uint64_t limit) {
  try {
    std::string bytes;
    if (const int error = read_whole_file(fd, limit, bytes)) {
      why = error == EFBIG ? "larger than " + std::to_string(limit >> 20) +
                                 " MiB, or never ends: not a map file"
                           : common::describe_errno(error);
      return std::nullopt;
    }
    return parse_map(bytes);
  } catch (const std::bad_alloc&) {
    why = "out of memory";
    return std::nullopt;
  }
}

}  // namespace web
