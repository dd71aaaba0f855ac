// The terminal sequences sent, and why:
//   ESC D, ESC [ A      index, then cursor up: before the first output, moves
//                       a cursor on the bottom row one row up (the screen
//                       scrolls by one) and leaves any other cursor where it
//                       was, in the same column
//   ESC 7, ESC 8        save and restore the cursor around the region changes
//                       (setting a region homes the cursor)
//   ESC [ 1 ; H-1 r     scroll region rows 1 to H-1: the bottom row is never
//                       written and never scrolls
//   ESC [ r             the whole screen as region again, at every end
//   ESC [ H, ESC [ 2 J  cursor home and blank every row, the bottom included
//   ESC [ n A, ESC [ n B, ESC [ n G
//                       line editor: rows up, rows down, to column n
//   CR LF               every line end; BEL (byte 7) the bell
#include "common/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "common/number_text.h"
#include "common/writer.h"

namespace common::terminal {
namespace {

constexpr std::string_view kResetRegion = "\0337\033[r\0338";

// What the signal handlers need, kept where a handler may read it.
termios g_saved_mode;
volatile sig_atomic_t g_raw_fd = -1;
volatile sig_atomic_t g_region_fd[2] = {-1, -1};

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int kIgnoredSignals[] = {SIGINT, SIGPIPE};
struct sigaction g_old_fatal[3];
struct sigaction g_old_ignored[2];
bool g_handlers_installed = false;

// Only async-signal-safe calls: write, tcsetattr, sigaction, raise.
extern "C" void on_fatal_signal(int signal_number) {
  for (const int fd : g_region_fd) {
    if (fd >= 0) {
      [[maybe_unused]] const auto n =
          ::write(fd, kResetRegion.data(), kResetRegion.size());
    }
  }
  if (g_raw_fd >= 0) tcsetattr(g_raw_fd, TCSANOW, &g_saved_mode);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  // Blocked while this handler runs; delivered with the default action as
  // soon as it returns.
  raise(signal_number);
}

void append_sequence(std::string& out, int count, char final_byte) {
  out += "\033[";
  append_digits(out, static_cast<std::uint64_t>(count));
  out += final_byte;
}

}  // namespace

// ---- The platform layer -----------------------------------------------------

bool is_terminal(int fd) {
  return isatty(fd) == 1;
}

WindowSize window_size(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return {0, 0};
  return {size.ws_col, size.ws_row};
}

bool enter_raw_mode(int fd) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return false;
  g_saved_mode = mode;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: keys typed before the run belong to its answers.
  if (tcsetattr(fd, TCSANOW, &mode) != 0) return false;
  g_raw_fd = fd;
  return true;
}

void restore_mode() {
  const int fd = g_raw_fd;
  if (fd < 0) return;
  g_raw_fd = -1;
  tcsetattr(fd, TCSANOW, &g_saved_mode);
}

void install_signal_handlers() {
  if (g_handlers_installed) return;
  g_handlers_installed = true;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < 3; ++i) {
    sigaction(kFatalSignals[i], nullptr, &g_old_fatal[i]);
    if (g_old_fatal[i].sa_handler == SIG_IGN) continue;  // nohup and friends
    action.sa_handler = on_fatal_signal;
    sigaction(kFatalSignals[i], &action, nullptr);
  }
  for (std::size_t i = 0; i < 2; ++i) {
    action.sa_handler = SIG_IGN;
    sigaction(kIgnoredSignals[i], &action, &g_old_ignored[i]);
  }
}

void remove_signal_handlers() {
  if (!g_handlers_installed) return;
  g_handlers_installed = false;
  for (std::size_t i = 0; i < 3; ++i) {
    sigaction(kFatalSignals[i], &g_old_fatal[i], nullptr);
  }
  for (std::size_t i = 0; i < 2; ++i) {
    sigaction(kIgnoredSignals[i], &g_old_ignored[i], nullptr);
  }
}

void note_scroll_region(int slot, int fd) {
  g_region_fd[slot] = fd;
}

