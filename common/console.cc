#include "common/console.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "common/diagnostic.h"
#include "common/files.h"
#include "common/terminal.h"
#include "common/texts.h"
#include "common/writer.h"

namespace common {
namespace {

using terminal::KeyInput;
using terminal::Screen;

// What end_program throws; only run_program catches it.
struct EndOfRun {
  int status;
};

struct Console {
  // Which descriptors are standard input and output (tests change them).
  int input_fd = 0;
  int output_fd = 1;
  std::string tty_path = "/dev/tty";

  bool classified = false;
  bool in_run = false;
  bool in_step = false;  // run_step's: the signals are left alone
  bool input_terminal = false;
  Screen screen;  // open when standard output is a terminal
  Screen tty;     // the controlling terminal for a redirected output
  bool tty_tried = false;
  KeyInput input;
  int redirected_column = 1;
  std::string redirected_bytes;  // collected, sent by flush
};

Console g_console;

// Classifies standard input and output once; again after every run, so that
// each run starts from a fresh state.
Console& console() {
  Console& c = g_console;
  if (!c.classified) {
    c.classified = true;
    c.input_terminal = terminal::is_terminal(c.input_fd);
    if (terminal::is_terminal(c.output_fd)) {
      c.screen.open(c.output_fd, 0);
    } else {
      c.screen = Screen{};
    }
    c.tty = Screen{};
    c.tty_tried = false;
    c.input.open(c.input_fd, c.input_terminal);
    c.redirected_column = 1;
    c.redirected_bytes.clear();
  }
  return c;
}

int current_column(Console& c) {
  return c.screen.is_open() ? c.screen.column() : c.redirected_column;
}

int console_width(Console& c) {
  return c.screen.is_open() ? c.screen.width() : 80;
}

// Every end of a run: what is held back goes out, the scroll regions are
// reset, unused input bytes are given back, the terminal gets its settings.
void finish_run(Console& c) {
  terminal::flush_console();
  c.screen.finish(false);
  c.tty.finish(true);
  c.input.give_back();
  terminal::restore_mode();
  terminal::remove_signal_handlers();
  c.in_run = false;
  c.classified = false;
}

struct RunGuard {
  Console& c;
  ~RunGuard() {
    finish_run(c);
  }
};

void append_hex4(std::string& out, std::uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += hex_digit(static_cast<unsigned>(value >> shift));
  }
}

// The key wait: the pause keeps a key pressed just before the report from
// answering it; the first key read is the answer, and the rest of an escape
// sequence (an arrow key) goes with it.
void wait_for_key(Console& c) {
  terminal::write_console_line_end();
  terminal::write_console("Hit any key to return to system");
  terminal::flush_console();
  terminal::pause_milliseconds(300);
  c.input.discard();
  if (c.input.next() == 27) {
    for (int i = 0; i < 64 && c.input.ready_within(50); ++i) {
      c.input.next();
    }
  }
  terminal::write_console_line_end();
  terminal::flush_console();
}

// The failure report. A break has written "*Break*" already and goes on from
// the closing of the files. The diagnostic line is made while the files
// still tell where the failure stands, and written at the very end.
void report(Console& c, const Stop& stop, std::string_view report_name) {
  add_failure_diagnostic(stop);
  if (stop.kind != Failure::kBreak) {
    std::string text(failure_text(stop.kind));
    text += " in module ";
    std::string name(report_name.substr(0, 8));
    name.resize(8, ' ');
    text += name;
    text += " at address ";
    append_hex4(text, stop.segment);
    text += ':';
    append_hex4(text, stop.offset);
    terminal::write_console_line_end();
    terminal::write_console(text);
    terminal::write_console_line_end();
    terminal::flush_console();
  }
  // The report stands; a file that cannot be written out now changes nothing.
  try {
    close_all();
  } catch (const Stop&) {
  } catch (const std::bad_alloc&) {
  }
  if (c.input_terminal && c.screen.is_open()) wait_for_key(c);
}

Stop out_of_string_space() {
  try {
    fail(Failure::kOutOfStringSpace);
  } catch (const Stop& stop) {
    return stop;
  }
}

}  // namespace

// ---- The console's state, for prompts.cc --------------------------------

