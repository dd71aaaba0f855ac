/*
 * Checks how argument lists become a CommandLine, and what answering one writes and returns. The
 * parsing tests run tables of arguments through parse() and compare the request, the option uses
 * in order, the operands and the error text. The answering tests hand a parsed line to answer(),
 * where captured() points descriptors 1 and 2 at files for the length of one call and reads them
 * back. The run_main test uses the same capture, with a program that leaves its traces in globals.
 */
#include "common/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/version.h"

namespace common {
namespace {

using Request = CommandLine::Request;
using Uses = std::vector<std::pair<std::string, std::string>>;

// A program with one repeatable option that takes a value, one flag with a
// short name, one long option whose value may be left out, and up to one
// operand.
constexpr Option kOptions[] = {
    {"layer", true, 'l'},
    {       "quiet",  false,  'q'   },
    { "plots",   false,   '\0',    true},
};
// The closing 1 is the operand limit: with this usage {"a", "b"} is refused at 'b', while a single
// operand, "-" included, is accepted.
constexpr ProgramUsage kUsage = {
    "prog", "[--help] [--version] [--layer NAME]... [FILE]", "Does things.\n",
    kOptions, 1};
// Names no options and no operand limit, so only the built-in --help and --version are accepted
// and a lone "file" is already one operand too many.
constexpr ProgramUsage kPlain = {"plain", "[--help] [--version]", "Plain.\n"};

CommandLine parse(std::vector<std::string_view> arguments,
                  const ProgramUsage& usage = kUsage) {
  return parse_command_line(arguments, usage);
}

// A value is taken from the next argument whatever it looks like, so "--layer" "-q" gives layer
// the value "-q" and leaves quiet unset. In the group "-ql" the flag q is used first, then l takes
// the following "x". An option whose value may be left out takes one only after "=": "--plots"
// "file" gives plots an empty value and keeps "file" as the operand.
TEST(ParseCommandLine, ReadsOptionsValuesAndOperands) {
  const struct {
    std::vector<std::string_view> arguments;
    Uses uses;
    std::vector<std::string> operands;
  } kRows[] = {
      {{},                                  {},                                    {}        },
      {{"--layer", "GRAVES"},               {{"layer", "GRAVES"}},                 {}        },
      {{"--layer=GRAVES", "--layer=Row 2"},
       {{"layer", "GRAVES"}, {"layer", "Row 2"}},
       {}                                                                                    },
      {{"--layer="},                        {{"layer", ""}},                       {}        },
      {{"--layer", "-q"},                   {{"layer", "-q"}},                     {}        },
      {{"--layer=a=b"},                     {{"layer", "a=b"}},                    {}        },
      {{"-lGRAVES", "-l", "x"},             {{"layer", "GRAVES"}, {"layer", "x"}}, {}        },
      {{"-ql", "x"},                        {{"quiet", ""}, {"layer", "x"}},       {}        },
      {{"--quiet", "file"},                 {{"quiet", ""}},                       {"file"}  },
      {{"-"},                               {},                                    {"-"}     },
      {{"--", "--help"},                    {},                                    {"--help"}},
      {{"--", "-q"},                        {},                                    {"-q"}    },
      {{"file", "-q"},                      {{"quiet", ""}},                       {"file"}  },
      {{"--layer", "--"},                   {{"layer", "--"}},                     {}        },
      {{"--plots"},                         {{"plots", ""}},                       {}        },
      {{"--plots=Graves"},                  {{"plots", "Graves"}},                 {}        },
      {{"--plots", "file"},                 {{"plots", ""}},                       {"file"}  },
  };
  for (const auto& r : kRows) {
    const CommandLine line = parse(r.arguments);
    const std::string shown = testing::PrintToString(r.arguments);
    EXPECT_EQ(Request::kRun, line.request) << shown << line.error;
    EXPECT_EQ(r.uses, line.uses) << shown;
    EXPECT_EQ(r.operands, line.operands) << shown;
  }
  const CommandLine line = parse({"--layer", "A", "-q", "--layer=B"});
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), line.values("layer"));
  EXPECT_TRUE(line.given("quiet"));
  EXPECT_FALSE(parse({}).given("quiet"));
}

