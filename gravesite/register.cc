#include "gravesite/register.h"

#include <csv.h>

#include <algorithm>
#include <new>
#include <optional>

#include "common/texts.h"
#include "gravesite/page_text.h"

namespace gravesite {
namespace {

// Fields keep their blanks: RFC 4180 counts them as part of the field,
// while the CSV library trims them by default.
int no_blank(unsigned char) {
  return 0;
}

bool is_line_end(char c) {
  return c == '\r' || c == '\n';
}

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// The rows as the CSV library hands them over, each with the line it
// starts on, turned into the register as they come.
class RowTaker {
 public:
  explicit RowTaker(Register& out) : out_(out) {}

  // The library is fed one line at a time, so the line of a row's first
  // byte is known: a row opens at the first line that holds more than a
  // line end, and a quoted field may carry it over later lines.
  void begin_line(std::size_t number, std::string_view line) {
    line_ = number;
    if (!open_ && !std::all_of(line.begin(), line.end(), is_line_end)) {
      open_ = true;
      start_ = number;
    }
  }
  void field(std::string_view bytes) {
    if (!open_) {  // after a lone CR, which ends a row inside a line
      open_ = true;
      start_ = line_;
    }
    bool changed = false;
    fields_.push_back(valid_utf8(bytes, changed));
    not_utf8_ = not_utf8_ || changed;
  }
  void end_row() {
    if (open_ || !fields_.empty()) take_row();
    fields_.clear();
    not_utf8_ = false;
    open_ = false;
  }
  // Drops the row read so far, after a line the library refused.
  void drop_row() {
    fields_.clear();
    not_utf8_ = false;
    open_ = false;
  }
  // After the last row: a register without its first row is a note too.
  void finish() {
    if (columns_ == 0) out_.notes.push_back({0, "empty: there is no register"});
  }
  std::size_t row_start() const {
    return open_ ? start_ : line_;
  }
  bool row_open() const {
    return open_;
  }

 private:
  void note(std::string text) {
    out_.notes.push_back({start_, std::move(text)});
  }

  void take_header() {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (!grave_column_ &&
          common::lower_case(without_blanks(fields_[i])) == "grave") {
        grave_column_ = i;
      } else {
        out_.headings.push_back(fields_[i]);
      }
    }
    columns_ = fields_.size();
    out_.names_graves = grave_column_.has_value();
    if (!grave_column_) {
      note("no column is named grave: the register is not used");
    }
  }

  void take_row() {
    if (not_utf8_) note("bytes that are no UTF-8, shown as U+FFFD");
    if (columns_ == 0) {
      take_header();
      return;
    }
    if (!grave_column_) return;
    if (fields_.size() > columns_) {
      note(std::to_string(fields_.size()) + " fields where the first row has " +
           std::to_string(columns_) + ": the last ones are not shown");
    }
    fields_.resize(columns_);
    RegisterRow row;
    row.grave = common::lower_case(without_blanks(fields_[*grave_column_]));
    row.line = start_;
    if (row.grave.empty()) {
      note("no grave named: the row is not used");
      return;
    }
    fields_.erase(fields_.begin() +
                  static_cast<std::ptrdiff_t>(*grave_column_));
    out_.add_row(std::move(row), fields_);
  }