namespace terminal {

Screen* output_screen() {
  Console& c = console();
  return c.screen.is_open() ? &c.screen : nullptr;
}

Screen* controlling_screen() {
  Console& c = console();
  if (c.screen.is_open()) return nullptr;
  if (!c.tty_tried) {
    c.tty_tried = true;
    const int fd = open_for_writing(c.tty_path.c_str());
    if (fd >= 0) c.tty.open(fd, 1);
  }
  return c.tty.is_open() ? &c.tty : nullptr;
}

Screen* typing_screen() {
  Console& c = console();
  if (c.screen.is_open()) return &c.screen;
  return c.input_terminal ? controlling_screen() : nullptr;
}

KeyInput& key_input() {
  return console().input;
}

void write_console(TextView text) {
  Console& c = console();
  if (c.screen.is_open()) {
    c.screen.put(text);
  } else {
    c.redirected_bytes += text;
    c.redirected_column += static_cast<int>(text.size());
  }
}

void write_console_line_end() {
  Console& c = console();
  if (c.screen.is_open()) {
    c.screen.line_end();
  } else {
    c.redirected_bytes += "\r\n";
    c.redirected_column = 1;
  }
}

void write_console_bell() {
  Console& c = console();
  if (c.screen.is_open()) {
    c.screen.bell();
  } else {
    c.redirected_bytes += '\a';
  }
}

void flush_console() {
  Console& c = console();
  c.screen.flush();
  c.tty.flush();
  if (!c.redirected_bytes.empty()) {
    (void)write_all(c.output_fd, c.redirected_bytes);
    c.redirected_bytes.clear();
  }
}

void restart_console_column() {
  console().redirected_column = 1;
}

void set_console_descriptors(int input, int output,
                             const char* controlling_terminal) {
  Console& c = g_console;
  c.input_fd = input;
  c.output_fd = output;
  c.tty_path = controlling_terminal;
  c.classified = false;
}

void reset_console_descriptors() {
  set_console_descriptors(0, 1, "/dev/tty");
}

}  // namespace terminal

// ---- The public operations ----------------------------------------------

void print_text(TextView text) {
  Console& c = console();
  const int k = current_column(c);
  if (k != 1 && static_cast<long>(text.size()) > console_width(c) - (k - 1)) {
    terminal::write_console_line_end();
  }
  terminal::write_console(text);
  terminal::flush_console();
}

void print_line(TextView text) {
  print_text(text);
  terminal::write_console_line_end();
  terminal::flush_console();
}

void end_program(int exit_status) {
  close_all();  // a "Disk full" here is reported like any failure
  if (console().in_run) throw EndOfRun{exit_status};
  terminal::flush_console();
  std::exit(exit_status);
}

namespace {

// The run between the terminal's raw mode and its restoring.
int run_guarded(Console& c, std::string_view report_name,
                const std::function<void()>& program) {
  RunGuard guard{c};
  if (c.input_terminal) terminal::enter_raw_mode(c.input_fd);
  if (!c.in_step) terminal::install_signal_handlers();

  try {
    try {
      program();
      close_all();
      return 0;
    } catch (const EndOfRun& end) {
      return end.status;
    }
  } catch (const Stop& stop) {
    report(c, stop, report_name);
  } catch (const std::bad_alloc&) {
    report(c, out_of_string_space(), report_name);
  } catch (...) {
    // Not ours: what was written still reaches the files, then it goes on.
    try {
      close_all();
    } catch (...) {
    }
    throw;
  }
  return 1;
}

}  // namespace

int run_program(std::string_view program_name, std::string_view report_name,
                const std::function<void()>& program) {
  Console& c = g_console;
  if (c.in_run) finish_run(c);
  c.classified = false;
  console();
  c.in_run = true;
  begin_diagnostics(program_name);
  const int status = run_guarded(c, report_name, program);
  // Below the report and the key wait, with the terminal restored.
  write_diagnostics();
  return status;
}

StepEnd run_step(std::string_view program_name, std::string_view report_name,
                 const std::function<void()>& program) {
  // The console and the diagnostics as they were, back however the step
  // ends.
  struct Restore {
    Console& c;
    int input_fd = c.input_fd;
    int output_fd = c.output_fd;
    std::string tty_path = c.tty_path;
    int diagnostic_fd = diagnostic_descriptor();
    ~Restore() {
      c.in_step = false;
      terminal::set_console_descriptors(input_fd, output_fd, tty_path.c_str());
      set_diagnostic_descriptor(diagnostic_fd);
    }
  } restore{g_console};
  // No descriptor and no terminal to open: nothing is read or shown.
  terminal::set_console_descriptors(-1, -1, "");
  set_diagnostic_descriptor(-1);
  g_console.in_step = true;
  StepEnd end;
  end.status = run_program(program_name, report_name, program);
  end.diagnostics = Text(run_diagnostics());
  return end;
}

}  // namespace common