// The arguments are judged from left to right: "--help" "--bogus" is a request for help, "--bogus"
// "--help" an error. Long names must be complete, so "--lay" is unknown. An error names the option
// without its value ("--bogus=1" gives '--bogus') and, inside a group, only the letter at fault
// ("-ql" gives '-l').
TEST(ParseCommandLine, TheFirstRequestOrErrorDecides) {
  const struct {
    std::vector<std::string_view> arguments;
    const ProgramUsage& usage;
    Request request;
    std::string_view error;
  } kRows[] = {
      {{"--help"},              kPlain, Request::kHelp,       ""                          },
      {{"--version"},           kPlain, Request::kVersion,    ""                          },
      {{"--help", "--bogus"},   kPlain, Request::kHelp,       ""                          },
      {{"--version", "--help"}, kPlain, Request::kVersion,    ""                          },
      {{"--bogus", "--help"},
       kPlain,                          Request::kUsageError,
       "unknown option '--bogus'"                                                         },
      {{"--bogus=1"},           kPlain, Request::kUsageError, "unknown option '--bogus'"  },
      {{"--he"},                kPlain, Request::kUsageError, "unknown option '--he'"     },
      {{"--lay", "x"},          kUsage, Request::kUsageError, "unknown option '--lay'"    },
      {{"--qu=1"},              kUsage, Request::kUsageError, "unknown option '--qu'"     },
      {{"-h"},                  kPlain, Request::kUsageError, "unknown option '-h'"       },
      {{"--help=yes"},
       kPlain,                          Request::kUsageError,
       "option '--help' takes no value"                                                   },
      {{"file"},                kPlain, Request::kUsageError, "unexpected argument 'file'"},
      {{"-"},                   kPlain, Request::kUsageError, "unexpected argument '-'"   },
      {{""},                    kPlain, Request::kUsageError, "unexpected argument ''"    },
      {{"--", "--help"},
       kPlain,                          Request::kUsageError,
       "unexpected argument '--help'"                                                     },
      {{"--layer"},
       kUsage,                          Request::kUsageError,
       "option '--layer' needs a value"                                                   },
      {{"-ql"},                 kUsage, Request::kUsageError, "option '-l' needs a value" },
      {{"-qx"},                 kUsage, Request::kUsageError, "unknown option '-x'"       },
      {{"--quiet=1"},
       kUsage,                          Request::kUsageError,
       "option '--quiet' takes no value"                                                  },
      {{"a", "b"},              kUsage, Request::kUsageError, "unexpected argument 'b'"   },
  };
  for (const auto& r : kRows) {
    const CommandLine line = parse(r.arguments, r.usage);
    const std::string shown = testing::PrintToString(r.arguments);
    EXPECT_EQ(r.request, line.request) << shown;
    EXPECT_EQ(r.error, line.error) << shown;
  }
}

// The limit of one operand makes this strict: were "prog" counted as an argument, it would fill
// the only place and "file" would be refused.
TEST(ReadCommandLine, SkipsTheProgramName) {
  const char* const argv[] = {"prog", "--layer", "A", "file"};
  const CommandLine line = read_command_line(4, argv, kUsage);
  EXPECT_EQ(Request::kRun, line.request);
  EXPECT_EQ((std::vector<std::string>{"A"}), line.values("layer"));
  EXPECT_EQ((std::vector<std::string>{"file"}), line.operands);
}

