#include "web/map_file.h"

#include <errno.h>

#include <algorithm>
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
constexpr std::string_view kPolygonOpening = "<area shape=\"poly\" coords=\"";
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

// The numbers of a coords value, parse_coordinate's each, between commas.
std::optional<std::vector<double>> parse_coords(std::string_view coords) {
  std::vector<double> values;
  for (std::size_t at = 0;;) {
    const std::size_t comma = coords.find(',', at);
    const std::optional<double> value =
        parse_coordinate(coords.substr(at, comma - at));
    if (!value) return std::nullopt;
    values.push_back(*value);
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return values;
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
  const bool polygon = line.starts_with(kPolygonOpening);
  const std::string_view opening = polygon ? kPolygonOpening : kOpening;
  // The opening and the closing may not share bytes: in <area coords=">
  // they would.
  if (line.size() < opening.size() + kClosing.size() ||
      !line.starts_with(opening) || !line.ends_with(kClosing)) {
    return std::nullopt;
  }
  // No value holds a double quote, so the first quote ends each value.
  const std::string_view rest = line.substr(0, line.size() - kClosing.size());
  const std::size_t coords_end = rest.find('"', opening.size());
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
      line.substr(opening.size(), coords_end - opening.size());
  const std::optional<std::vector<double>> parsed = parse_coords(coords);
  if (!parsed) return std::nullopt;
  const std::vector<double>& values = *parsed;
  if (!polygon) {
    if (values.size() != 4) return std::nullopt;
    area.left = values[0];
    area.top = values[1];
    area.right = values[2];
    area.bottom = values[3];
  } else {
    if (values.size() % 2 != 0) return std::nullopt;
    area.left = area.right = values[0];
    area.top = area.bottom = values[1];
    for (std::size_t i = 0; i < values.size(); i += 2) {
      area.left = std::min(area.left, values[i]);
      area.right = std::max(area.right, values[i]);
      area.top = std::min(area.top, values[i + 1]);
      area.bottom = std::max(area.bottom, values[i + 1]);
    }
  }
  area.line = line;
  area.coords = coords;
  return area;
}

}  // namespace

bool is_polygon(const MapArea& area) {
  return area.line.starts_with(kPolygonOpening);
}

std::vector<double> polygon_of(const MapArea& area) {
  if (!is_polygon(area)) return {};
  return parse_coords(area.coords).value_or(std::vector<double>{});
}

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
