// common/terminal.h: the console's platform layer, and the console state
// that console.cc and prompts.cc share. Internal to common/: the programs
// include console.h and prompts.h only.
//
// The layer is POSIX files, termios and VT/ANSI control sequences: standard
// input and output are classified with isatty, a terminal on standard input
// is put into a raw mode for the whole run, a terminal that is written to
// keeps its bottom row out of the scroll region, and the settings are
// restored on every way out, fatal signals included.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "common/texts.h"

namespace common::terminal {

// ---- The platform layer (terminal.cc) ---------------------------------------

[[nodiscard]] bool is_terminal(int fd);

// The size of the terminal on `fd` in character cells; 0 for what is unknown.
struct WindowSize {
  int columns;
  int rows;
};
[[nodiscard]] WindowSize window_size(int fd);

// Puts the terminal on `fd` into the run's raw mode: no line buffering, no
// echo, no signal keys (Ctrl+C arrives as byte 3), CR and LF arriving as they
// are typed; output processing stays as it was. Keeps the old settings for
// `restore_mode`. False when `fd` is no terminal or refuses.
bool enter_raw_mode(int fd);

// Gives the terminal back the settings `enter_raw_mode` found, at once
// (nothing typed is lost). Does nothing when no raw mode is in force.
void restore_mode();

// During a run: SIGINT and SIGPIPE ignored; SIGTERM, SIGHUP and SIGQUIT
// restore the terminal (settings and scroll regions) and then end the
// process by the same signal with its default action. A signal that was
// ignored when the run began stays ignored. `remove_signal_handlers` puts
// back what was there before.
void install_signal_handlers();
void remove_signal_handlers();

// Tells the signal handlers that the terminal on `fd` has a scroll region to
// reset; `slot` is 0 for standard output and 1 for the controlling terminal,
// and `fd` -1 when the region was reset.
void note_scroll_region(int slot, int fd);

// One read(2) of at most `size` bytes, retried after signals: the count, 0 at
// the end of the input, -1 after an error.
long read_some(int fd, char* buffer, std::size_t size);

// True when a byte can be read from `fd` within `milliseconds`.
[[nodiscard]] bool wait_readable(int fd, int milliseconds);

// Drops what has been typed on the terminal `fd` and not yet read.
void discard_typeahead(int fd);

void pause_milliseconds(int milliseconds);

// Opens `path` (the controlling terminal, "/dev/tty") for writing without
// making it the controlling terminal; -1 when there is none.
[[nodiscard]] int open_for_writing(const char* path);
void close_descriptor(int fd);

// ---- A terminal written to --------------------------------------------------

// A terminal that console output goes to. It keeps the column of the cursor
// itself: 1 to width, or width + 1 after a byte in the last column. That last
// state is the terminal's pending wrap: the cursor still stands in the last
// column, the next byte goes to column 1 of the next row, and a CR LF moves
// to the next row without leaving an empty one.
//
// Every byte is one cell: bytes 32 to 126 go out as they are, 160 to 255 as
// their Latin-1 characters (in UTF-8), and the other bytes as "?", so that no
// text can send a control sequence and the column stays exact.
//
// Bytes are collected and sent by `flush`.
class Screen {
 public:
  // Starts writing to `fd`; `slot` as for `note_scroll_region`.
  void open(int fd, int slot);
  [[nodiscard]] bool is_open() const {
    return fd_ >= 0;
  }
  [[nodiscard]] int fd() const {
    return fd_;
  }
  [[nodiscard]] int width() const {
    return width_;
  }
  [[nodiscard]] int column() const {
    return column_;
  }

  void put(TextView text);  // text bytes, one cell each
  void line_end();          // CR LF; the column goes to 1
  void bell();              // byte 7; the column stays

  // Moves the cursor by `rows` (up when below 0) and to `column`, 1 to
  // width; no scrolling. Leaves no pending wrap.
  void move(int rows, int column);

  // Blanks the whole terminal, bottom row included; the cursor to row 1,
  // column 1.
  void clear();

  void flush();

  // Resets the scroll region, sends what is left and stops writing; closes
  // `fd` when `close_fd`.
  void finish(bool close_fd);

 private:
  void prepare();
  void cell(unsigned char byte);

  int fd_ = -1;
  int slot_ = 0;
  int width_ = 80;
  int rows_ = 0;
  int column_ = 1;
  bool region_set_ = false;
  bool prepared_ = false;
  std::string pending_;
};

// ---- Typed keys ----------------------------------------------------------

// The bytes of standard input, read in blocks. Bytes read and not yet used
// stay here for the next answer; at the end of the run they are given back
// to a seekable input.
class KeyInput {
 public:
  void open(int fd, bool terminal);
  [[nodiscard]] bool is_terminal() const {
    return terminal_;
  }

  // The next byte, 0 to 255; -1 when the input has ended or fails.
  int next();

  // True when a byte can be taken within `milliseconds`.
  [[nodiscard]] bool ready_within(int milliseconds);

  // Drops every byte typed so far, those held here included.
  void discard();

  // Seeks a seekable input back over the bytes read but not used.
  void give_back();

  // Redirected input: the last byte taken was a CR, so an LF next belongs
  // to its line end.
  bool after_cr = false;

 private:
  int fd_ = -1;
  bool terminal_ = false;
  bool ended_ = false;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  char buffer_[4096];
};

// ---- The console's state (console.cc) ---------------------------------------

// Standard output's screen; null when standard output is redirected.
[[nodiscard]] Screen* output_screen();

// The controlling terminal for a redirected standard output, opened at the
// first need; null when standard output is a terminal or there is none.
[[nodiscard]] Screen* controlling_screen();

// Where typing is shown: standard output's screen; the controlling terminal
// when standard output is redirected and standard input is a terminal; null
// when both are redirected.
[[nodiscard]] Screen* typing_screen();

[[nodiscard]] KeyInput& key_input();

// The console writer without the fit rule: the bytes on the screen, or to a
// redirected standard output with the column counter following.
void write_console(TextView text);
void write_console_line_end();
void write_console_bell();  // byte 7; the column stays
void flush_console();

// The redirected column counter back to 1 (the screen was cleared).
void restart_console_column();

// For tests: the console (at once, and every run after) uses these
// descriptors in place of 0 and 1, and `controlling_terminal` in place of
// "/dev/tty". `reset_console_descriptors` goes back to the real ones.
void set_console_descriptors(int input, int output,
                             const char* controlling_terminal);
void reset_console_descriptors();

}  // namespace common::terminal
