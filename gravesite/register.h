// gravesite/register.h: the register of graves, graves.csv, read into rows.
//
// The register is CSV as RFC 4180 describes it and spreadsheets save it:
// fields separated by commas, semicolons or tabs (the first of these that
// gives the first row a grave column), rows by CR LF, LF or CR alone, a
// field in double quotes may hold separators, line ends and quotes written
// twice. Its first row names the columns; the column named "grave" (any
// case, blanks around the name ignored) holds the identifier of each row's
// grave, as the map links name it ("bb012a"), in any case. Every other
// column is shown, in the register's order.
//
// A register that is not UTF-8 as a whole is read as Windows-1252, in which
// spreadsheets on Windows save CSV. A UTF-8 byte order mark at the start is
// dropped, and the rest is then UTF-8: bytes that are no UTF-8 become
// U+FFFD.
//
// Reading never fails on the bytes: what cannot be taken as it stands is a
// note with the line it is on, and reading goes on with the next row; a
// quoted field that never closes leaves out its own row alone.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gravesite/note.h"

namespace gravesite {

struct RegisterRow {
  std::string grave;     // the identifier, lower-cased
  std::size_t line = 0;  // where the row starts
};

class Register {
 public:
  // Every column but the grave's, in the register's order.
  std::vector<std::string> headings;
  std::vector<RegisterRow> rows;  // in the register's order, by add_row
  std::vector<Note> notes;        // in line order
  bool names_graves = false;      // its first row has a grave column
  char separator = ',';           // between fields: ',', ';' or a tab
  bool windows_1252 = false;      // read as Windows-1252

  // The value of row `row` under headings[column].
  [[nodiscard]] std::string_view value(std::size_t row,
                                       std::size_t column) const;

  // Adds `row` with its `values`, one per heading, in the same order.
  void add_row(RegisterRow row, std::span<const std::string> values);

  // The rows of the grave `identifier` (any case), in the register's order.
  // Valid until the rows change; call index() after changing them.
  [[nodiscard]] std::vector<std::size_t> rows_of(
      std::string_view identifier) const;
  void index();

 private:
  // Every row's values, one after the other, and where each one ends
  // (headings.size() of them a row): a register of a million rows is held
  // in two blocks, not in millions of strings.
  std::string text_;
  std::vector<std::size_t> ends_;
  std::vector<std::size_t> by_grave_;  // row numbers sorted by grave, line
};

// The register held in `bytes`: the rows that name a grave, indexed. A
// register without a grave column gives no rows and one note.
[[nodiscard]] Register read_register(std::string_view bytes);

// `bytes` read as Windows-1252, in UTF-8.
[[nodiscard]] std::string from_windows_1252(std::string_view bytes);

}  // namespace gravesite
