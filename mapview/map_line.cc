#include "mapview/map_line.h"

#include <charconv>
#include <cstdint>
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
  if (at + digits == text.size()) {
    // The whole number, the common case, without the general conversion.
    if (digits > 18) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
      value = value * 10 + (text[i] - '0');
    }
    return static_cast<double>(at == 1 ? -value : value);
  }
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
  // from_chars ignores the locale, as the parse must.
  double value = 0;
  const char* const first = text.data();
  const auto [end, error] = std::from_chars(first, first + text.size(), value);
  if (error != std::errc() || end != first + text.size()) return std::nullopt;
  return value;
}

// What each byte asks of a value: kNever bytes stand in no value, kInLink
// bytes in no link, and "&" and "%" must start a reference or an escape.
enum : unsigned char {
  kPlain = 0,
  kNever = 1,
  kInLink = 2,
  kAmp = 4,
  kPercent = 8
};

constexpr auto kByteRules = [] {
  struct Table {
    unsigned char rule[256];
  } table{};
  for (int b = 0; b < 32; ++b) {
    table.rule[b] = kInLink;
  }
  table.rule[0] = kNever;
  table.rule[127] = kInLink;
  table.rule[static_cast<unsigned char>('"')] = kNever;
  table.rule[static_cast<unsigned char>('<')] = kNever;
  table.rule[static_cast<unsigned char>('>')] = kNever;
  table.rule[static_cast<unsigned char>('#')] = kInLink;
  table.rule[static_cast<unsigned char>('?')] = kInLink;
  table.rule[static_cast<unsigned char>('\\')] = kInLink;
  table.rule[static_cast<unsigned char>('&')] = kAmp;
  table.rule[static_cast<unsigned char>('%')] = kPercent;
  return table;
}();

// A value as tovriga writes it: no double quote, < or >, and & only as
// the start of one of the four references; in a link no byte below 32, no
// 127, # ? or \, and % only before two hexadecimal digits.
bool is_escaped_value(std::string_view value, bool is_link) {
  const unsigned char asked =
      is_link ? (kNever | kInLink | kAmp | kPercent) : (kNever | kAmp);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char rule =
        kByteRules.rule[static_cast<unsigned char>(value[i])] & asked;
    if (rule == kPlain) continue;
    if (rule != kAmp && rule != kPercent) return false;
    const std::string_view rest = value.substr(i);
    if (rule == kAmp) {
      if (!rest.starts_with("&amp;") && !rest.starts_with("&lt;") &&
          !rest.starts_with("&gt;") && !rest.starts_with("&quot;")) {
        return false;
      }
    } else if (rest.size() < 3 || !is_hex_digit(rest[1]) ||
               !is_hex_digit(rest[2])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<AreaLine> parse_area_line(std::string_view line) {
  // The opening and the closing may not share bytes: in <area coords=">
  // they would.
  if (line.size() < kOpening.size() + kClosing.size() ||
      !line.starts_with(kOpening) || !line.ends_with(kClosing)) {
    return std::nullopt;
  }
  std::string_view rest = line.substr(kOpening.size());
  rest.remove_suffix(kClosing.size());
  // The values hold no double quote, so the first quote ends each value:
  // the coords, then the link.
  const std::size_t href_at = rest.find('"');
  if (href_at == std::string_view::npos ||
      rest.compare(href_at, kHref.size(), kHref) != 0) {
    return std::nullopt;
  }
  const std::size_t alt_at = rest.find('"', href_at + kHref.size());
  if (alt_at == std::string_view::npos ||
      rest.compare(alt_at, kAlt.size(), kAlt) != 0) {
    return std::nullopt;
  }

  AreaLine area{};
  area.coords = rest.substr(0, href_at);
  area.href =
      rest.substr(href_at + kHref.size(), alt_at - href_at - kHref.size());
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
    const std::optional<double> value =
        parse_coordinate(coords.substr(0, comma));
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
      {"&amp;",  '&'},
      {"&lt;",   '<'},
      {"&gt;",   '>'},
      {"&quot;", '"'}
  };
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

std::optional<CutLine> cut_line(std::string_view bytes, std::size_t next) {
  if (next >= bytes.size()) return std::nullopt;
  const std::size_t lf = bytes.find('\n', next);
  if (lf == std::string_view::npos) {
    return CutLine{bytes.substr(next), bytes.size()};
  }
  std::string_view line = bytes.substr(next, lf - next);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return CutLine{line, lf + 1};
}

}  // namespace mapview
