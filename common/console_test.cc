/*
 * Runs small programs through run_program and run_step and compares what they leave behind: the
 * exit status, the redirected output and the diagnostic lines. Most tests go through
 * run_redirected, which points the console at temporary files, runs one program and puts the
 * descriptors back; tests that need other descriptors or the real address do these steps by hand.
 * The descriptors belong to the whole process, so each test has to restore them. Many programs are
 * plain function pointers, which carry no data, so what they need comes from statics and from
 * g_steps.
 */
#include "common/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/diagnostic.h"
#include "common/files.h"
#include "common/number_text.h"
#include "common/numbers.h"
#include "common/prompts.h"
#include "common/terminal.h"

namespace common {
namespace {

// A file under the test folder, unique to this process, removed at the end.
struct TempFile {
  explicit TempFile(const std::string& name)
      : path(testing::TempDir() + "console_test_" + std::to_string(getpid()) +
             "_" + name) {}
  ~TempFile() {
    unlink(path.c_str());
  }
  std::string path;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every failure location becomes XXXX:XXXX.
std::string normal(std::string out) {
  const std::string mark = " at address ";
  for (auto at = out.find(mark); at != std::string::npos;
       at = out.find(mark, at + 1)) {
    // The nine characters are SSSS:OOOO. The replacement is as long, so the positions found stay
    // right while the search goes on behind the mark.
    out.replace(at + mark.size(), 9, "XXXX:XXXX");
  }
  return out;
}

struct Outcome {
  int status;
  std::string out;
  std::string diagnostics;  // the lines for standard error
};

constexpr int kClosedInput = 999;  // no such descriptor: reads fail

// Runs `program` with standard input read from `input` (or a descriptor that
// is not open) and standard output in a file, and "/dev/tty" replaced by
// `tty`.
Outcome run_redirected(void (*program)(), const std::string& input = "",
                       bool input_closed = false,
                       const std::string& tty = "/nonexistent/tty") {
  const TempFile in_file("in"), out_file("out");
  write_file(in_file.path, input);
  const int in =
      input_closed ? kClosedInput : open(in_file.path.c_str(), O_RDONLY);
  const int out =
      open(out_file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  terminal::set_console_descriptors(in, out, tty.c_str());
  // Keeps the diagnostic lines off the test's own standard error; run_diagnostics() still gives
  // them below.
  set_diagnostic_descriptor(-1);
  const int status = run_program("test", "TEST    ", program);
  set_diagnostic_descriptor(2);
  terminal::reset_console_descriptors();
  if (!input_closed) close(in);
  close(out);
  return {status, normal(read_file(out_file.path)),
          std::string(run_diagnostics())};
}

// The line end in front comes even at column 1. "TEST    " brings four blanks and " at address" a
// fifth.
std::string report(const std::string& text) {
  return "\r\n" + text + " in module TEST     at address XXXX:XXXX\r\n";
}

// ---- The fit rule and the column counter ----------------------------------

struct Step {
  bool line;  // print_line, else print_text
  std::string text;
};
const std::vector<Step>* g_steps;

void run_steps() {
  for (const Step& step : *g_steps) {
    if (step.line) {
      print_line(step.text);
    } else {
      print_text(step.text);
    }
  }
}

// Redirected output counts as 80 columns wide, and a text longer than 80 - (k - 1) at column k
// gets a line end first, except at column 1. After "abc" k is 4 and 77 places are left, so 77
// characters fit and 78 do not. After 81 characters the room is -1, so even "a" moves down. On a
// row filled exactly the room is 0, and the empty text, being no longer than that, adds no line
// end.
TEST(PrintText, FitRuleOnRedirectedOutput) {
  const std::string x77(77, 'x'), y78(78, 'y'), z81(81, 'z'), w80(80, 'w');
  const struct {
    std::vector<Step> steps;
    std::string out;
  } kRows[] = {
      {{{true, ""}},                                "\r\n"         },
      {{{false, "abc"}, {false, x77}},              "abc" + x77    }, // fills the row exactly
      {{{false, "abc"}, {false, y78}},              "abc\r\n" + y78},
      {{{false, z81}},                              z81            }, // too long, but at column 1
      {{{false, z81}, {false, "a"}},                z81 + "\r\na"  }, // the counter never wraps
      {{{false, "abc"}, {false, x77}, {false, ""}}, "abc" + x77    },
      {{{true, "abc"}, {false, w80}},               "abc\r\n" + w80},
      {{{false, "ab"}, {true, "cd"}, {true, ""}},   "abcd\r\n\r\n" },
  };
  for (const auto& r : kRows) {
    g_steps = &r.steps;
    const Outcome got = run_redirected(run_steps);
    EXPECT_EQ(0, got.status);
    EXPECT_EQ(r.out, got.out);
  }
}

// The first run ends at column 4. Were that carried over, the 80 characters of the second would
// exceed the 77 places left and a line end would come before them.
TEST(RunProgram, EachRunStartsAtColumnOne) {
  const std::vector<Step> steps = {
      {false, "abc"}
  };
  g_steps = &steps;
  run_redirected(run_steps);
  const std::vector<Step> fill = {
      {false, std::string(80, 'f')}
  };
  g_steps = &fill;
  EXPECT_EQ(std::string(80, 'f'), run_redirected(run_steps).out);
}

// ---- The end of a run -----------------------------------------------------

TEST(RunProgram, EndingsAndTheirStatus) {
  // A break thrown by hand shows no output: the report leaves out its text for kBreak and counts
  // on "*Break*" having been written already. The words of the Doing do not appear in its
  // diagnostic either. std::bad_alloc is turned into the out-of-string-space failure, so it too
  // ends with a report and status 1.
  const struct {
    const char* name;
    void (*program)();
    int status;
    std::string out;
    std::string diagnostics;
  } kRows[] = {
      {"return",               [] { print_text("a"); },        0, "a",                          ""                            },
      {"end_program()",        [] { end_program(); },          0, "",                           ""                            },
      {"end_program(1)",
       [] {
         print_line("Error");
         add_diagnostic("what went wrong\x1b");
         end_program(1);
       },                                                      1, "Error\r\n",                  "test: what went wrong\\x1B\n"},
      {"failure after a line",
       [] {
         print_line("x");
         fail(Failure::kOverflow);
       },                                                      1, "x\r\n" + report("Overflow"), "test: Overflow\n"            },
      {"break",
       [] {
         const Doing doing("the answer to", "Q");
         fail(Failure::kBreak);
       },                                                      1, "",                           "test: interrupted\n"         },
      {"out of memory",        [] { throw std::bad_alloc(); }, 1,
       report("Out of string space"),                                                           "test: Out of string space\n" },
  };
  for (const auto& r : kRows) {
    const Outcome got = run_redirected(r.program);
    EXPECT_EQ(r.status, got.status) << r.name;
    EXPECT_EQ(r.out, got.out) << r.name;
    EXPECT_EQ(r.diagnostics, got.diagnostics) << r.name;
  }
}

// Done without run_redirected, which would mask the address and passes a name already eight bytes
// long. Here "AB" is filled up with six blanks, and the seventh is the one before "at"; 0x00F1
// keeps its leading zeros.
TEST(RunProgram, ReportBytes) {
  const TempFile out("report");
  const int fd = open(out.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  terminal::set_console_descriptors(kClosedInput, fd, "");
  set_diagnostic_descriptor(-1);
  EXPECT_EQ(1, run_program("ab", "AB", [] {
              throw Stop{Failure::kDivisionByZero, 0xAB0C, 0x00F1};
            }));
  set_diagnostic_descriptor(2);
  terminal::reset_console_descriptors();
  close(fd);
  EXPECT_EQ("\r\nDivision by zero in module AB       at address AB0C:00F1\r\n",
            read_file(out.path));
}

TEST(RunProgram, FilesKeepWhatWasWrittenBeforeAFailure) {
  static const TempFile kept("kept.txt");
  const Outcome got = run_redirected([] {
    // The program never closes file 2; the report's close_all() is what brings the line to the
    // disk.
    open_output(2, kept.path);
    write_line(2, "kept");
    fail(Failure::kIllegalFunctionCall);
  });
  EXPECT_EQ(1, got.status);
  EXPECT_EQ(report("Illegal function call"), got.out);
  EXPECT_EQ("kept\r\n", read_file(kept.path));
  // No file is being read: the diagnostic names none.
  EXPECT_EQ("test: Illegal function call\n", got.diagnostics);
}

TEST(RunStep, ShowsNothingAndGivesBackTheDiagnostics) {
  static const TempFile out_file("step_out"), kept("step_kept.txt");
  const int out =
      open(out_file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The caller's output is a real file, so anything a step let through would show in the
  // comparison at the end.
  terminal::set_console_descriptors(kClosedInput, out, "/nonexistent/tty");
  const StepEnd failed = run_step("gravesite", "TEST    ", [] {
    print_line("a question");
    open_output(2, kept.path);
    write_line(2, "kept");
    fail(Failure::kIllegalFunctionCall);
  });
  EXPECT_EQ(1, failed.status);
  EXPECT_EQ("gravesite: Illegal function call\n", failed.diagnostics);
  EXPECT_EQ("kept\r\n", read_file(kept.path));  // closed with its bytes
  const StepEnd done =
      run_step("gravesite", "TEST    ", [] { print_line("shown nowhere"); });
  EXPECT_EQ(0, done.status);
  EXPECT_EQ("", done.diagnostics);
  // The console is the caller's again.
  EXPECT_EQ(0, run_program("test", "TEST    ", [] { print_line("mine"); }));
  terminal::reset_console_descriptors();
  close(out);
  EXPECT_EQ("mine\r\n", read_file(out_file.path));
}

// ---- The diagnostic line ----------------------------------------------------

TEST(RunProgram, DiagnosticNamesTheFileTheLineAndWhatWasDone) {
  static const TempFile input("in.txt");
  // CR LF line ends, an LF alone inside line 2.
  write_file(input.path, "a\r\nb\nc\r\n1E39\r\n");
  static const TempFile output("out.txt");
  static const TempFile missing("missing/x.txt");
  static const std::string in = input.path, out = output.path;
  const auto reading = [](std::string diagnostic) {
    return "test: " + in + ":" + diagnostic + "\n";
  };
  const std::string note = "test: " + in +
                           ":2: note: a lone LF; this file's first line ends "
                           "in CR LF, so a lone LF does not end a line\n";
  // The file has three lines, the second with the lone LF inside. A failure is placed at the line
  // read last, unless a Doing gives a line of its own: in the third row the outer one says 9
  // although nothing has been read, and the inner one, which gives none, supplies the words. An
  // opening that fails names only the file it wanted, even while file 1 is open for reading.
  const struct {
    const char* name;
    void (*program)();
    std::string diagnostics;
  } kRows[] = {
      {"a failure while a file is read: its line, no lone LF yet",
       [] {
         open_input(1, in);
         (void)read_line(1);
         fail(Failure::kIllegalFunctionCall);
       }, reading("1: Illegal function call")                              },
      {"what the program was doing, shown; the lone LF noted",
       [] {
         open_input(1, in);
         open_output(2, out);
         (void)read_line(1);
         (void)read_line(1);
         const Text value = read_line(1) + "\x1b";
         const Doing doing("the value", value, " of code 10");
         (void)store_real(1e39L);
       }, reading("3: Overflow: the value \"1E39\\x1B\" of code 10") + note},
      {"the line of an outer Doing, the words of the inner one",
       [] {
         open_input(1, in);
         const Doing label("the label", "B12A", "", 9);
         const Doing number("the grave number 99999 of label", "C99999",
                            " is above 32767");
         fail(Failure::kOverflow);
       }, reading("9: Overflow: the grave number 99999 of label \"C99999\" is "
               "above 32767")                                     },
      {"an opening that fails names its file alone",
       [] {
         open_input(1, in);
         open_input(2, missing.path);
       }, "test: " + missing.path + ": Path not found\n"                   },
      {"the file of a Doing when none is read",
       [] {
         const Doing doing("the answer to", "Area (a-z)", "", 0,
                           "standard input");
         fail(Failure::kInputPastEnd);
       }, "test: standard input: Input past end of file: the answer to \"Area "
       "(a-z)\"\n"                                                },
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.diagnostics, run_redirected(r.program).diagnostics) << r.name;
  }
}

// /dev/full can be opened, and the loss shows when the file is closed. In the first two rows
// close_all() throws from run_guarded or from end_program, before a status 0 can be returned, and
// the run ends with a report. In the third row the files are closed inside the report, which
// swallows the second failure.
TEST(RunProgram, DiskFullWhileClosing) {
  // At the end of the run it is the failure; after another failure the
  // report of that one stands alone.
  // The diagnostic names the file written only for the disk that is full.
  const struct {
    void (*program)();
    std::string out;
    std::string diagnostics;
  } kRows[] = {
      {[] {
         open_output(1, "/dev/full");
         write_line(1, "lost");
       }, report("Disk full"),     "test: /dev/full: Disk full\n"},
      {[] {
         open_output(1, "/dev/full");
         write_line(1, "lost");
         end_program();
       }, report("Disk full"),     "test: /dev/full: Disk full\n"},
      {[] {
         open_output(1, "/dev/full");
         write_line(1, "lost");
         fail(Failure::kTypeMismatch);
       }, report("Type mismatch"), "test: Type mismatch\n"       },
  };
  for (const auto& r : kRows) {
    const Outcome got = run_redirected(r.program);
    EXPECT_EQ(1, got.status);
    EXPECT_EQ(r.out, got.out);
    EXPECT_EQ(r.diagnostics, got.diagnostics);
  }
}

// std::logic_error is none of the exceptions a run turns into a status: run_guarded closes the
// files and throws it on, and the guard still cleans up the console on the way.
TEST(RunProgram, ForeignExceptionPassesThrough) {
  terminal::set_console_descriptors(kClosedInput, kClosedInput, "");
  EXPECT_THROW((void)run_program("test", "TEST    ",
                                 [] { throw std::logic_error("x"); }),
               std::logic_error);
  terminal::reset_console_descriptors();
}

// ---- Questions with standard input and output redirected -------------------

void ask_two() {
  // The brackets show where the text begins and ends; the blank before the number comes from
  // whole_number_text. Two questions in one run also show that bytes behind the first answer are
  // kept for the second.
  const Text text = ask_text("T ");
  const Whole whole = ask_whole("W ");
  print_line("[" + text + "]" + whole_number_text(whole));
}

TEST(Ask, RedirectedAnswers) {
  // 255 characters, the longest answer taken: the input has one more, "c", which is dropped with a
  // bell.
  const std::string a255 = std::string(254, 'a') + "b";
  // A redirected answer is shown only once it is complete: the bell comes before the whole text,
  // and an answer cut off by the end of input or by a break leaves nothing of itself. In the
  // backspace row "ab" loses b, "ac" loses c, d is added, the two control bytes are dropped and
  // "[D" stays as ordinary text, which gives "ad[D". 32768 is one above the largest whole number,
  // so it gets "Overflow" before the question is asked again.
  const struct {
    const char* name;
    std::string in;
    int status;
    std::string out;
  } kRows[] = {
      {"CR LF",                    "abc\r\n12\r\n",           0,                    "T ? abc\r\nW ? 12\r\n[abc] 12\r\n"},
      {"LF",                       "abc\n12\n",               0,                    "T ? abc\r\nW ? 12\r\n[abc] 12\r\n"},
      {"CR",                       "abc\r12\r",               0,                    "T ? abc\r\nW ? 12\r\n[abc] 12\r\n"},
      {"empty answers",            "\r\n\n",                  0,                    "T ? \r\nW ? \r\n[] 0\r\n"         },
      {"bad text",                 "a,b\r\n\"a,b\"\r\n1\r\n", 0,
       "T ? a,b\r\n\r\nRedo from start\r\nT ? \"a,b\"\r\nW ? 1\r\n[a,b] 1\r\n"                                         },
      {"bad numbers",              "a\n12x\n32768\n7\n",      0,
       "T ? a\r\nW ? 12x\r\n\r\nRedo from start\r\n"
       "W ? 32768\r\n\r\nOverflow\r\nRedo from start\r\nW ? 7\r\n[a] 7\r\n"                                            },
      {"backspace, control bytes",
       "ab\bc\x7f"
       "d\x01\x1b[D\r\n5\r\n",                                0,                    "T ? ad[D\r\nW ? 5\r\n[ad[D] 5\r\n"},
      {"256th character",          std::string(254,           'a') + "bc\r\n1\r\n", 0,
       "T ? \a" + a255 + "\r\nW ? 1\r\n[" + a255 + "] 1\r\n"},
      {"ends inside an answer",                          "abc",                             1,
       "T ? " + report("Input past end of file")                        },
      {"ends before an answer",                          "abc\r\n",                             1,
       "T ? abc\r\nW ? " + report("Input past end of file")},
      {"break",                          "ab\x03rest\r\n",                                             1,                        "T ? *Break*"                 },
  };
  for (const auto& r : kRows) {
    const Outcome got = run_redirected(ask_two, r.in);
    EXPECT_EQ(r.status, got.status) << r.name;
    EXPECT_EQ(r.out, got.out) << r.name;
  }
}

TEST(Ask, ClosedInputEndsTheRun) {
  const Outcome got = run_redirected(ask_two, "", true);
  EXPECT_EQ(1, got.status);
  EXPECT_EQ("T ? " + report("Input past end of file"), got.out);
}

TEST(Ask, UnusedInputIsGivenBack) {
  // The answer's CR LF is used, "two" is not: it is there for whoever
  // reads standard input next.
  const TempFile in_file("given_back");
  write_file(in_file.path, "one\r\ntwo\r\n");
  const int in = open(in_file.path.c_str(), O_RDONLY);
  // The question has nowhere to go, but flush_console ignores a write that fails, so the run still
  // ends with 0.
  terminal::set_console_descriptors(in, kClosedInput, "");
  EXPECT_EQ(0, run_program("test", "TEST    ", [] { (void)ask_text("T "); }));
  terminal::reset_console_descriptors();
  // The offset 5 is "one" plus CR LF, whatever more the run had read ahead.
  EXPECT_EQ(5, lseek(in, 0, SEEK_CUR));
  close(in);
}

// clear_screen writes nothing to redirected output but sets its column back to 1. Without that the
// 80 characters would not fit behind "abc" and a line end would come between.
TEST(ClearScreen, RedirectedClearsTheControllingTerminal) {
  const TempFile tty("tty");
  write_file(tty.path, "");
  const Outcome got = run_redirected(
      [] {
        print_text("abc");
        clear_screen();
        print_text(std::string(80, 'x'));  // at column 1 again
      },
      "", false, tty.path);
  EXPECT_EQ(0, got.status);
  EXPECT_EQ("abc" + std::string(80, 'x'), got.out);
  // Cursor to the top left corner, then erase the whole screen; the exact match also shows that
  // none of the printed text went to the terminal.
  EXPECT_EQ("\x1b[H\x1b[2J", read_file(tty.path));
  // With no controlling terminal nothing is cleared and nothing fails.
  EXPECT_EQ(0, run_redirected(clear_screen).status);
}

}  // namespace
}  // namespace common
