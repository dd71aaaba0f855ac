/*
 * Gathers the error lines of a run in one buffer and writes them together at its end, or prints a
 * single line at once through print_error, which bypasses that buffer. begin_diagnostics starts
 * the buffer afresh, add_failure_diagnostic builds its lines from a caught Stop and the place
 * reported by the file table, and write_diagnostics sends them out. Message text passes through
 * shown before its closing line feed is added, so a control byte in a name or label cannot start
 * another line.
 */
#include "common/diagnostic.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "common/files.h"
#include "common/reader.h"
#include "common/texts.h"
#include "common/writer.h"

namespace common {
namespace {

// Counts only the bytes between the quotes; with both quotes and the dots a result reaches 65
// bytes.
constexpr std::size_t kQuotedBytes = 60;

struct Diagnostics {
  Text program = "program";
  Text lines;
  // Concerns the gathered lines only: print_error writes to descriptor 2 whatever this holds.
  int fd = 2;
};

Diagnostics g_diagnostics;

void append_decimal(Text& out, std::int64_t value) {
  out += std::to_string(value);
}

}  // namespace

Text shown(TextView text) {
  Text out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where plain char is signed, 0xA3 would be negative and pass the test below 32.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      out += "\\x";
      out += hex_digit(byte >> 4u);
      out += hex_digit(byte);
    } else {
      out += c;
    }
  }
  return out;
}

void print_error(std::string_view program, TextView file, std::int64_t line,
                 TextView what) {
  Text text(program);
  text += ": ";
  if (!file.empty()) {
    text += file;
    // A line number without a file is dropped. The test also keeps negative values away from the
    // unsigned conversion.
    if (line > 0) {
      text += ':';
      append_digits(text, static_cast<std::uint64_t>(line));
    }
    text += ": ";
  }
  text += what;
  Text out = shown(text);
  out += '\n';
  (void)write_all(2, out);
}

void print_error(std::string_view program, TextView file, TextView what) {
  print_error(program, file, 0, what);
}

void print_error(std::string_view program, TextView what) {
  print_error(program, {}, 0, what);
}

Text describe_errno(int error) {
  if (error == ENOSPC) return "no space left on the device";
  return std::strerror(error);
}

Text quoted_text(TextView text) {
  std::size_t cut = text.size();
  if (cut > kQuotedBytes) {
    cut = kQuotedBytes;
    // Back to the first byte of a UTF-8 character, so none is cut in two.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
      // For 59 letters and a two-byte character, text[60] is its second byte, so the cut moves to
      // 59.
      --cut;
    }
  }
  Text out = "\"";
  out += text.substr(0, cut);
  out += '"';
  if (cut < text.size()) out += "...";
  return out;
}

Text described_doing(const Stop& stop) {
  Text text = stop.doing_what;
  if (stop.doing_subject) {
    // Only this blank is supplied here; the text after the subject must bring its own.
    if (!text.empty()) text += ' ';
    text += quoted_text(*stop.doing_subject);
  }
  text += stop.doing_after;
  return text;
}

void add_diagnostic(TextView text) {
  Text& lines = g_diagnostics.lines;
  lines += g_diagnostics.program;
  lines += ": ";
  lines += shown(text);
  lines += '\n';
}

std::optional<Text> lone_line_feed_note(TextView name,
                                        const ByteReader& reader) {
  if (reader.lone_line_feed_line() == 0) return std::nullopt;
  Text note(name);
  note += ':';
  append_decimal(note, reader.lone_line_feed_line());
  note += ": note: a lone LF; this file's first line ends in ";
  note += reader.first_line_end_is_cr_lf() ? "CR LF" : "CR";
  note += ", so a lone LF does not end a line";
  return note;
}

TextView run_diagnostics() {
  return g_diagnostics.lines;
}

void set_diagnostic_descriptor(int fd) {
  g_diagnostics.fd = fd;
}

int diagnostic_descriptor() {
  return g_diagnostics.fd;
}

// The descriptor is left alone, so one set earlier still holds for the new run.
void begin_diagnostics(std::string_view program_name) {
  g_diagnostics.program = program_name;
  g_diagnostics.lines.clear();
}

void add_failure_diagnostic(const Stop& stop) {
  if (stop.kind == Failure::kBreak) {
    add_diagnostic("interrupted");
    return;
  }
  // PLACE: FAILURE TEXT: DOING, where PLACE is FILE:LINE, FILE, or left out
  // with its colon when the failure concerns no file.
  const FilePlace place = failure_place(stop.kind);
  Text line;
  // The file table's name wins; the Doing's file serves only when that name is empty.
  if (!stop.doing_file.empty() && place.name.empty()) {
    line = stop.doing_file;
  } else {
    line = place.name;
    // Only a file being read has a reader; an output file or a failed opening gives its name
    // alone.
    if (place.reader != nullptr) {
      line += ':';
      append_decimal(line, stop.doing_line > 0 ? stop.doing_line : place.line);
    }
  }
  if (!line.empty()) line += ": ";
  line += failure_text(stop.kind);
  if (const Text doing = described_doing(stop); !doing.empty()) {
    line += ": ";
    line += doing;
  }
  add_diagnostic(line);
  if (place.reader != nullptr) {
    if (const auto note = lone_line_feed_note(place.name, *place.reader)) {
      add_diagnostic(*note);
    }
  }
}

void write_diagnostics() {
  // The buffer is kept after writing, so run_diagnostics can still return it.
  if (g_diagnostics.fd >= 0 && !g_diagnostics.lines.empty()) {
    (void)write_all(g_diagnostics.fd, g_diagnostics.lines);
  }
}

}  // namespace common
