// The line editor sends, through terminal::Screen: the typed bytes, ESC [ n A
// and ESC [ n B (rows up and down), ESC [ n G (to column n), a blank over a
// deleted character's old cell, BEL for a refused character, CR LF.
#include "common/prompts.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "common/diagnostic.h"
#include "common/number_parse.h"
#include "common/numbers.h"
#include "common/terminal.h"

namespace common {
namespace {

using terminal::KeyInput;
using terminal::Screen;

constexpr std::size_t kMaxAnswer = 255;

// How long the rest of an escape sequence may take to arrive after ESC; a
// lone ESC (the Escape key) is then ignored.
constexpr int kEscapeWaitMs = 100;

bool is_blank(char c) {
  return c == ' ';
}

bool only_blanks(TextView rest) {
  return std::all_of(rest.begin(), rest.end(), is_blank);
}

// ---- Keys -------------------------------------------------------------------

enum class KeyKind {
  kNone,  // ignored
  kChar,
  kEnter,
  kBackspace,
  kDelete,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kBreak,
};

struct Key {
  KeyKind kind;
  char byte;
};

int must_read(KeyInput& in) {
  const int b = in.next();
  if (b < 0) fail(Failure::kInputPastEnd);
  return b;
}

Key plain_key(int b) {
  if (b == 13 || b == 10) return {KeyKind::kEnter, 0};
  if (b == 3) return {KeyKind::kBreak, 0};
  if (b == 8 || b == 127) return {KeyKind::kBackspace, 0};
  if (b >= 32) return {KeyKind::kChar, static_cast<char>(b)};
  return {KeyKind::kNone, 0};
}

// After ESC from a terminal: ESC [ params final, or ESC O final. Unknown
// sequences are read to their end and ignored whole.
Key escape_key(KeyInput& in) {
  if (!in.ready_within(kEscapeWaitMs)) return {KeyKind::kNone, 0};
  const int introducer = must_read(in);
  if (introducer == 'O') {
    if (!in.ready_within(kEscapeWaitMs)) return {KeyKind::kNone, 0};
    switch (must_read(in)) {
      case 'H':
        return {KeyKind::kHome, 0};
      case 'F':
        return {KeyKind::kEnd, 0};
      case 'C':
        return {KeyKind::kRight, 0};
      case 'D':
        return {KeyKind::kLeft, 0};
      default:
        return {KeyKind::kNone, 0};
    }
  }
  if (introducer != '[') return {KeyKind::kNone, 0};  // Alt+key
  int first_parameter = 0;
  bool in_first = true;
  for (int count = 0; count < 32; ++count) {
    if (!in.ready_within(kEscapeWaitMs)) break;
    const int b = must_read(in);
    if (b >= '0' && b <= '9') {
      if (in_first) first_parameter = first_parameter * 10 + (b - '0');
      if (first_parameter > 1000) first_parameter = 1000;
      continue;
    }
    if (b >= 0x20 && b <= 0x3F) {  // ";", other parameter and middle bytes
      in_first = false;
      continue;
    }
    if (b < 0x40 || b > 0x7E) break;  // not a sequence after all
    switch (b) {
      case 'D':
        return {KeyKind::kLeft, 0};
      case 'C':
        return {KeyKind::kRight, 0};
      case 'H':
        return {KeyKind::kHome, 0};
      case 'F':
        return {KeyKind::kEnd, 0};
      case '~':
        if (first_parameter == 1 || first_parameter == 7) {
          return {KeyKind::kHome, 0};
        }
        if (first_parameter == 4 || first_parameter == 8) {
          return {KeyKind::kEnd, 0};
        }
        if (first_parameter == 3) return {KeyKind::kDelete, 0};
        return {KeyKind::kNone, 0};
      default:
        return {KeyKind::kNone, 0};
    }
  }
  return {KeyKind::kNone, 0};
}

Key next_key(KeyInput& in) {
  const int b = must_read(in);
  if (in.is_terminal()) {
    if (b == 27) return escape_key(in);
    return plain_key(b);
  }
  // Redirected: CR, LF and CR LF each end one answer; ESC is just a control
  // byte.
  const bool after_cr = in.after_cr;
  in.after_cr = b == 13;
  if (b == 10 && after_cr) return {KeyKind::kNone, 0};
  return plain_key(b);
}

// ---- The line editor --------------------------------------------------------

// Edits one answer line. When `screen` is given the line is shown there
// from the cursor on, every change at once. Positions on the screen count
// in cells from the start of the row where the answer begins: character i
// stands in cell base + i, on row (base + i) / width.
class LineEditor {
 public:
  explicit LineEditor(Screen* screen) : screen_(screen) {
    if (screen_) {
      width_ = screen_->width();
      base_ = screen_->column() - 1;  // width when the prompt filled its row
    }
  }

