#include "mapview/map_line.h"

#include <errno.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <system_error>

namespace mapview {
namespace {

constexpr std::string_view kOpening = "<area coords=\"";
constexpr std::string_view kHref = "\" href=\"";
constexpr std::string_view kAlt = "\" alt=\"";
constexpr std::string_view kClosing = "\">";

bool is_digit(char byte) {
  return byte >= '0' && byte <= '9';
}

bool is_hex_digit(char byte) {
  return is_digit(byte) || (byte >= 'A' && byte <= 'F') ||
         (byte >= 'a' && byte <= 'f');
}

// The length of the digits at the start of `text`.
std::size_t digit_run(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n]))
    ++n;
  return n;
}

// One coordinate: "-"? then 1 to 18 digits, or a digit, "." and 1 to 6
// digits or nothing, "E", a sign and 2 digits. The limits keep every value
// far inside a double, so the conversion cannot fail.
std::optional<double> parse_coordinate(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') ++at;
  const std::size_t digits = digit_run(text.substr(at));
  if (digits == 0) return std::nullopt;
  if (at + digits != text.size()) {
    // The exponent form: one digit before the point.
    std::size_t e = at + 1;
    if (digits != 1) return std::nullopt;
    if (e < text.size() && text[e] == '.') {
      const std::size_t fraction = digit_run(text.substr(e + 1));
      if (fraction == 0 || fraction > 6) return std::nullopt;
      e += 1 + fraction;
    }
    if (text.size() - e != 4 || text[e] != 'E' ||
        (text[e + 1] != '+' && text[e + 1] != '-') || !is_digit(text[e + 2]) ||
        !is_digit(text[e + 3])) {
      return std::nullopt;
    }
  } else if (digits > 18) {
    return std::nullopt;
  }
  // from_chars ignores the locale, as the parse must.
  double value = 0;
  const char* const first = text.data();
  const auto [end, error] = std::from_chars(first, first + text.size(), value);
  if (error != std::errc() || end != first + text.size()) return std::nullopt;
  return value;
}

// A value as tovriga writes it: no double quote, < or >, and & only as
// the start of one of the four references; in a link no byte below 32, no
// 127, # ? or \, and % only before two hexadecimal digits.
bool is_escaped_value(std::string_view value, bool is_link) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte == '"' || byte == '<' || byte == '>' || byte == 0) return false;
    if (byte == '&') {
      const std::string_view rest = value.substr(i);
      if (!rest.starts_with("&amp;") && !rest.starts_with("&lt;") &&
          !rest.starts_with("&gt;") && !rest.starts_with("&quot;")) {
        return false;
      }
    } else if (is_link) {
      if (byte < 32 || byte == 127 || byte == '#' || byte == '?' ||
          byte == '\\') {
        return false;
      }
      if (byte == '%' && (i + 2 >= value.size() ||
                          !is_hex_digit(value[i + 1]) ||
                          !is_hex_digit(value[i + 2]))) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

std::optional<AreaLine> parse_area_line(std::string_view line) {
  if (!line.starts_with(kOpening) || !line.ends_with(kClosing)) {
    return std::nullopt;
  }
  std::string_view rest = line.substr(kOpening.size());
  rest.remove_suffix(kClosing.size());
  // The values hold no double quote, so the first of each separator ends
  // the value before it.
  const std::size_t href_at = rest.find(kHref);
  if (href_at == std::string_view::npos) return std::nullopt;
  const std::size_t alt_at = rest.find(kAlt, href_at + kHref.size());
  if (alt_at == std::string_view::npos) return std::nullopt;

  AreaLine area{};
  area.coords = rest.substr(0, href_at);
  area.href = rest.substr(href_at + kHref.size(),
                          alt_at - href_at - kHref.size());
  area.alt = rest.substr(alt_at + kAlt.size());
  if (!is_escaped_value(area.href, true) ||
      !is_escaped_value(area.alt, false)) {
    return std::nullopt;
  }

  double* const values[] = {&area.left, &area.top, &area.right, &area.bottom};
  std::string_view coords = area.coords;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = coords.find(',');
    if ((i < 3) != (comma != std::string_view::npos)) return std::nullopt;
    const std::optional<double> value = parse_coordinate(coords.substr(0, comma));
    if (!value) return std::nullopt;
    *values[i] = *value;
    coords = i < 3 ? coords.substr(comma + 1) : std::string_view();
  }
  return area;
}

std::string unescape_attribute(std::string_view value) {
  static constexpr struct {
    std::string_view reference;
    char byte;
  } kReferences[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string out;
  out.reserve(value.size());
  std::size_t i = 0;
  while (i < value.size()) {
    const std::size_t amp = value.find('&', i);
    out.append(value.substr(i, amp - i));
    if (amp == std::string_view::npos) break;
    i = amp + 1;
    char byte = '&';
    for (const auto& r : kReferences) {
      if (value.substr(amp).starts_with(r.reference)) {
        byte = r.byte;
        i = amp + r.reference.size();
        break;
      }
    }
    out += byte;
  }
  return out;
}

// ---- LineReader -------------------------------------------------------------

LineReader::LineReader(int fd, std::size_t block_bytes)
    : fd_(fd),
      block_bytes_(block_bytes),
      block_(std::make_unique_for_overwrite<char[]>(block_bytes)) {
  next_ = limit_ = block_.get();
}

bool LineReader::refill() {
  if (ended_) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, block_.get(), block_bytes_);
    if (got > 0) {
      next_ = block_.get();
      limit_ = next_ + got;
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_ = errno;
    ended_ = true;
    return false;
  }
}

bool LineReader::read_line(std::string_view& line) {
  too_long_ = false;
  carried_.clear();
  bool carrying = false;   // the line began in an earlier block
  bool line_end = false;   // it ends in an LF, not at the end of the file
  for (;;) {
    if (next_ == limit_ && !refill()) {
      if (error_ != 0 || !carrying) return false;
      break;  // the last line, without a line end
    }
    const auto* found = static_cast<const char*>(
        std::memchr(next_, '\n', static_cast<std::size_t>(limit_ - next_)));
    const char* const stop = found != nullptr ? found : limit_;
    if (!carrying && found != nullptr) {
      // The common case: the whole line stands in the block.
      line = std::string_view(next_, static_cast<std::size_t>(stop - next_));
      next_ = stop + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.size() > kMaxLineBytes) {
        line = line.substr(0, kMaxLineBytes);
        too_long_ = true;
      }
      return true;
    }
    // One byte more than the limit is kept, to tell a line of exactly
    // kMaxLineBytes and its CR from a longer one.
    const std::size_t room = kMaxLineBytes + 2 - std::min(carried_.size(),
                                                          kMaxLineBytes + 2);
    carried_.append(next_,
                    std::min(room, static_cast<std::size_t>(stop - next_)));
    carrying = true;
    next_ = found != nullptr ? stop + 1 : limit_;
    if (found != nullptr) {
      line_end = true;
      break;
    }
  }
  // A CR is part of the line end only right before an LF; a CR that ends
  // the file stays in the last line.
  if (line_end && !carried_.empty() && carried_.back() == '\r') {
    carried_.pop_back();
  }
  line = carried_;
  if (line.size() > kMaxLineBytes) {
    line = line.substr(0, kMaxLineBytes);
    too_long_ = true;
  }
  return true;
}

}  // namespace mapview