// Standard output and standard error sent to files for one answer.
struct Answered {
  // Empty when the line was not answered and the program is still to run.
  std::optional<int> status;
  std::string out;
  std::string err;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What `run` gives and writes on standard output (to `output` when given)
// and standard error.
template <typename Run>
Answered captured(Run run, const char* output = nullptr) {
  const std::string base =
      testing::TempDir() + "command_line_test_" + std::to_string(getpid());
  const std::string out_path = output ? output : base + "_out";
  const std::string err_path = base + "_err";
  // Copies of the real streams have to be made first: dup2 closes what 1 and 2 referred to, and
  // without the copies there would be no way back.
  const int saved_out = dup(1);
  const int saved_err = dup(2);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // From here until the streams are put back, a message of the test framework would land in these
  // files too, so checks belong after the call.
  dup2(out, 1);
  dup2(err, 2);
  Answered done;
  // What counts is what has reached descriptors 1 and 2 when this returns; nothing here flushes a
  // buffer that `run` leaves filled.
  done.status = run();
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  for (const int fd : {out, err, saved_out, saved_err})
    close(fd);
  // A file named by the caller is neither read nor removed: it may be a device such as /dev/full,
  // which gives zero bytes without end.
  if (!output) done.out = read_file(out_path);
  done.err = read_file(err_path);
  if (!output) unlink(out_path.c_str());
  unlink(err_path.c_str());
  return done;
}

Answered answer(const CommandLine& line, const ProgramUsage& usage,
                const char* output = nullptr) {
  return captured([&] { return answer_command_line(line, usage); }, output);
}

// Help and version go to standard output with status 0, a usage error to standard error with
// status 2, and an ordinary line writes nothing and gives no status.
TEST(AnswerCommandLine, EachRequestOnItsStreamWithItsStatus) {
  const std::string version =
      std::string("plain (") + kProjectName + ") " + kProjectVersion + "\n";
  const struct {
    std::vector<std::string_view> arguments;
    std::optional<int> status;
    std::string out;
    std::string err;
  } kRows[] = {
      {{},            std::nullopt, "",                                            ""},
      {{"--help"},    0,            "usage: plain [--help] [--version]\nPlain.\n", ""},
      {{"--version"}, 0,            version,                                       ""},
      {{"-x"},
       2,                           "",
       "plain: unknown option '-x'\nusage: plain [--help] [--version]\n"             },
  };
  for (const auto& r : kRows) {
    const Answered done = answer(parse(r.arguments, kPlain), kPlain);
    const std::string shown = testing::PrintToString(r.arguments);
    EXPECT_EQ(r.status, done.status) << shown;
    EXPECT_EQ(r.out, done.out) << shown;
    EXPECT_EQ(r.err, done.err) << shown;
  }
}

// /dev/full opens like any file but refuses each write for lack of space. The status must then be
// 1: 0 would claim that the text arrived, and 2 stands for a usage error.
TEST(AnswerCommandLine, HelpThatCannotBeWrittenIsAFailure) {
  EXPECT_EQ(1, answer(parse({"--help"}, kPlain), kPlain, "/dev/full").status);
  EXPECT_EQ(1,
            answer(parse({"--version"}, kPlain), kPlain, "/dev/full").status);
}

// What the program of RunMain's test was handed: its calls and operands.
int g_runs = 0;
// Changed only by a call of the program, so after a run that never reached it this still holds the
// earlier operands; g_runs has to be checked with it.
std::vector<std::string> g_operands;

// Returns 7 because answering a line gives 0, 1 or 2: a 7 shows that the program's own status came
// through.
int recording_program(const CommandLine& line) {
  ++g_runs;
  g_operands = line.operands;
  return 7;
}

TEST(RunMain, ProgramGetsTheLineOnlyForARun) {
  const auto run_main_with = [](std::vector<const char*> argv) {
    g_runs = 0;
    return captured([&] {
      return std::optional<int>(run_main(static_cast<int>(argv.size()),
                                         argv.data(), kUsage,
                                         recording_program));
    });
  };
  // "-l" takes "A" as its value, which leaves "file.txt" as the one operand.
  Answered done = run_main_with({"prog", "-l", "A", "file.txt"});
  EXPECT_EQ(7, done.status);
  EXPECT_EQ(1, g_runs);
  EXPECT_EQ(std::vector<std::string>{"file.txt"}, g_operands);
  EXPECT_EQ("", done.out + done.err);
  done = run_main_with({"prog", "--help", "file.txt"});
  EXPECT_EQ(0, done.status);
  EXPECT_EQ(0, g_runs);
  EXPECT_EQ(0u, done.out.find("usage: prog "));
  done = run_main_with({"prog", "a", "b"});
  EXPECT_EQ(2, done.status);
  EXPECT_EQ(0, g_runs);
  EXPECT_NE(std::string::npos, done.err.find("usage: prog "));
}

}  // namespace
}  // namespace common