  // The answer, when Enter ends it. A break writes "*Break*" after the
  // typed characters and fails with kBreak.
  Text edit(KeyInput& in) {
    for (;;) {
      if (screen_) screen_->flush();
      const Key key = next_key(in);
      switch (key.kind) {
        case KeyKind::kNone:
          break;
        case KeyKind::kChar:
          type(key.byte);
          break;
        case KeyKind::kEnter:
          show_cursor_at(line_.size());
          return line_;
        case KeyKind::kBackspace:
          if (position_ > 0) erase(position_ - 1);
          break;
        case KeyKind::kDelete:
          if (position_ < line_.size()) erase(position_);
          break;
        case KeyKind::kLeft:
          if (position_ > 0) go_to(position_ - 1);
          break;
        case KeyKind::kRight:
          if (position_ < line_.size()) go_to(position_ + 1);
          break;
        case KeyKind::kHome:
          go_to(0);
          break;
        case KeyKind::kEnd:
          go_to(line_.size());
          break;
        case KeyKind::kBreak:
          take_break(in);
      }
    }
  }

 private:
  void type(char byte) {
    if (position_ == line_.size()) {
      if (line_.size() == kMaxAnswer) {
        ring();
        return;
      }
      line_ += byte;
    } else {
      line_[position_] = byte;
    }
    put_cell(byte);
    ++position_;
  }

  // Removes character `index`, draws the line again from there and blanks
  // the cell its old last character held.
  void erase(std::size_t index) {
    line_.erase(index, 1);
    position_ = index;
    if (!screen_) return;
    show_cursor_at(index);
    for (std::size_t i = index; i < line_.size(); ++i) {
      put_cell(line_[i]);
    }
    put_cell(' ');
    show_cursor_at(position_);
  }

  void go_to(std::size_t index) {
    position_ = index;
    show_cursor_at(index);
  }

  void ring() {
    if (screen_) {
      screen_->bell();
    } else {
      terminal::write_console_bell();  // nothing shows the editing
    }
  }

  // One byte written at the cursor; a pending wrap takes it to the next row.
  void put_cell(char byte) {
    if (!screen_) return;
    if (screen_->column() > width_) ++row_;
    screen_->put(TextView(&byte, 1));
    rows_shown_ = std::max(rows_shown_, row_ + 1);
  }

  // Puts the cursor in the cell of position `index`. The cell after a line
  // that ends in the last column lies on a row not written yet; moving there
  // could scroll, so the last character is written again, which leaves the
  // cursor in the pending wrap that typing or a line end continues from.
  void show_cursor_at(std::size_t index) {
    if (!screen_) return;
    const int cell = base_ + static_cast<int>(index);
    const int row = cell / width_;
    if (row >= rows_shown_) {
      if (index == 0) return;  // still where the prompt left it
      show_cursor_at(index - 1);
      put_cell(line_[index - 1]);
      return;
    }
    screen_->move(row - row_, cell % width_ + 1);
    row_ = row;
  }

  [[noreturn]] void take_break(KeyInput& in) {
    show_cursor_at(line_.size());
    in.discard();
    Screen* const out = terminal::output_screen();
    if (screen_ && screen_ != out) {  // the controlling terminal
      screen_->put("*Break*");
      screen_->line_end();
    }
    terminal::write_console("*Break*");
    terminal::flush_console();
    fail(Failure::kBreak);
  }

