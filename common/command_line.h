// common/command_line.h: the arguments a program is started with.
//
// Every program answers --help and --version and refuses an argument it does
// not know, before it opens a file or looks at the terminal, so that none of
// the three touches anything. A program declares its own options in a table
// of `Option`s; the values given come back in `CommandLine::uses`.
//
// The arguments are read by the C library's getopt_long, in their order,
// with our own messages. The forms read: `--name`, `--name VALUE`,
// `--name=VALUE`; for an option with a short name `-x`, `-x VALUE`,
// `-xVALUE`, and flags bundled as `-xy`; `--` ends the options, and every
// argument after it is an operand, as is `-` alone. Long names are matched
// whole, never by a prefix. getopt keeps its state in globals, so the
// arguments are read by one thread at a time.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common {

// An option that a program takes besides --help and --version.
struct Option {
  std::string_view name;     // the long name, without "--"
  bool takes_value = false;  // then every use needs a value
  char short_name = '\0';    // '\0' for none
  // A long option whose value may be left out: `--name` or `--name=VALUE`
  // (never `--name VALUE`); without one its value is empty.
  bool optional_value = false;
};

// How a program presents itself on its command line.
struct ProgramUsage {
  std::string_view name;      // "tovriga": the usage line and --version
  std::string_view synopsis;  // the usage line after the name
  std::string_view help;      // --help: what follows the usage line
  std::span<const Option> options = {};
  int max_operands = 0;  // arguments that are not options
};

struct CommandLine {
  enum class Request { kRun, kHelp, kVersion, kUsageError };
  Request request = Request::kRun;
  std::string error;  // kUsageError: what is wrong, naming the argument
  // Each use of an option of the table, in the order given: its long name and
  // its value (empty for an option without one).
  std::vector<std::pair<std::string, std::string>> uses;
  std::vector<std::string> operands;

  [[nodiscard]] bool given(std::string_view name) const;
  // The values of every use of option `name`, in the order given.
  [[nodiscard]] std::vector<std::string> values(std::string_view name) const;
};

// Reads `arguments` (the program's name not among them) from the first on.
// The first of --help, --version and an argument in error decides the
// request; what follows it is not read.
[[nodiscard]] CommandLine parse_command_line(
    std::span<const std::string_view> arguments, const ProgramUsage& usage);

// The same for the arguments of `main`.
[[nodiscard]] CommandLine read_command_line(int argc, const char* const* argv,
                                            const ProgramUsage& usage);

// Answers every request but kRun and gives the exit status for `main`:
// kHelp writes "usage: NAME SYNOPSIS", a line end and `usage.help` to
// standard output, 0; kVersion writes "NAME (PROJECT) VERSION" and a line end
// to standard output, 0 (1 when standard output takes neither); kUsageError
// writes "NAME: ERROR" and the usage line to standard error, 2. Nothing for
// kRun, which is the program's to carry out.
[[nodiscard]] std::optional<int> answer_command_line(const CommandLine& line,
                                                     const ProgramUsage& usage);

// Writes "NAME: ERROR" (its bytes 0 to 31 and 127 shown as \xNN, as
// common::shown shows them) and the usage line to standard error, for a usage
// error that a program finds in what was read; gives 2, the exit status.
[[nodiscard]] int refuse_command_line(const ProgramUsage& usage,
                                      std::string_view error);

// The whole of a program's `main`, the one shape of all six:
//
//   int main(int argc, char** argv) {
//     return common::run_main(argc, argv, kUsage, run);
//   }
//
// Reads the arguments and answers every request but kRun as
// answer_command_line does; for kRun, gives what `program` gives for the
// command line read: the exit status. The options reach the program as
// that argument, never through a global.
//
// A program of the old console (tovriga, peldra2, talven) hands its run to
// run_program (common/console.h), which reports a failure and gives 0 or 1:
//
//   int run(const common::CommandLine& line) {
//     tovriga::Options options;
//     options.layers = line.values("layer");
//     return common::run_program("tovriga", "TOVRIGA3", [&options] {
//       tovriga::run_with_options(options);
//     });
//   }
//
// A web-side tool (mapview, make-picdata, gravesite) does without the
// failure report: its `program` does its steps and gives its own status,
// writing each failure with print_error (common/diagnostic.h) as
// "PROGRAM: FILE[:LINE]: what" and giving 1; a usage error that only the
// program can see (a missing operand) goes through refuse_command_line and
// gives 2.
using Program = int (*)(const CommandLine& line);
[[nodiscard]] int run_main(int argc, const char* const* argv,
                           const ProgramUsage& usage, Program program);

}  // namespace common
