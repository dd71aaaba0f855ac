#include "web/map_file.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

namespace web {
namespace {

constexpr std::string_view kOpening = "<area coords=\"";
constexpr std::string_view kHref = "\" href=\"";
constexpr std::string_view kAlt = "\" alt=\"";
constexpr std::string_view kClosing = "\">";
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kMaxLineBytes = 1 << 20;

bool is_digit(char byte) {
  return byte >= '0' && byte <= '9';
}

bool is_hex_digit(char byte) {
  return is_digit(byte) || (byte >= 'A' && byte <= 'F') ||
         (byte >= 'a' && byte <= 'f');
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

// Whether `value` is one as tovriga writes it (see the header); when it
// is, and `out` is given, its bytes are appended to `out` with the
// references made the bytes they stand for.
bool read_value(std::string_view value, bool is_link, std::string* out) {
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
      if (out) out->append(value.substr(run, i - run)) += referenced;
      i += length - 1;
      run = i + 1;
    } else if (is_link &&
               (byte != '%' || i + 2 >= value.size() ||
                !is_hex_digit(value[i + 1]) || !is_hex_digit(value[i + 2]))) {
      return false;
    }
  }
  if (out) out->append(value.substr(run));
  return true;
}

// The area of `line` (without its line end), numbered 0, with the line
// appended to `text`, and after it those of its values that hold a
// reference, unescaped; nothing, and `text` as it was, for no area line.
std::optional<MapArea> parse_area_line(std::string_view line,
                                       std::string& text) {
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
  const std::size_t alt_at = alt_end + kAlt.size();
  const std::string_view href = rest.substr(href_at, alt_end - href_at);
  const std::string_view alt = rest.substr(alt_at);
  if (!read_value(href, true, nullptr) || !read_value(alt, false, nullptr)) {
    return std::nullopt;
  }
  double values[4];
  std::string_view coords =
      line.substr(kOpening.size(), coords_end - kOpening.size());
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = coords.find(',');
    if ((i < 3) != (comma != std::string_view::npos)) return std::nullopt;
    const std::optional<double> value =
        parse_coordinate(coords.substr(0, comma));
    if (!value) return std::nullopt;
    values[i] = *value;
    coords = i < 3 ? coords.substr(comma + 1) : std::string_view();
  }

  const std::size_t at = text.size();
  text.append(line);
  const auto span = [&](std::size_t from, std::size_t size) {
    return TextSpan{static_cast<std::uint32_t>(from),
                    static_cast<std::uint32_t>(size)};
  };
  // A value without a reference is its place in the line.
  const auto value = [&](std::string_view bytes, std::size_t from,
                         bool is_link) {
    if (bytes.find('&') == std::string_view::npos) {
      return span(at + from, bytes.size());
    }
    const std::size_t start = text.size();
    (void)read_value(bytes, is_link, &text);
    return span(start, text.size() - start);
  };
  MapArea area{values[0], values[1], values[2], values[3], {}, {}, {}, 0};
  area.line = span(at, line.size());
  area.href = value(href, href_at, true);
  area.alt = value(alt, alt_at, false);
  return area;
}

// Takes the lines of `bytes` into `map`, the last one only `at_end` (else
// it may go on in the next block); gives how many bytes were taken.
std::size_t take_lines(MapFile& map, std::string_view bytes, bool at_end) {
  std::size_t next = 0;
  while (next < bytes.size()) {
    const std::size_t end = std::min(bytes.find('\n', next), bytes.size());
    if (end == bytes.size() && !at_end) break;
    std::string_view line = bytes.substr(next, end - next);
    if (end < bytes.size() && line.ends_with('\r')) line.remove_suffix(1);
    next = end + 1;
    ++map.line_count;
    if (std::optional<MapArea> area = parse_area_line(line, map.text)) {
      area->number = map.line_count;
      map.areas.push_back(*area);
    } else if (map.other_count++ < kListedOthers) {
      map.others.push_back(map.line_count);
    }
  }
  return std::min(next, bytes.size());
}

}  // namespace

MapFile parse_map(std::string_view bytes) {
  MapFile map;
  take_lines(map, bytes, true);
  return map;
}

std::optional<MapFile> read_map_file(int fd, std::string& why,
                                     std::uint64_t limit) {
  try {
    MapFile map;
    // Room for what a regular file can hold, so that nothing is moved as
    // it grows: every area line has 40 bytes or more with its line end.
    // Room only reserved is not touched, so it costs no memory.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      const auto size = static_cast<std::size_t>(info.st_size);
      map.areas.reserve(std::min<std::size_t>(size / 40 + 1, 1 << 20));
      map.text.reserve(std::min<std::size_t>(size, 1 << 26));
    }
    // The block holds the start of a line read but not yet taken, at most
    // kMaxLineBytes of it, and then what the next read gives.
    const auto block =
        std::make_unique_for_overwrite<char[]>(kMaxLineBytes + kBlockBytes);
    std::size_t held = 0;
    std::uint64_t total = 0;
    for (bool at_end = false; !at_end;) {
      ssize_t got = -1;
      do {
        got = ::read(fd, block.get() + held, kBlockBytes);
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        why = std::strerror(errno);
        return std::nullopt;
      }
      if ((total += static_cast<std::size_t>(got)) > limit) {
        why = "larger than " + std::to_string(limit >> 20) +
              " MiB, or never ends: not a map file";
        return std::nullopt;
      }
      at_end = got == 0;
      const std::string_view bytes(block.get(),
                                   held + static_cast<std::size_t>(got));
      if (!at_end && bytes.find('\n', held) == std::string_view::npos) {
        // A line this long is no area line: of it only a NUL is kept,
        // which starts no area line, so that a file without line ends
        // takes no memory.
        held = bytes.size();
        if (held > kMaxLineBytes) block[0] = '\0', held = 1;
        continue;
      }
      const std::size_t taken = take_lines(map, bytes, at_end);
      held = bytes.size() - taken;
      std::memmove(block.get(), bytes.data() + taken, held);
    }
    return map;
  } catch (const std::bad_alloc&) {
    why = "out of memory";
    return std::nullopt;
  }
}

}  // namespace web