  Screen* screen_ = nullptr;
  int width_ = 80;
  int base_ = 0;
  int row_ = 0;         // the cursor's row
  int rows_shown_ = 1;  // rows from the answer's first one that exist
  Text line_;
  std::size_t position_ = 0;
};

// The prompt, "? ", one answer and its line end; the answer is written out
// after the "? " when standard output is redirected.
Text take_answer(TextView prompt) {
  TextView question = prompt;
  while (!question.empty() && is_blank(question.back()))
    question.remove_suffix(1);
  const Doing doing("the answer to", question, {}, 0, "standard input");
  terminal::write_console(prompt);
  terminal::write_console("? ");
  terminal::flush_console();
  Screen* const screen = terminal::typing_screen();
  Screen* const out = terminal::output_screen();
  LineEditor editor(screen);
  Text line = editor.edit(terminal::key_input());
  if (!out) {
    if (screen) screen->line_end();
    terminal::write_console(line);
  }
  terminal::write_console_line_end();
  terminal::flush_console();
  return line;
}

template <typename T>
T ask(TextView prompt, Converted<T> (*convert)(TextView)) {
  for (;;) {
    const Text line = take_answer(prompt);
    Converted<T> answer = convert(line);
    if (answer.value) return *answer.value;
    terminal::write_console_line_end();
    if (answer.failure) {
      terminal::write_console(failure_text(*answer.failure));
      terminal::write_console_line_end();
    }
    terminal::write_console("Redo from start");
    terminal::write_console_line_end();
    terminal::flush_console();
  }
}

// One number and only blanks after it; the parse's failure is kept.
std::optional<double> number_answer(TextView line,
                                    std::optional<Failure>& failure) {
  try {
    const ParsedNumber parsed = parse_number_prefix(line);
    if (!only_blanks(line.substr(std::min(parsed.length, line.size())))) {
      return std::nullopt;
    }
    return parsed.value;
  } catch (const Stop& stop) {
    failure = stop.kind;
    return std::nullopt;
  }
}

}  // namespace

void clear_screen() {
  if (Screen* const screen = terminal::output_screen()) {
    screen->clear();
  } else {
    if (Screen* const tty = terminal::controlling_screen()) tty->clear();
    terminal::restart_console_column();
  }
  terminal::flush_console();
}

Text ask_text(TextView prompt) {
  return ask<Text>(prompt, convert_text_answer);
}

Whole ask_whole(TextView prompt) {
  return ask<Whole>(prompt, convert_whole_answer);
}

Real ask_real(TextView prompt) {
  return ask<Real>(prompt, convert_real_answer);
}

Real give_real(TextView prompt, TextView answer) {
  const Converted<Real> converted = convert_real_answer(answer);
  if (!converted.value) fail(Failure::kIllegalFunctionCall);
  terminal::write_console(prompt);
  terminal::write_console("? ");
  terminal::write_console(answer);
  terminal::write_console_line_end();
  terminal::flush_console();
  return *converted.value;
}

Converted<Text> convert_text_answer(TextView line) {
  std::size_t start = 0;
  while (start < line.size() && is_blank(line[start]))
    ++start;
  if (start < line.size() && line[start] == '"') {
    const std::size_t close = line.find('"', start + 1);
    if (close == TextView::npos) return {Text(line.substr(start + 1)), {}};
    if (!only_blanks(line.substr(close + 1))) return {};
    return {Text(line.substr(start + 1, close - start - 1)), {}};
  }
  TextView answer = line.substr(start);
  if (answer.find(',') != TextView::npos) return {};
  while (!answer.empty() && is_blank(answer.back()))
    answer.remove_suffix(1);
  return {Text(answer), {}};
}

namespace {

// A number answer made into the variable's kind by `convert`, whose failure
// ("Overflow") makes the answer bad.
template <typename T, typename Convert>
Converted<T> convert_number_answer(TextView line, Convert convert) {
  Converted<T> result;
  const std::optional<double> value = number_answer(line, result.failure);
  if (!value) return result;
  try {
    result.value = convert(static_cast<Extended>(*value));
  } catch (const Stop& stop) {
    result.failure = stop.kind;
  }
  return result;
}

}  // namespace

Converted<Whole> convert_whole_answer(TextView line) {
  return convert_number_answer<Whole>(line, to_whole);
}

Converted<Real> convert_real_answer(TextView line) {
  return convert_number_answer<Real>(
      line, [](Extended value) { return store_real(value); });
}

}  // namespace common