long read_some(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool wait_readable(int fd, int milliseconds) {
  pollfd entry{fd, POLLIN, 0};
  for (;;) {
    const int n = poll(&entry, 1, milliseconds);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

void discard_typeahead(int fd) {
  tcflush(fd, TCIFLUSH);
}

void pause_milliseconds(int milliseconds) {
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int open_for_writing(const char* path) {
  for (;;) {
    const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

void close_descriptor(int fd) {
  if (fd >= 0) ::close(fd);
}

// ---- Screen -----------------------------------------------------------------

void Screen::open(int fd, int slot) {
  fd_ = fd;
  slot_ = slot;
  const WindowSize size = window_size(fd);
  width_ = size.columns > 0 ? size.columns : 80;
  rows_ = size.rows;
  column_ = 1;
  region_set_ = false;
  prepared_ = false;
  pending_.clear();
}

// Before the first output: the cursor leaves the bottom row, then rows 1 to
// H-1 become the scroll region. Nothing is sent before the program's first
// output, so a program that writes nothing leaves the screen as it was.
void Screen::prepare() {
  if (prepared_) return;
  prepared_ = true;
  if (rows_ < 2) return;  // no room for a text area above a bottom row
  pending_ += "\033D\033[A\0337\033[1;";
  append_digits(pending_, static_cast<std::uint64_t>(rows_ - 1));
  pending_ += "r\0338";
  region_set_ = true;
  note_scroll_region(slot_, fd_);
}

void Screen::cell(unsigned char byte) {
  if (byte >= 32 && byte <= 126) {
    pending_ += static_cast<char>(byte);
  } else if (byte >= 160) {
    pending_ += static_cast<char>(0xC0 | (byte >> 6));
    pending_ += static_cast<char>(0x80 | (byte & 0x3F));
  } else {
    pending_ += '?';
  }
  // A byte written in pending-wrap state lands in column 1 of the next row.
  column_ = column_ > width_ ? 2 : column_ + 1;
}

void Screen::put(TextView text) {
  prepare();
  for (const char byte : text)
    cell(static_cast<unsigned char>(byte));
}

void Screen::line_end() {
  prepare();
  pending_ += "\r\n";
  column_ = 1;
}

void Screen::bell() {
  pending_ += '\a';
}

void Screen::move(int rows, int column) {
  prepare();
  if (rows < 0) append_sequence(pending_, -rows, 'A');
  if (rows > 0) append_sequence(pending_, rows, 'B');
  // Always sent: it also ends a pending wrap, whose cursor counts as being
  // in the last column.
  append_sequence(pending_, column, 'G');
  column_ = column;
}

void Screen::clear() {
  pending_ += "\033[H\033[2J";
  column_ = 1;
}

void Screen::flush() {
  if (fd_ >= 0) (void)write_all(fd_, pending_);
  pending_.clear();
}

void Screen::finish(bool close_fd) {
  if (fd_ < 0) return;
  if (region_set_) {
    pending_ += kResetRegion;
    region_set_ = false;
  }
  flush();
  note_scroll_region(slot_, -1);
  if (close_fd) close_descriptor(fd_);
  fd_ = -1;
}

// ---- KeyInput ---------------------------------------------------------------

void KeyInput::open(int fd, bool terminal) {
  fd_ = fd;
  terminal_ = terminal;
  ended_ = false;
  start_ = end_ = 0;
  after_cr = false;
}

int KeyInput::next() {
  if (start_ == end_) {
    if (ended_ || fd_ < 0) return -1;
    const long n = read_some(fd_, buffer_, sizeof buffer_);
    if (n <= 0) {
      ended_ = true;
      return -1;
    }
    start_ = 0;
    end_ = static_cast<std::size_t>(n);
  }
  return static_cast<unsigned char>(buffer_[start_++]);
}

bool KeyInput::ready_within(int milliseconds) {
  if (start_ < end_) return true;
  if (ended_ || fd_ < 0) return false;
  return wait_readable(fd_, milliseconds);
}

void KeyInput::discard() {
  start_ = end_ = 0;
  if (terminal_) discard_typeahead(fd_);
}

void KeyInput::give_back() {
  // The LF of a CR LF that ended the last answer belongs to that answer.
  if (after_cr && start_ < end_ && buffer_[start_] == '\n') ++start_;
  if (!terminal_ && fd_ >= 0 && start_ < end_) {
    lseek(fd_, -static_cast<off_t>(end_ - start_), SEEK_CUR);
  }
  start_ = end_ = 0;
}

}  // namespace common::terminal
