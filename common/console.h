// common/console.h: console output, the failure report and the run of a
// program.
//
// Standard input and output are classified once at start: a terminal is the
// screen (or the keyboard), anything else is redirected. On the screen the
// bottom row is never written and scrolling never moves it. Redirected
// output gets CR LF line ends.
#pragma once
#include <functional>
#include <string_view>

#include "common/failure.h"
#include "common/texts.h"

namespace common {

// Writes `text` with no line end after it. When the text is longer than the
// rest of the row and the current column is not 1, a line end comes first.
void print_text(TextView text);

// As `print_text`, then a line end; the empty text gives only the line end.
void print_line(TextView text);

// Closes every file with everything written to it and ends the program with
// `exit_status`; writes nothing and awaits no key.
[[noreturn]] void end_program(int exit_status = 0);

// Runs `program` as a whole program: classifies standard input and output,
// makes the break key (Ctrl+C) do nothing to the run, calls `program`, and
// returns the exit status for `main`: 0 after a normal end (the program
// returns or calls `end_program()`), 1 after a failure report or a break.
// The report, for a failure of kind K at location SSSS:OOOO, is written to
// standard output as CR LF, the failure text, " in module ", the 8 bytes of
// `report_name`, " at address SSSS:OOOO", CR LF; then every file is closed,
// and when standard input and output are both terminals "Hit any key to
// return to system" is shown and one key awaited. The terminal's settings
// are restored on every way out. `report_name` has exactly 8 bytes.
// Last, the run's diagnostic lines (common/diagnostic.h) go to standard
// error, each beginning "PROGRAM_NAME: ": after a failure the line that
// says where it stands, and the lines the program added.
[[nodiscard]] int run_program(std::string_view program_name,
                              std::string_view report_name,
                              const std::function<void()>& program);

// How a step run by run_step ended.
struct StepEnd {
  int status = 0;    // as run_program gives it
  Text diagnostics;  // the lines run_program would write on standard error
};

// Runs `program` as run_program does, but as a step of another program that
// shows none of it: the console's output goes nowhere (the questions, the
// failure report), its input is empty, the terminal and the signals are
// left alone, and the diagnostic lines, each beginning "PROGRAM_NAME: ",
// come back instead of going to standard error. Every file of the table is
// closed when it ends, whichever way.
[[nodiscard]] StepEnd run_step(std::string_view program_name,
                               std::string_view report_name,
                               const std::function<void()>& program);

}  // namespace common