  Register& out_;
  std::vector<std::string> fields_;
  std::optional<std::size_t> grave_column_;
  std::size_t columns_ = 0;  // of the first row; 0 before it
  std::size_t line_ = 0;
  std::size_t start_ = 0;
  bool open_ = false;
  bool not_utf8_ = false;
};

void on_field(void* bytes, std::size_t size, void* taker) {
  static_cast<RowTaker*>(taker)->field(
      std::string_view(static_cast<const char*>(bytes), size));
}

void on_row_end(int, void* taker) {
  static_cast<RowTaker*>(taker)->end_row();
}

// The library's parser, freed however reading ends.
class Parser {
 public:
  Parser() {
    if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) {
      throw std::bad_alloc();
    }
    csv_set_space_func(&parser_, no_blank);
  }
  ~Parser() {
    csv_free(&parser_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  csv_parser* get() {
    return &parser_;
  }

 private:
  csv_parser parser_{};
};

}  // namespace

std::vector<std::size_t> Register::rows_of(std::string_view identifier) const {
  // Row numbers and the grave looked for, compared by their graves.
  struct ByGrave {
    const std::vector<RegisterRow>& rows;
    bool operator()(std::size_t row, const std::string& grave) const {
      return rows[row].grave < grave;
    }
    bool operator()(const std::string& grave, std::size_t row) const {
      return grave < rows[row].grave;
    }
  };
  const auto [first, last] =
      std::equal_range(by_grave_.begin(), by_grave_.end(),
                       common::lower_case(identifier), ByGrave{rows});
  return {first, last};
}

std::string_view Register::value(std::size_t row, std::size_t column) const {
  const std::size_t at = row * headings.size() + column;
  const std::size_t begin = at == 0 ? 0 : ends_[at - 1];
  return std::string_view(text_).substr(begin, ends_[at] - begin);
}

void Register::add_row(RegisterRow row, std::span<const std::string> values) {
  for (const std::string& value : values) {
    text_ += value;
    ends_.push_back(text_.size());
  }
  rows.push_back(std::move(row));
}

void Register::index() {
  // Read whole: what the blocks grew by on the way is given back.
  text_.shrink_to_fit();
  ends_.shrink_to_fit();
  rows.shrink_to_fit();
  by_grave_.resize(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    by_grave_[i] = i;
  std::stable_sort(by_grave_.begin(), by_grave_.end(),
                   [this](std::size_t a, std::size_t b) {
                     return rows[a].grave < rows[b].grave;
                   });
}

namespace {

// Windows-1252's bytes 128 to 159 as Unicode; the five it leaves undefined
// become U+FFFD.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The length of the line at the start of `bytes` with its line end: an
// LF, a CR LF, or a CR alone, as spreadsheets on the Mac end rows.
std::size_t line_length(std::string_view bytes) {
  const std::size_t end = bytes.find_first_of("\r\n");
  if (end == std::string_view::npos) return bytes.size();
  if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') {
    return end + 2;
  }
  return end + 1;
}

// The register read with `separator` between fields.
Register read_with(std::string_view bytes, char separator) {
  Register out;
  out.separator = separator;
  RowTaker taker(out);
  std::optional<Parser> parser(std::in_place);
  csv_set_delim(parser->get(), static_cast<unsigned char>(separator));
  std::size_t number = 0;
  std::size_t at = 0;
  std::size_t row_at = 0;  // where the open row's first line starts
  while (true) {
    while (at < bytes.size()) {
      const std::string_view line =
          bytes.substr(at, line_length(bytes.substr(at)));
      const bool was_open = taker.row_open();
      taker.begin_line(++number, line);
      if (!was_open && taker.row_open()) row_at = at;
      at += line.size();
      if (csv_parse(parser->get(), line.data(), line.size(), on_field,
                    on_row_end, &taker) == line.size()) {
        if (!taker.row_open()) row_at = at;
        continue;
      }
      if (csv_error(parser->get()) == CSV_ENOMEM) throw std::bad_alloc();
      out.notes.push_back(
          {taker.row_start(),
           number == taker.row_start()
               ? "a double quote out of place: the row is not used"
               : "a double quote out of place on line " +
                     std::to_string(number) + ": the row is not used"});
      taker.drop_row();
      parser.emplace();  // reading goes on with the next line
      csv_set_delim(parser->get(), static_cast<unsigned char>(separator));
      row_at = at;
    }
    if (csv_fini(parser->get(), on_field, on_row_end, &taker) == 0 &&
        csv_error(parser->get()) != CSV_EPARSE) {
      break;
    }
    // A quoted field that never closes took every later line into it:
    // only its own row is left out, and reading goes on after its first
    // line.
    const std::size_t start = taker.row_start();
    out.notes.push_back({start,
                         "a quoted field without its closing double quote: "
                         "the row is not used"});
    taker.drop_row();
    parser.emplace();
    csv_set_delim(parser->get(), static_cast<unsigned char>(separator));
    at = row_at + line_length(bytes.substr(row_at));
    number = start;
    row_at = at;
  }
  taker.finish();
  return out;
}

}  // namespace

std::string from_windows_1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else if (byte < 0xA0) {
      append_utf8(out, kWindows1252High[byte - 0x80]);
    } else {
      append_utf8(out, byte);
    }
  }
  return out;
}

Register read_register(std::string_view bytes) {
  std::string decoded;
  bool windows_1252 = false;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
  } else {
    bool changed = false;
    (void)valid_utf8(bytes, changed);
    if (changed) {
      decoded = from_windows_1252(bytes);
      bytes = decoded;
      windows_1252 = true;
    }
  }
  // The separator is the first of these that gives a grave column.
  Register out;
  for (const char separator : {',', ';', '\t'}) {
    Register tried = read_with(bytes, separator);
    const bool found = tried.names_graves;
    if (found || separator == ',') out = std::move(tried);
    if (found) break;
  }
  out.windows_1252 = windows_1252;
  std::stable_sort(
      out.notes.begin(), out.notes.end(),
      [](const Note& a, const Note& b) { return a.line < b.line; });
  out.index();
  return out;
}

}  // namespace gravesite
