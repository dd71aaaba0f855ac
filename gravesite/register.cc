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
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (i != *grave_column_) row.values.push_back(std::move(fields_[i]));
    }
    out_.rows.push_back(std::move(row));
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

void Register::index() {
  by_grave_.resize(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    by_grave_[i] = i;
  std::stable_sort(by_grave_.begin(), by_grave_.end(),
                   [this](std::size_t a, std::size_t b) {
                     return rows[a].grave < rows[b].grave;
                   });
}

Register read_register(std::string_view bytes) {
  Register out;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  RowTaker taker(out);
  std::optional<Parser> parser(std::in_place);
  std::size_t number = 0;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    const std::string_view line =
        bytes.substr(0, lf == std::string_view::npos ? bytes.size() : lf + 1);
    bytes.remove_prefix(line.size());
    taker.begin_line(++number, line);
    if (csv_parse(parser->get(), line.data(), line.size(), on_field, on_row_end,
                  &taker) == line.size()) {
      continue;
    }
    if (csv_error(parser->get()) == CSV_ENOMEM) throw std::bad_alloc();
    out.notes.push_back(
        {taker.row_start(),
         number == taker.row_start()
             ? "a double quote out of place: the row is not used"
             : "a double quote out of place on line " + std::to_string(number) +
                   ": the row is not used"});
    taker.drop_row();
    parser.emplace();  // reading goes on with the next line
  }
  if (csv_fini(parser->get(), on_field, on_row_end, &taker) != 0 ||
      csv_error(parser->get()) == CSV_EPARSE) {
    out.notes.push_back({taker.row_start(),
                         "a quoted field without its closing double quote: "
                         "the row is not used"});
    taker.drop_row();
  }
  taker.finish();
  std::stable_sort(
      out.notes.begin(), out.notes.end(),
      [](const Note& a, const Note& b) { return a.line < b.line; });
  out.index();
  return out;
}

}  // namespace gravesite
