// common/diagnostic.h: the lines a program writes on standard error when a
// run does not do its job, in the form Linux tools and editors read:
//
//   tovriga: data/b.dxf:5123: Overflow: the grave number 99999 of label
//   "C99999" is above 32767
//
// After a failure report (common/console.h) the line names the program, the
// file and line where the failure stands (common/files.h, failure_place),
// the failure text and what the program was doing (a `Doing`); a break
// gives "PROGRAM: interrupted". A program may add lines of its own
// (`add_diagnostic`). run_program writes them all after the terminal has its
// settings back; a run that does its job writes none.
//
// Every line is "PROGRAM: ", its text with each byte 0 to 31 and 127 shown
// as \xNN, and an LF: no byte of a file or an answer reaches the terminal
// raw, and every line is one line.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/failure.h"
#include "common/reader.h"
#include "common/texts.h"

namespace common {

// `text` with each byte 0 to 31 and 127 written as "\x" and two upper-case
// hexadecimal digits ("\x1B"); every other byte as it is.
[[nodiscard]] Text shown(TextView text);

// `text` in double quotes, cut to its first 60 bytes (a UTF-8 character is
// not split) with "..." after the closing quote when it is longer.
[[nodiscard]] Text quoted_text(TextView text);

// Writes "PROGRAM: FILE:LINE: WHAT" and an LF to standard error in one
// write, with every byte 0 to 31 and 127 of the whole line shown as shown()
// shows it: the line a program writes for a failure it names itself, when
// run_program's failure report is not the way (an image that cannot be
// read, every failure of a web-side tool). ":LINE" is left out when `line`
// is 0, "FILE: " when `file` is empty.
void print_error(std::string_view program, TextView file, std::int64_t line,
                 TextView what);
void print_error(std::string_view program, TextView file, TextView what);
void print_error(std::string_view program, TextView what);

// The text for a message of the error number `error`: "no space left on the
// device" for ENOSPC (a full disk, said plainly), the C library's strerror
// text for every other one.
[[nodiscard]] Text describe_errno(int error);

// What the program was doing when `stop` came (a Doing, common/failure.h):
// its `what`, then its subject quoted (quoted_text) after a blank, then its
// `after`; empty when no Doing was alive.
[[nodiscard]] Text described_doing(const Stop& stop);

// Adds the line "PROGRAM: " + `text` for the end of the run.
void add_diagnostic(TextView text);

// The note for a file read with CR line ends that holds a lone LF:
// "FILE:LINE: note: a lone LF; this file's first line ends in CR LF, so a
// lone LF does not end a line" (or "in CR"), FILE being `name` as the host
// opened it. Nothing when `reader` met no lone LF.
[[nodiscard]] std::optional<Text> lone_line_feed_note(TextView name,
                                                      const ByteReader& reader);

// The lines that the last run wrote on standard error (or would have, with
// the descriptor set to -1), each ended by an LF; empty after a run that did
// its job. For fuzz targets and tests.
[[nodiscard]] TextView run_diagnostics();

// For tests and fuzz targets: the descriptor the lines go to, 2 (standard
// error) unless set; -1 writes them nowhere.
void set_diagnostic_descriptor(int fd);
[[nodiscard]] int diagnostic_descriptor();

// ---- For run_program (common/console.cc) --------------------------------

// A new run of the program `program_name` ("tovriga"): no lines yet.
void begin_diagnostics(std::string_view program_name);

// Adds the lines of the failure `stop` being reported: its place and
// text and what the program was doing, then the lone-LF note of the file
// being read. Called before the files are closed.
void add_failure_diagnostic(const Stop& stop);

// Writes the lines to the descriptor; the run's end, after the terminal is
// restored.
void write_diagnostics();

}  // namespace common
